// S-DD1 decompressor: Golomb-coded runs, a probability state machine per
// context and a bit-plane context model.
#include <cstdio>

#include "snes/coproc/sdd1_internal.h"

namespace {

struct Evolution {
  uint8_t code, mps_next, lps_next;
};

const Evolution evolution_table[33] = {
    {0, 25, 25}, {0, 2, 1},   {0, 3, 1},   {0, 4, 2},   {0, 5, 3},   {1, 6, 4},   {1, 7, 5},
    {1, 8, 6},   {1, 9, 7},   {2, 10, 8},  {2, 11, 9},  {2, 12, 10}, {2, 13, 11}, {3, 14, 12},
    {3, 15, 13}, {3, 16, 14}, {3, 17, 15}, {4, 18, 16}, {4, 19, 17}, {5, 20, 18}, {5, 21, 19},
    {6, 22, 20}, {6, 23, 21}, {7, 24, 22}, {7, 24, 23}, {0, 26, 1},  {1, 27, 2},  {2, 28, 4},
    {3, 29, 8},  {4, 30, 12}, {5, 31, 16}, {6, 32, 18}, {7, 24, 22},
};

struct RunCountTable {
  uint8_t v[256];
  constexpr RunCountTable() : v() {
    for (int i = 2; i < 256; i++) {
      int k = 7;
      while (!(i & (1 << k))) k--;
      int low = ~i & ((1 << k) - 1);
      int r = 0;
      for (int b = 0; b < k; b++)
        if (low & (1 << b)) r |= 1 << (k - 1 - b);
      v[i] = (uint8_t)r;
    }
  }
};
constexpr RunCountTable run_count_table;

struct Decoder {
  Sdd1ByteReader read;
  void* ctx;
  uint32_t byte_ptr;
  uint32_t bit_count;
  uint8_t bitplane_type;
  uint8_t context_bits_info;
  uint8_t curr_bitplane;
  uint16_t bit_number;
  uint16_t prev_bits[8];
  uint8_t mps_count[8];
  uint8_t lps_ind[8];
  uint8_t curr_status[32];
  uint8_t current_mps[32];
  bool trace;
};

uint8_t input(Decoder& d, uint32_t addr) { return d.read(d.ctx, addr); }

void get_run_count(Decoder& d, uint32_t c) {
  uint8_t byte0 = input(d, d.byte_ptr);
  uint32_t old = d.bit_count;
  uint8_t codeword = (uint8_t)(byte0 << old);
  if (d.trace)
    std::fprintf(stderr,
                 "[SDD1_GCR_DEBUG] byte_ptr=%u byte0=%02X bit_count=%u code_len=%u codeword_partial=%02X\n",
                 d.byte_ptr, byte0, old, c, codeword);
  d.bit_count++;
  if (codeword & 0x80) {
    uint8_t byte1 = input(d, d.byte_ptr + 1);
    codeword = (uint8_t)(codeword | (byte1 >> (8 - old)));
    d.bit_count += c;
    uint32_t idx = codeword >> (c ^ 7);
    d.lps_ind[c] = 1;
    d.mps_count[c] = run_count_table.v[idx];
    if (d.trace) {
      std::fprintf(stderr, "[SDD1_GCR] byte0=%02X byte1=%02X bit_count=%u code_len=%u codeword=%02X ESCAPE\n",
                   byte0, byte1, old, c, codeword);
      std::fprintf(stderr, "[SDD1_GRC] code_num=%u codeword=%02X -> LPSind=1 MPScount=%u (table_idx=%u)\n", c,
                   codeword, d.mps_count[c], idx);
    }
  } else {
    d.mps_count[c] = (uint8_t)(1u << c);
    d.lps_ind[c] = 0;
    if (d.trace) {
      std::fprintf(stderr, "[SDD1_GCR] byte0=%02X bit_count=%u code_len=%u codeword=%02X\n", byte0, old, c,
                   codeword);
      std::fprintf(stderr, "[SDD1_GRC] code_num=%u codeword=%02X -> LPSind=0 MPScount=%u\n", c, codeword,
                   d.mps_count[c]);
    }
  }
  if (d.bit_count >= 8) {
    d.byte_ptr++;
    d.bit_count &= 7;
  }
}

// One raw bit of run state c; *end set when the run is over.
uint32_t get_bit(Decoder& d, uint32_t c, bool* end) {
  bool need = !d.mps_count[c] && !d.lps_ind[c];
  if (d.trace)
    std::fprintf(stderr,
                 "[SDD1_BG_PRE] code_num=%u MPScount(BEFORE)=%u LPSind(BEFORE)=%u will_call_getRunCount=%u\n",
                 c, d.mps_count[c], d.lps_ind[c], need ? 1u : 0u);
  if (need) get_run_count(d, c);
  if (d.trace)
    std::fprintf(stderr, "[SDD1_BG_MID] code_num=%u MPScount(AFTER)=%u LPSind(AFTER)=%u\n", c, d.mps_count[c],
                 d.lps_ind[c]);
  uint32_t raw;
  if (d.mps_count[c]) {
    raw = 0;
    d.mps_count[c]--;
  } else {
    raw = 1;
    d.lps_ind[c] = 0;
  }
  *end = !d.mps_count[c] && !d.lps_ind[c];
  if (d.trace) {
    std::fprintf(stderr, "[SDD1_BG_POST] code_num=%u MPScount=%u LPSind=%u -> bit=%u\n", c, d.mps_count[c],
                 d.lps_ind[c], raw);
    std::fprintf(stderr, "[SDD1_BG] code_num=%u MPScount=%u LPSind=%u -> bit=%u endOfRun=%u\n", c,
                 d.mps_count[c], d.lps_ind[c], raw, *end ? 1u : 0u);
  }
  return raw;
}

uint32_t probability_bit(Decoder& d, uint32_t context) {
  uint8_t status = d.curr_status[context];
  uint32_t c = evolution_table[status].code;
  bool end;
  uint32_t raw = get_bit(d, c, &end);
  // The decoded bit uses the MPS as it stood before an end-of-run LPS flips it.
  uint32_t bit = raw ^ d.current_mps[context];
  if (end) {
    if (raw == 0) {
      d.curr_status[context] = evolution_table[status].mps_next;
    } else {
      if (status < 2) d.current_mps[context] ^= 1;
      d.curr_status[context] = evolution_table[status].lps_next;
    }
  }
  if (d.trace)
    std::fprintf(stderr, "[SDD1_PEM] context=%u currStatus=%u code_num=%u currentMPS=%u bit=%u endOfRun=%u\n",
                 context, status, c, d.current_mps[context], bit, end ? 1u : 0u);
  return bit;
}

uint32_t context_bit(Decoder& d) {
  uint8_t cb = d.curr_bitplane;
  switch (d.bitplane_type) {
    case 0x00:
      cb ^= 1;
      break;
    case 0x40:
      cb = ((d.bit_number & 0x7F) == 0) ? (uint8_t)(((cb ^ 1) + 2) & 7) : (uint8_t)(cb ^ 1);
      break;
    case 0x80:
      cb ^= 1;
      if ((d.bit_number & 0x7F) == 0) cb ^= 2;
      break;
    default:
      cb = d.bit_number & 7;
      break;
  }
  d.curr_bitplane = cb;
  uint16_t p = d.prev_bits[cb];
  uint32_t context = (uint32_t)(cb & 1) << 4;
  switch (d.context_bits_info) {
    case 0x00:
      context |= ((p >> 5) & 0xE) | (p & 1);
      break;
    case 0x10:
      context |= ((p >> 5) & 0xC) | (p & 1);
      break;
    case 0x20:
      context |= ((p >> 5) & 0x6) | (p & 1);
      break;
    default:
      context |= ((p >> 5) & 0xC) | (p & 3);
      break;
  }
  uint32_t bit = probability_bit(d, context);
  d.prev_bits[cb] = (uint16_t)((p << 1) | bit);
  if (d.trace)
    std::fprintf(
        stderr,
        "[SDD1_CM] bitplane_type=%02X contextBitsInfo=%02X bit_number=%u currBitplane=%u currContext=%u -> "
        "bit=%u\n",
        d.bitplane_type, d.context_bits_info, d.bit_number, cb, context, bit);
  d.bit_number++;
  return bit;
}

}  // namespace

uint32_t sdd1_decode(Sdd1ByteReader read, void* ctx, uint32_t start, uint8_t* out, uint32_t length,
                     bool trace, uint32_t* consumed_end) {
  Decoder d{};
  d.read = read;
  d.ctx = ctx;
  d.byte_ptr = start;
  d.trace = trace;
  uint8_t header = input(d, start);
  d.bitplane_type = header & 0xC0;
  d.context_bits_info = header & 0x30;
  d.bit_count = 4;
  static const uint8_t first_plane[4] = {1, 7, 3, 0};
  d.curr_bitplane = first_plane[d.bitplane_type >> 6];
  uint32_t produced = 0;
  if (d.bitplane_type == 0xC0) {
    while (produced < length) {
      uint8_t v = 0;
      for (int i = 0; i < 8; i++) v |= (uint8_t)(context_bit(d) << i);
      out[produced++] = v;
    }
  } else {
    while (produced < length) {
      uint8_t a = 0, b = 0;
      for (int i = 7; i >= 0; i--) {
        a |= (uint8_t)(context_bit(d) << i);
        b |= (uint8_t)(context_bit(d) << i);
      }
      out[produced++] = a;
      if (produced < length) out[produced++] = b;
    }
  }
  if (consumed_end) *consumed_end = d.byte_ptr + (d.bit_count ? 1 : 0);
  return produced;
}
