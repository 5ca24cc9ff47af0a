// Raw DEFLATE decoding for mod archives. Canonical codes are decoded one bit
// at a time from per-length counts, so no lookup table is built; the output
// is bounded by the size the archive declares.
#include <algorithm>
#include <cstring>

#include "mods/mod_archive.h"

namespace RERIReriru {

static const uint8_t order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};
static const uint16_t length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                         31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
static const uint8_t length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                         2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
static const uint16_t distance_base[30] = {1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
                                           193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
static const uint8_t distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6,
                                           6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};

static bool get_bits(DeflateBits& bits, uint32_t n, uint32_t& out) {
  while (bits.count < n) {
    if (bits.cursor == bits.end) return false;
    bits.buffer |= static_cast<uint64_t>(*bits.cursor++) << bits.count;
    bits.count += 8;
  }
  out = static_cast<uint32_t>(bits.buffer & ((uint64_t{1} << n) - 1));
  bits.buffer >>= n;
  bits.count -= n;
  return true;
}

bool build_huffman(const uint8_t* lengths, size_t count, DeflateHuffman& table) {
  std::memset(table.counts, 0, sizeof table.counts);
  table.symbols.clear();
  for (size_t i = 0; i < count; ++i) {
    if (lengths[i] > 15) return false;
    ++table.counts[lengths[i]];
  }
  if (table.counts[0] == count) return false;  // no code at all
  int32_t left = 1;
  for (int len = 1; len <= 15; ++len) {
    left = left * 2 - table.counts[len];
    if (left < 0) return false;  // over-subscribed; incomplete codes are fine
  }
  uint16_t offsets[16] = {};
  for (int len = 1; len < 15; ++len) offsets[len + 1] = static_cast<uint16_t>(offsets[len] + table.counts[len]);
  table.symbols.assign(count - table.counts[0], 0);
  for (size_t i = 0; i < count; ++i)
    if (lengths[i]) table.symbols[offsets[lengths[i]]++] = static_cast<uint16_t>(i);
  return true;
}

bool decode_symbol(DeflateBits& bits, const DeflateHuffman& table, uint16_t& out) {
  int32_t code = 0, first = 0, index = 0;
  for (int len = 1; len <= 15; ++len) {
    uint32_t bit;
    if (!get_bits(bits, 1, bit)) return false;
    code |= static_cast<int32_t>(bit);
    int32_t n = table.counts[len];
    if (code - first < n) {
      size_t at = static_cast<size_t>(index + (code - first));
      if (at >= table.symbols.size()) return false;
      out = table.symbols[at];
      return true;
    }
    index += n;
    first = (first + n) * 2;
    code *= 2;
  }
  return false;
}

static bool fixed_tables(DeflateHuffman& lit, DeflateHuffman& dist) {
  uint8_t lengths[288];
  std::memset(lengths, 8, 144);
  std::memset(lengths + 144, 9, 112);
  std::memset(lengths + 256, 7, 24);
  std::memset(lengths + 280, 8, 8);
  uint8_t dl[32];
  std::memset(dl, 5, sizeof dl);
  return build_huffman(lengths, 288, lit) && build_huffman(dl, 32, dist);
}

static bool dynamic_tables(DeflateBits& bits, DeflateHuffman& lit, DeflateHuffman& dist) {
  uint32_t hlit, hdist, hclen;
  if (!get_bits(bits, 5, hlit) || !get_bits(bits, 5, hdist) || !get_bits(bits, 4, hclen)) return false;
  hlit += 257;
  hdist += 1;
  hclen += 4;
  uint8_t cl[19] = {};
  for (uint32_t i = 0; i < hclen; ++i) {
    uint32_t v;
    if (!get_bits(bits, 3, v)) return false;
    cl[order[i]] = static_cast<uint8_t>(v);
  }
  DeflateHuffman clt;
  if (!build_huffman(cl, 19, clt)) return false;
  // Literal/length and distance lengths form one sequence: repeats may cross.
  uint8_t lengths[288 + 32] = {};
  uint32_t total = hlit + hdist, n = 0;
  while (n < total) {
    uint16_t sym;
    if (!decode_symbol(bits, clt, sym)) return false;
    if (sym < 16) {
      lengths[n++] = static_cast<uint8_t>(sym);
      continue;
    }
    uint32_t repeat, extra;
    uint8_t value = 0;
    if (sym == 16) {
      if (n == 0 || !get_bits(bits, 2, extra)) return false;
      value = lengths[n - 1];
      repeat = 3 + extra;
    } else if (sym == 17) {
      if (!get_bits(bits, 3, extra)) return false;
      repeat = 3 + extra;
    } else {
      if (!get_bits(bits, 7, extra)) return false;
      repeat = 11 + extra;
    }
    if (repeat > total - n) return false;
    while (repeat--) lengths[n++] = value;
  }
  return build_huffman(lengths, hlit, lit) && build_huffman(lengths + hlit, hdist, dist);
}

static bool inflate_block(DeflateBits& bits, const DeflateHuffman& lit, const DeflateHuffman& dist, size_t expected,
                          std::vector<uint8_t>& out) {
  for (;;) {
    uint16_t sym;
    if (!decode_symbol(bits, lit, sym)) return false;
    if (sym < 256) {
      if (out.size() >= expected) return false;
      out.push_back(static_cast<uint8_t>(sym));
      continue;
    }
    if (sym == 256) return true;
    if (sym > 285) return false;
    uint32_t extra, dsym_extra;
    if (!get_bits(bits, length_extra[sym - 257], extra)) return false;
    size_t length = length_base[sym - 257] + extra;
    uint16_t dsym;
    if (!decode_symbol(bits, dist, dsym) || dsym > 29) return false;
    if (!get_bits(bits, distance_extra[dsym], dsym_extra)) return false;
    size_t distance = distance_base[dsym] + dsym_extra;
    if (distance > out.size() || length > expected - out.size()) return false;
    size_t from = out.size() - distance;
    for (size_t i = 0; i < length; ++i) out.push_back(out[from + i]);
  }
}

bool inflate_deflate(const uint8_t* data, size_t size, size_t expected, std::vector<uint8_t>& out) {
  out.clear();
  // A damaged header may declare far more than the stream can make (DEFLATE
  // expands at most 1032:1): reserve only what is possible, so a lie costs
  // no large allocation before it is refused.
  out.reserve(std::min<size_t>(expected, size * 1032 + 258));
  DeflateBits bits;
  bits.cursor = data;
  bits.end = data + size;
  uint32_t final_block = 0;
  while (!final_block) {
    uint32_t type;
    if (!get_bits(bits, 1, final_block) || !get_bits(bits, 2, type)) return false;
    if (type == 0) {
      // Whole bytes only from here: drop the rest of the current byte.
      bits.buffer >>= bits.count & 7;
      bits.count -= bits.count & 7;
      uint32_t len, nlen;
      if (!get_bits(bits, 16, len) || !get_bits(bits, 16, nlen) || (len ^ 0xFFFFu) != nlen) return false;
      if (len > expected - out.size() || len > static_cast<size_t>(bits.end - bits.cursor)) return false;
      out.insert(out.end(), bits.cursor, bits.cursor + len);
      bits.cursor += len;
    } else if (type == 1 || type == 2) {
      DeflateHuffman lit, dist;
      bool built = type == 1 ? fixed_tables(lit, dist) : dynamic_tables(bits, lit, dist);
      if (!built || !inflate_block(bits, lit, dist, expected, out)) return false;
    } else {
      return false;
    }
  }
  return out.size() == expected;
}

}  // namespace RERIReriru
