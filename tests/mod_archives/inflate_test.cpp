// The DEFLATE decoder against zlib on many streams, and hand-built streams
// for each rule the decoder adds on top of the format.
#include <zlib.h>

#include <random>

#include "tests/mod_archives/archive_test_util.h"

using namespace RERIReriru;

namespace {

std::vector<uint8_t> zlib_raw(const std::vector<uint8_t>& data, int level, int strategy) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, level, Z_DEFLATED, -15, 8, strategy), Z_OK);
  std::vector<uint8_t> out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

std::vector<uint8_t> sample(int kind, size_t size, std::mt19937& rng) {
  std::vector<uint8_t> d(size);
  static const char kWords[] = "the quick brown fox jumps over the lazy dog; mods, packages, features. ";
  for (size_t i = 0; i < size; ++i) {
    switch (kind) {
      case 0: d[i] = static_cast<uint8_t>(rng()); break;                       // incompressible
      case 1: d[i] = kWords[(i * 7 + (rng() % 3 == 0)) % (sizeof kWords - 1)]; break;  // text-like
      case 2: d[i] = static_cast<uint8_t>((i / 300) & 1 ? 0xAA : 0); break;   // long runs
      default: d[i] = static_cast<uint8_t>(rng() % 4); break;                  // few symbols
    }
  }
  return d;
}

TEST(Inflate, AgreesWithZlibOnManyStreams) {
  std::mt19937 rng(1234);
  const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
  const size_t sizes[] = {0, 1, 2, 257, 4096, 70000, 1 << 20};
  int checked = 0;
  for (size_t size : sizes) {
    for (int kind = 0; kind < 4; ++kind) {
      std::vector<uint8_t> data = sample(kind, size, rng);
      for (int level = 0; level <= 9; ++level) {
        for (int strategy : strategies) {
          if (size == (1u << 20) && (level % 3 != 0 || strategy != Z_DEFAULT_STRATEGY)) continue;
          std::vector<uint8_t> packed = zlib_raw(data, level, strategy), out;
          ASSERT_TRUE(inflate_deflate(packed.data(), packed.size(), data.size(), out))
              << "size " << size << " kind " << kind << " level " << level << " strategy " << strategy;
          ASSERT_EQ(out, data);
          ++checked;
        }
      }
    }
  }
  EXPECT_GT(checked, 900);
}

TEST(Inflate, DeclaredSizeMustMatchExactly) {
  std::vector<uint8_t> data(5000, 'x'), out;
  std::vector<uint8_t> packed = zlib_raw(data, 6, Z_DEFAULT_STRATEGY);
  EXPECT_FALSE(inflate_deflate(packed.data(), packed.size(), data.size() - 1, out));
  EXPECT_FALSE(inflate_deflate(packed.data(), packed.size(), data.size() + 1, out));
  // Truncated input fails; bytes after the final block are ignored.
  EXPECT_FALSE(inflate_deflate(packed.data(), packed.size() - 1, data.size(), out));
  packed.push_back(0xFF);
  EXPECT_TRUE(inflate_deflate(packed.data(), packed.size(), data.size(), out));
}

// Bits in stream order, least significant first; Huffman codes most
// significant bit first.
struct BitWriter {
  std::vector<uint8_t> bytes;
  uint32_t bit = 0;
  void bits(uint32_t value, int n) {
    for (int i = 0; i < n; ++i) {
      if (bit == 0) bytes.push_back(0);
      bytes.back() |= static_cast<uint8_t>(((value >> i) & 1) << bit);
      bit = (bit + 1) & 7;
    }
  }
  void code(uint32_t code, int len) {
    for (int i = len - 1; i >= 0; --i) bits((code >> i) & 1, 1);
  }
};

// Canonical codes of RFC 1951 section 3.2.2.
std::vector<uint32_t> canonical(const std::vector<uint8_t>& lengths) {
  uint32_t count[16] = {}, next[16] = {};
  for (uint8_t l : lengths) ++count[l];
  count[0] = 0;
  uint32_t code = 0;
  for (int b = 1; b < 16; ++b) next[b] = code = (code + count[b - 1]) << 1;
  std::vector<uint32_t> codes(lengths.size());
  for (size_t i = 0; i < lengths.size(); ++i)
    if (lengths[i]) codes[i] = next[lengths[i]]++;
  return codes;
}

// Fixed-code symbol writer.
void fixed_symbol(BitWriter& w, uint32_t sym) {
  if (sym < 144) w.code(0x30 + sym, 8);
  else if (sym < 256) w.code(0x190 + sym - 144, 9);
  else if (sym < 280) w.code(sym - 256, 7);
  else w.code(0xC0 + sym - 280, 8);
}

// A dynamic block header whose code-length code gives all 19 symbols
// length 5 (so symbol s has code s), followed by the given code-length
// symbols as (symbol, extra bits value) pairs.
void dynamic_header(BitWriter& w, uint32_t hlit, uint32_t hdist, const std::vector<std::pair<int, int>>& sequence) {
  w.bits(1, 1);
  w.bits(2, 2);
  w.bits(hlit - 257, 5);
  w.bits(hdist - 1, 5);
  w.bits(15, 4);
  for (int i = 0; i < 19; ++i) w.bits(5, 3);
  for (auto [sym, extra] : sequence) {
    w.code(static_cast<uint32_t>(sym), 5);
    if (sym == 16) w.bits(static_cast<uint32_t>(extra), 2);
    if (sym == 17) w.bits(static_cast<uint32_t>(extra), 3);
    if (sym == 18) w.bits(static_cast<uint32_t>(extra), 7);
  }
}

// Lengths written one by one as code-length symbols 0-15.
std::vector<std::pair<int, int>> literal_sequence(const std::vector<uint8_t>& lengths) {
  std::vector<std::pair<int, int>> seq;
  for (uint8_t l : lengths) seq.emplace_back(l, 0);
  return seq;
}

bool decode(const std::vector<uint8_t>& stream, size_t expected, std::vector<uint8_t>* got = nullptr) {
  std::vector<uint8_t> out;
  bool ok = inflate_deflate(stream.data(), stream.size(), expected, out);
  if (got) *got = out;
  return ok;
}

TEST(Inflate, StoredBlockRules) {
  const std::vector<uint8_t> good = {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'};
  std::vector<uint8_t> out;
  EXPECT_TRUE(decode(good, 3, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "abc");
  EXPECT_FALSE(decode(good, 2));  // LEN would pass the declared size
  EXPECT_FALSE(decode(good, 4));  // output shorter than declared
  std::vector<uint8_t> bad_nlen = good;
  bad_nlen[3] = 0xFD;
  EXPECT_FALSE(decode(bad_nlen, 3));
  std::vector<uint8_t> short_data(good.begin(), good.end() - 1);
  EXPECT_FALSE(decode(short_data, 3));
  EXPECT_FALSE(decode({0x07}, 0));  // block type 3
  EXPECT_FALSE(decode({}, 0));      // no block at all
}

TEST(Inflate, FixedCodeRules) {
  struct Case {
    const char* what;
    std::vector<uint32_t> symbols;  // 1000 + d = distance symbol d with no extra bits
    size_t expected;
    bool ok;
  } cases[] = {
      {"literals", {'h', 'i', 256}, 2, true},
      {"overlapping copy", {'a', 257, 1000, 256}, 4, true},
      {"literal past the declared size", {'a', 'b', 256}, 1, false},
      {"copy past the declared size", {'a', 257, 1000, 256}, 3, false},
      {"distance beyond the output", {'a', 257, 1001, 256}, 4, false},
      {"copy with no output yet", {257, 1000, 256}, 3, false},
      {"length symbol 286", {'a', 286, 1000, 256}, 4, false},
      {"length symbol 287", {'a', 287, 1000, 256}, 4, false},
      {"distance symbol 30", {'a', 257, 1030, 256}, 4, false},
      {"distance symbol 31", {'a', 257, 1031, 256}, 4, false},
      {"no end of block", {'a'}, 1, false},
  };
  for (const Case& c : cases) {
    BitWriter w;
    w.bits(1, 1);
    w.bits(1, 2);
    for (uint32_t s : c.symbols) {
      if (s >= 1000) w.code(s - 1000, 5);
      else fixed_symbol(w, s);
    }
    EXPECT_EQ(decode(w.bytes, c.expected), c.ok) << c.what;
  }
}

TEST(Inflate, DistancesReachAcrossBlocks) {
  BitWriter w;
  w.bits(0, 1);
  w.bits(1, 2);
  fixed_symbol(w, 'q');
  fixed_symbol(w, 256);
  w.bits(1, 1);
  w.bits(1, 2);
  fixed_symbol(w, 258);  // length 4
  w.code(0, 5);          // distance 1
  fixed_symbol(w, 256);
  std::vector<uint8_t> out;
  ASSERT_TRUE(decode(w.bytes, 5, &out));
  EXPECT_EQ(std::string(out.begin(), out.end()), "qqqqq");
}

// Literal/length lengths: 'a' and 256 at length 1; distance: symbol 0 at 1.
std::vector<uint8_t> two_literal_lengths() {
  std::vector<uint8_t> l(257, 0);
  l['a'] = 1;
  l[256] = 1;
  return l;
}

TEST(Inflate, DynamicCodeRules) {
  std::vector<uint8_t> lit = two_literal_lengths();
  auto body = [&](BitWriter& w, const std::vector<uint8_t>& lit_lengths, const std::vector<uint8_t>& dist_lengths) {
    auto lc = canonical(lit_lengths);
    auto dc = canonical(dist_lengths);
    w.code(lc['a'], lit_lengths['a']);
    if (lit_lengths.size() > 258 && lit_lengths[257]) {
      w.code(lc[257], lit_lengths[257]);
      w.code(dc[0], dist_lengths[0]);
    }
    w.code(lc[256], lit_lengths[256]);
  };
  {  // a plain dynamic block decodes
    BitWriter w;
    std::vector<uint8_t> all = lit;
    all.push_back(1);
    dynamic_header(w, 257, 1, literal_sequence(all));
    body(w, lit, {1});
    std::vector<uint8_t> out;
    EXPECT_TRUE(decode(w.bytes, 1, &out));
    EXPECT_EQ(out, std::vector<uint8_t>{'a'});
  }
  {  // a repeat may run across the literal/distance boundary
    std::vector<uint8_t> l(258, 0);
    l['a'] = 2;
    l[256] = 2;
    l[257] = 2;
    std::vector<std::pair<int, int>> seq;
    seq.emplace_back(18, 'a' - 11);  // zeros up to 'a'
    seq.emplace_back(2, 0);
    seq.emplace_back(18, 138 - 11);  // 'a'+1 .. 'a'+138
    seq.emplace_back(18, 256 - 'a' - 139 - 11);
    seq.emplace_back(2, 0);          // 256
    seq.emplace_back(2, 0);          // 257
    seq.emplace_back(16, 0);         // three more 2s: 258 and distances 0, 1
    BitWriter w;
    dynamic_header(w, 259, 2, seq);
    std::vector<uint8_t> lit3 = l;
    lit3.push_back(2);
    auto lc = canonical(lit3);
    auto dc = canonical({2, 2});
    w.code(lc['a'], 2);
    w.code(lc[257], 2);
    w.code(dc[0], 2);
    w.code(lc[256], 2);
    std::vector<uint8_t> out;
    EXPECT_TRUE(decode(w.bytes, 4, &out));
    EXPECT_EQ(std::string(out.begin(), out.end()), "aaaa");
  }
  {  // repeat code 16 with no length before it
    BitWriter w;
    dynamic_header(w, 257, 1, {{16, 0}});
    EXPECT_FALSE(decode(w.bytes, 1));
  }
  {  // a repeat past the end of the sequence
    std::vector<std::pair<int, int>> seq = literal_sequence(lit);
    seq.emplace_back(17, 7);  // ten zeros where one length remains
    BitWriter w;
    dynamic_header(w, 257, 1, seq);
    EXPECT_FALSE(decode(w.bytes, 1));
  }
  {  // every distance length zero: no distance code can be built
    std::vector<std::pair<int, int>> seq = literal_sequence(lit);
    seq.emplace_back(0, 0);
    BitWriter w;
    dynamic_header(w, 257, 1, seq);
    body(w, lit, {1});
    EXPECT_FALSE(decode(w.bytes, 1));
  }
  {  // an incomplete literal code is accepted
    std::vector<uint8_t> l = lit;
    l[256] = 2;
    std::vector<uint8_t> all = l;
    all.push_back(1);
    BitWriter w;
    dynamic_header(w, 257, 1, literal_sequence(all));
    body(w, l, {1});
    EXPECT_TRUE(decode(w.bytes, 1));
  }
}

TEST(Inflate, HuffmanTableRules) {
  DeflateHuffman t;
  EXPECT_FALSE(build_huffman(nullptr, 0, t));
  const uint8_t zeros[4] = {};
  EXPECT_FALSE(build_huffman(zeros, 4, t));
  const uint8_t over[3] = {1, 1, 1};  // three codes of one bit
  EXPECT_FALSE(build_huffman(over, 3, t));
  const uint8_t too_long[2] = {16, 1};
  EXPECT_FALSE(build_huffman(too_long, 2, t));
  const uint8_t lengths[4] = {2, 1, 3, 3};  // codes: 1=0, 0=10, 2=110, 3=111
  ASSERT_TRUE(build_huffman(lengths, 4, t));
  BitWriter w;
  w.code(0b110, 3);
  w.code(0b0, 1);
  w.code(0b111, 3);
  w.code(0b10, 2);
  DeflateBits bits;
  bits.cursor = w.bytes.data();
  bits.end = w.bytes.data() + w.bytes.size();
  uint16_t s = 0;
  std::vector<uint16_t> got;
  for (int i = 0; i < 4 && decode_symbol(bits, t, s); ++i) got.push_back(s);
  EXPECT_EQ(got, (std::vector<uint16_t>{2, 1, 3, 0}));
  int padding = 0;  // the seven zero bits that fill the last byte, then the end
  while (decode_symbol(bits, t, s) && padding < 100) ++padding;
  EXPECT_EQ(padding, 7);
}

}  // namespace
