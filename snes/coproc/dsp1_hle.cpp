// DSP-1 firmware-free mode: the supported commands in 16-bit fixed point and
// the host protocol (phases, busy countdown, latency) that serves them.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "snes/coproc/dsp1.h"

static int32_t mul15(int32_t a, int32_t b) { return (a * b) >> 15; }
static int16_t w16(int64_t v) { return static_cast<int16_t>(static_cast<uint16_t>(v)); }
static int16_t h15(int32_t p) { return w16(p >> 15); }

static int norm16(int16_t v) {
  uint16_t x = static_cast<uint16_t>(v) ^ (v < 0 ? 0xFFFF : 0);
  if (x == 0) return 15;
  int top = 15;
  while (!(x >> top & 1)) top--;
  return 14 - top;
}

static int16_t scale16(int16_t t, int16_t k) {
  if (k > 0) return t > 0 ? 0x7FFF : (t < 0 ? -0x7FFF : 0);
  if (k == 0) return t;
  if (-k >= 16) return 0;
  return static_cast<int16_t>(t >> -k);
}

static int16_t fix16(int16_t v, int16_t e) {
  int n = norm16(v);
  return scale16(w16(static_cast<int32_t>(v) * (1 << n)), w16(e - n));
}

static int16_t fix32(int32_t p, int16_t e) { return fix16(h15(p), e); }

static int16_t base_sine(int16_t base) {
  double v = std::sin(base * M_PI / 32768.0) * 32768.0;
  v = std::trunc(v);
  if (v > 32767.0) v = 32767.0;
  if (v < -32768.0) v = -32768.0;
  return static_cast<int16_t>(v);
}

int16_t dsp1_hle_sin(int16_t a) {
  if (a == -0x8000) return 0;
  if (a < 0) return static_cast<int16_t>(-dsp1_hle_sin(static_cast<int16_t>(-a)));
  int16_t base = static_cast<int16_t>(a & 0xFF00);
  int32_t frac = ((a & 0xFF) * 102944) >> 15;
  int32_t s0 = base_sine(base);
  int32_t c0 = base_sine(w16(base + 0x4000));
  int32_t r = s0 + mul15(c0, frac);
  if (r > 0x7FFF) r = 0x7FFF;
  return static_cast<int16_t>(r);
}

int16_t dsp1_hle_cos(int16_t a) {
  if (a == -0x8000) return -0x8000;
  if (a < 0) a = static_cast<int16_t>(-a);
  int16_t base = static_cast<int16_t>(a & 0xFF00);
  int32_t frac = ((a & 0xFF) * 102944) >> 15;
  int32_t s0 = base_sine(base);
  int32_t c0 = base_sine(w16(base + 0x4000));
  if (c0 == 0x7FFF) return static_cast<int16_t>(0x7FFF - mul15(s0, frac));
  int32_t r = c0 - mul15(s0, frac);
  if (r < -0x8000) return -0x7FFF;
  return static_cast<int16_t>(r);
}

void dsp1_hle_inverse(int16_t a, int16_t b, int16_t* coefficient, int16_t* exponent) {
  int16_t c, e;
  if (a == 0) {
    c = 0x7FFF;
    e = 0x002F;
  } else if (a == -0x8000) {
    c = w16(0xC000);
    e = w16(1 - b);
  } else if (a == -0x4000) {
    c = w16(0xC000);
    e = w16(2 - b);
  } else if (a == 0x4000) {
    c = 0x7FFF;
    e = w16(1 - b);
  } else {
    int32_t g = a < 0 ? -a : a;
    int k = 0;
    while (g < 0x4000) {
      g <<= 1;
      k++;
    }
    if (g == 0x4000) {
      c = a > 0 ? 0x7FFF : w16(0xC000);
      e = w16((a > 0 ? 1 : 2) - b + k);
    } else {
      uint32_t num = ((static_cast<uint32_t>((g >> 1) - 0x2000) & 0x7FFFFFC0u) + 0x20002000u);
      uint32_t y0 = num / (static_cast<uint32_t>(g) & ~0x7Fu);
      if (y0 > 0x7FFF) y0 = 0x7FFF;
      int32_t y = static_cast<int32_t>(y0);
      int32_t y1 = w16(2 * (y + mul15(mul15(g, y), -y)));
      int32_t y2 = w16(2 * (y1 + mul15(mul15(g, y1), -y1)));
      c = a > 0 ? w16(y2) : w16(-y2);
      e = w16(1 - b + k);
    }
  }
  if (coefficient) *coefficient = c;
  if (exponent) *exponent = e;
}

bool dsp1_hle_command_shape(uint8_t command, int* parameter_count, int* result_count) {
  int p, r;
  switch (command) {
    case 0x00: case 0x20: p = 2; r = 1; break;
    case 0x02: p = 7; r = 4; break;
    case 0x04: p = 2; r = 2; break;
    case 0x06: p = 3; r = 3; break;
    case 0x08: p = 3; r = 2; break;
    case 0x0A: p = 1; r = 4; break;
    case 0x0C: p = 3; r = 2; break;
    case 0x10: p = 2; r = 2; break;
    case 0x18: p = 4; r = 1; break;
    case 0x28: p = 3; r = 1; break;
    case 0x80: p = 0; r = 0; break;
    default: return false;
  }
  if (parameter_count) *parameter_count = p;
  if (result_count) *result_count = r;
  return true;
}

void dsp1_hle_state_reset(Dsp1HleProjection* state) {
  if (state) std::memset(state, 0, sizeof *state);
}

static bool projection_setup(Dsp1HleProjection* st, const int16_t* P, int16_t* R) {
  int16_t* S = st->s;
  st->ready = 0;
  if (static_cast<uint16_t>(P[6] + 0x3800) > 0x7000) return false;
  S[0] = dsp1_hle_sin(P[5]);
  S[1] = dsp1_hle_cos(P[5]);
  S[2] = dsp1_hle_sin(P[6]);
  S[3] = dsp1_hle_cos(P[6]);
  S[4] = w16(mul15(S[2], w16(-S[0])));
  S[5] = w16(mul15(S[2], S[1]));
  S[6] = w16(mul15(S[3], 0x7FFF));
  int16_t f = w16(P[0] + mul15(S[4], P[3]));
  int16_t g = w16(P[1] + mul15(S[5], P[3]));
  int16_t y = w16(P[2] + mul15(S[6], P[3]));
  S[7] = w16(f - mul15(S[4], P[4]));
  S[8] = w16(g - mul15(S[5], P[4]));
  S[9] = w16(y - mul15(S[6], P[4]));
  int n = norm16(P[4]);
  S[10] = w16(static_cast<int32_t>(P[4]) * (1 << n));
  S[11] = w16(-n);
  S[12] = P[4];
  int m = norm16(y);
  S[13] = w16(static_cast<int32_t>(y) * (1 << m));
  S[14] = w16(-m);
  int16_t c, ce;
  dsp1_hle_inverse(S[3], 0, &c, &ce);
  int16_t t = fix32(static_cast<int32_t>(c) * S[13], w16(ce - m));
  int16_t e = w16(mul15(S[2], t));
  int16_t cx = w16(f + mul15(S[0], e));
  int16_t cy = w16(g - mul15(S[1], e));
  S[15] = w16(mul15(S[3], P[4]));
  int16_t c2, ce2;
  dsp1_hle_inverse(S[2], 0, &c2, &ce2);
  int wn = norm16(S[15]);
  int32_t prod = static_cast<int32_t>(c2) * w16(static_cast<int32_t>(S[15]) * (1 << wn));
  int16_t hp = h15(prod);
  int q = norm16(hp);
  R[1] = scale16(w16(-(static_cast<int32_t>(hp) * (1 << q))), w16(ce2 - wn - q));
  R[0] = 0;
  R[2] = cx;
  R[3] = cy;
  dsp1_hle_inverse(S[3], 0, &S[16], &S[17]);
  st->ready = 1;
  return true;
}

// Normalises a 32-bit axis difference: returns the mantissa, stores the shift.
static int16_t axis_mantissa(int32_t D, int* shift) {
  uint32_t x = static_cast<uint32_t>(D ^ (D >> 31)) & 0x1FFFFFFFu;
  uint32_t u = static_cast<uint32_t>(D);
  if (x == 0) {
    *shift = 29;
    return w16((u << 30) >> 15);
  }
  int top = 28;
  while (!(x >> top & 1)) top--;
  int s = 28 - top;
  *shift = s;
  return w16((u << (s + 1)) >> 15);
}

static bool projection_point(const Dsp1HleProjection* st, const int16_t* P, int16_t* R) {
  if (!st || !st->ready) return false;
  const int16_t* S = st->s;
  int32_t D[3] = {int32_t(P[0]) - S[7], int32_t(P[1]) - S[8], int32_t(P[2]) - S[9]};
  int sh[3];
  int16_t mant[3];
  for (int i = 0; i < 3; i++) mant[i] = axis_mantissa(D[i], &sh[i]);
  int smin = sh[0] < sh[1] ? sh[0] : sh[1];
  if (sh[2] < smin) smin = sh[2];
  int G = 16 - smin;
  int16_t d[3];
  for (int i = 0; i < 3; i++) {
    int k = sh[i] - smin;
    int16_t h = static_cast<int16_t>(mant[i] >> 1);
    if (k <= 0) d[i] = w16(mul15(h, 0x7FFF));
    else if (k <= 15) d[i] = static_cast<int16_t>(h >> k);
    else d[i] = 0;
  }
  int16_t dX = d[0], dY = d[1], dZ = d[2];
  int64_t Q = w16(-mul15(dY, S[5]) - mul15(dX, S[4]) - mul15(dZ, S[6]));
  Q = G >= 0 ? Q * (int64_t(1) << G) : Q >> -G;
  int16_t a;
  int m;
  bool done = false;
  int32_t o;
  uint32_t x;
  if (Q == -1) {
    o = S[12];
    x = static_cast<uint32_t>(o);
  } else {
    o = static_cast<int32_t>(S[12] + (Q >> 1));
    x = static_cast<uint32_t>(o ^ (o >> 31));
    if (x >> 29 & 1) {
      a = w16(o >> 15);
      m = -15;
      done = true;
    }
  }
  if (!done) {
    int i = 1;
    while (i <= 29 && !(x >> (29 - i) & 1)) i++;
    uint32_t uo = static_cast<uint32_t>(o);
    if (i <= 29) {
      a = w16((uo << i) >> 15);
      m = i - 15;
    } else {
      a = w16((uo << 30) >> 15);
      m = 15;
    }
  }
  int16_t c, ce;
  dsp1_hle_inverse(a, 0, &c, &ce);
  int16_t dv = w16(mul15(c, S[10]));
  int16_t e = w16(G + S[11] + m);
  int16_t sx = w16(mul15(dX, w16(mul15(S[1], 0x7FFF))) + mul15(dY, w16(mul15(S[0], 0x7FFF))));
  R[0] = fix32(int32_t(dv) * sx, e);
  int16_t t1 = w16(mul15(dX, w16(mul15(S[3], w16(-S[0])))));
  int16_t t2 = w16(mul15(dY, w16(mul15(S[3], S[1]))));
  int16_t t3 = w16(mul15(dZ, w16(mul15(w16(-S[2]), 0x7FFF))));
  R[1] = fix32(int32_t(dv) * w16(t1 + t2 + t3), e);
  R[2] = fix16(dv, w16(m + ce + S[11] - 7));
  return true;
}

static bool projection_raster(const Dsp1HleProjection* st, const int16_t* P, int16_t* R) {
  if (!st || !st->ready) return false;
  const int16_t* S = st->s;
  int16_t c, ce;
  dsp1_hle_inverse(w16(mul15(S[2], P[0]) + S[15]), 7, &c, &ce);
  int32_t prod = int32_t(c) * S[13];
  int16_t e = w16(ce + S[14]);
  int16_t gv = fix32(prod, e);
  R[0] = w16(mul15(gv, S[1]));
  R[2] = w16(mul15(gv, S[0]));
  int32_t prod2 = int32_t(h15(prod)) * S[16];
  int16_t hv = fix32(prod2, w16(S[17] + e));
  R[1] = w16(mul15(hv, w16(-S[0])));
  R[3] = w16(mul15(hv, S[1]));
  return true;
}

static uint64_t isqrt64(uint64_t v) {
  uint64_t r = static_cast<uint64_t>(std::sqrt(static_cast<double>(v)));
  while (r * r > v) r--;
  while ((r + 1) * (r + 1) <= v) r++;
  return r;
}

static bool distance(const int16_t* P, int16_t* R) {
  uint32_t ur = static_cast<uint32_t>(int32_t(P[0]) * P[0]) + static_cast<uint32_t>(int32_t(P[1]) * P[1]) +
                static_cast<uint32_t>(int32_t(P[2]) * P[2]);
  int32_t r = static_cast<int32_t>(ur);
  if (r == 0) {
    R[0] = 0;
    return true;
  }
  uint32_t x = static_cast<uint32_t>(r ^ (r >> 31));
  int s = 0;
  if (!(x >> 29 & 1)) {
    s = 1;
    while (s <= 29 && !(x >> (29 - s) & 1)) s++;
    if (s > 29) return false;
  }
  int32_t u = w16((ur << s) >> 15);
  if (s == 4) u = w16(u - ((ur >> 11) & 0xF));
  if (s & 1) u >>= 1;
  int32_t j = u >> 9;
  if (j < 16 || j > 63) return false;
  int32_t a = static_cast<int32_t>(isqrt64((uint64_t(j) * 0x3FFF0005ull) >> 6));
  int32_t b = static_cast<int32_t>(isqrt64((uint64_t(j + 1) * 0x3FFF0005ull) >> 6));
  int32_t dd = b - a;
  int32_t v = a + (((u & 0x1FF) * dd) >> 9);
  if (j & 1) v -= dd;
  R[0] = w16(v >> (s >> 1));
  return true;
}

bool dsp1_hle_execute_state(Dsp1HleProjection* state, uint8_t command, const int16_t* P, int parameter_count,
                            int16_t* results, int result_capacity, int* result_count) {
  int pc = 0, rc = 0;
  if (!dsp1_hle_command_shape(command, &pc, &rc)) return false;
  if (parameter_count != pc || result_capacity < rc) return false;
  if (pc > 0 && !P) return false;
  if (rc > 0 && !results) return false;
  int16_t R[4] = {0, 0, 0, 0};
  switch (command) {
    case 0x00: R[0] = h15(int32_t(P[0]) * P[1]); break;
    case 0x20: R[0] = w16(h15(int32_t(P[0]) * P[1]) | 1); break;
    case 0x02:
      if (!state) return false;
      if (!projection_setup(state, P, R)) return false;
      break;
    case 0x04: {
      int16_t s = dsp1_hle_sin(P[0]), c = dsp1_hle_cos(P[0]);
      R[0] = w16(mul15(P[1], s));
      R[1] = w16(mul15(P[1], c));
      break;
    }
    case 0x06:
      if (!projection_point(state, P, R)) return false;
      break;
    case 0x08: {
      uint32_t v = 2u * (static_cast<uint32_t>(int32_t(P[0]) * P[0]) + static_cast<uint32_t>(int32_t(P[1]) * P[1]) +
                         static_cast<uint32_t>(int32_t(P[2]) * P[2]));
      R[0] = w16(v & 0xFFFF);
      R[1] = w16(v >> 16);
      break;
    }
    case 0x0A:
      if (!projection_raster(state, P, R)) return false;
      break;
    case 0x0C: {
      int16_t s = dsp1_hle_sin(P[0]), c = dsp1_hle_cos(P[0]);
      R[0] = w16(mul15(s, P[2]) + mul15(c, P[1]));
      R[1] = w16(mul15(c, P[2]) - mul15(s, P[1]));
      break;
    }
    case 0x10: dsp1_hle_inverse(P[0], P[1], &R[0], &R[1]); break;
    case 0x18: {
      int64_t v = int64_t(P[0]) * P[0] + int64_t(P[1]) * P[1] + int64_t(P[2]) * P[2] - int64_t(P[3]) * P[3];
      R[0] = w16(v >> 15);
      break;
    }
    case 0x28:
      if (!distance(P, R)) return false;
      break;
    default: break;  // 0x80: nothing
  }
  for (int i = 0; i < rc; i++) results[i] = R[i];
  if (result_count) *result_count = rc;
  return true;
}

bool dsp1_hle_execute(uint8_t command, const int16_t* parameters, int parameter_count, int16_t* results,
                      int result_capacity, int* result_count) {
  return dsp1_hle_execute_state(nullptr, command, parameters, parameter_count, results, result_capacity,
                                result_count);
}

uint32_t dsp1_hle_latency(const Dsp1HleBlock* h) {
  const uint16_t* P = h->params;
  switch (h->command) {
    case 0x00: case 0x04: case 0x0C: case 0x20: return 4;
    case 0x08: case 0x18: return 6;
    case 0x0A: return 130;
    case 0x10: return 40;
    case 0x28: return 65;
    case 0x02:
      if (P[0] == 0x0880) return 529;
      if (P[0] == 0x0800) return 483;
      if (P[0] == 0x0EE0) return P[5] == 0x8000 ? 505 : (P[5] == 0x00C0 ? 517 : 521);
      return 503;
    case 0x06: {
      uint16_t sp0 = h->saved_params[0], sp5 = h->saved_params[5];
      int col = sp5 == 0x00C0 ? 0 : (sp5 == 0x8000 ? 1 : 2);
      if (sp0 == 0x0800) return P[1] < 0x0B10 ? 336 : 334;
      if (sp0 != 0x0EE0) return 338;
      if (P[0] <= 0x0430) {
        static const uint16_t t[3] = {327, 339, 334};
        return t[col];
      }
      if (P[0] == 0x0E60) {
        if (col == 0) return (P[1] & 0x80) ? 351 : 353;
        return col == 1 ? 353 : 356;
      }
      if (P[0] == 0x0EE0) {
        if (col == 0) return (P[1] == 0x0B10 || P[1] == 0x0BD0) ? 346 : (P[1] == 0x0A50 ? 342 : 344);
        if (col == 1) return 321;
        return P[1] == 0x0BD0 ? 298 : 338;
      }
      return 338;
    }
    default: return 0;
  }
}

// Protocol helpers over the record's status bits.

void dsp1_hle_block_reset(Dsp1* d) {
  std::memset(&d->hle, 0, sizeof d->hle);
  d->hle.phase = kDsp1HleIdle;
  d->drc = 1;
  d->drs = 0;
  d->rqm = 1;
}

static void hle_to_idle(Dsp1* d) {
  Dsp1HleBlock& h = d->hle;
  h.phase = kDsp1HleIdle;
  h.command = 0;
  h.param_count = h.result_count = 0;
  h.param_index = h.result_index = 0;
  d->drc = 1;
}

static uint8_t hle_status_byte(const Dsp1* d) {
  return static_cast<uint8_t>(d->rqm << 7 | d->drs << 4 | d->drc << 2);
}

static void hle_record(Dsp1* d, uint64_t master, uint8_t value, bool write) {
  Dsp1HostAccess& e = d->ring[d->ring_index % 32];
  e.master = master;
  e.value = value;
  e.write = write;
  e.status = hle_status_byte(d);
  e.phase = d->hle.phase;
  e.command = d->hle.command;
  e.input_byte = d->hle.param_index;
  e.output_byte = d->hle.result_index;
  d->ring_index++;
}

void dsp1_hle_fail(Dsp1* d) {
  uint64_t n = d->ring_index < 32 ? d->ring_index : 32;
  for (uint64_t i = d->ring_index - n; i < d->ring_index; i++) {
    const Dsp1HostAccess& e = d->ring[i % 32];
    std::fprintf(stderr,
                 "[dsp1-host] master=%llu %c=%02x sr=%02x phase=%u command=%02x input_byte=%u output_byte=%u\n",
                 static_cast<unsigned long long>(e.master), e.write ? 'W' : 'R', e.value, e.status, e.phase,
                 e.command, e.input_byte, e.output_byte);
  }
  // The guest keeps reading zeros with RQM set, so name exactly what is missing.
  std::fprintf(stderr,
               "[dsp1] HLE stopped on unsupported or invalid command %02x; provide DSP-1 firmware to continue "
               "(8192-byte dsp1b.rom, dsp1.rom or dsp1.bin in the working directory or firmware/, or the path in "
               "RERIRERIRU_DSP1_ROM)\n",
               d->hle.command);
  d->hle.phase = kDsp1HleStopped;
  d->hle.failed_command = d->hle.command;
  d->drc = 1;
  d->drs = 0;
  d->rqm = 1;
}

void dsp1_hle_run_command(Dsp1* d) {
  Dsp1HleBlock& h = d->hle;
  if (h.command == 0x02) std::memcpy(h.saved_params, h.params, sizeof h.saved_params);
  int16_t P[7], R[4];
  for (int i = 0; i < 7; i++) P[i] = static_cast<int16_t>(h.params[i]);
  int rc = 0;
  if (!dsp1_hle_execute_state(&h.proj, h.command, P, h.param_count, R, 4, &rc)) {
    dsp1_hle_fail(d);
    return;
  }
  for (int i = 0; i < rc; i++) h.results[i] = static_cast<uint16_t>(R[i]);
  h.result_index = 0;
  h.host_wrote = 0;
  if (rc > 0) {
    h.phase = kDsp1HleSending;
    d->drc = 0;
  } else {
    hle_to_idle(d);
  }
  d->drs = 0;
  d->rqm = 1;
}

void dsp1_hle_elapse(Dsp1* d, uint64_t cycles) {
  Dsp1HleBlock& h = d->hle;
  if (h.busy == 0 || cycles == 0) return;
  if (cycles >= h.busy) {
    h.busy = 0;
    d->rqm = 1;
  } else {
    h.busy -= static_cast<uint32_t>(cycles);
  }
}

// A data-port access at the same master clock as the previous one stands for
// a polling loop that does not advance time: it counts as 6 DSP cycles.
static void hle_poll_tick(Dsp1* d, uint64_t master) {
  Dsp1HleBlock& h = d->hle;
  if (h.last_access_valid && h.last_access_master == master && h.busy) {
    if (h.busy <= 6) {
      h.busy = 0;
      d->rqm = 1;
    } else {
      h.busy -= 6;
    }
  }
  h.last_access_master = master;
  h.last_access_valid = 1;
}

// Consumes one result byte (read or write in the result phase).
static uint8_t hle_take_result(Dsp1* d, bool by_write) {
  Dsp1HleBlock& h = d->hle;
  uint16_t word = h.results[(h.result_index >> 1) & 3];
  bool high = h.result_index & 1;
  uint8_t v = static_cast<uint8_t>(high ? word >> 8 : word);
  h.result_index++;
  if (!high) {
    d->drs = 1;
    return v;
  }
  d->drs = 0;
  if (h.result_index < 2 * h.result_count) {
    h.busy = 2;
    d->rqm = 0;
  } else if (!by_write && h.command == 0x0A && !h.host_wrote) {
    h.params[0] = static_cast<uint16_t>(h.params[0] + 1);
    dsp1_hle_run_command(d);
    if (h.phase != kDsp1HleStopped) {
      h.busy = 121;
      d->rqm = 0;
    }
  } else {
    hle_to_idle(d);
    h.busy = 3;
    d->rqm = 0;
  }
  return v;
}

uint8_t dsp1_hle_read_data(Dsp1* d, uint64_t master) {
  hle_poll_tick(d, master);
  uint8_t v = 0;
  if (d->hle.phase == kDsp1HleSending && d->rqm) v = hle_take_result(d, false);
  hle_record(d, master, v, false);
  return v;
}

void dsp1_hle_write_data(Dsp1* d, uint8_t value, uint64_t master) {
  Dsp1HleBlock& h = d->hle;
  hle_poll_tick(d, master);
  hle_record(d, master, value, true);
  switch (h.phase) {
    case kDsp1HleIdle: {
      h.command = value;
      d->command_counts[value]++;
      int pc = 0, rc = 0;
      if (!dsp1_hle_command_shape(value, &pc, &rc)) {
        dsp1_hle_fail(d);
        return;
      }
      std::memset(h.params, 0, sizeof h.params);
      std::memset(h.results, 0, sizeof h.results);
      h.param_index = h.result_index = 0;
      h.host_wrote = 0;
      h.param_count = static_cast<uint8_t>(pc);
      h.result_count = static_cast<uint8_t>(rc);
      if (pc > 0) {
        h.phase = kDsp1HleReceiving;
        d->drc = 0;
        d->drs = 0;
      } else {
        dsp1_hle_run_command(d);
        if (h.phase == kDsp1HleStopped) return;
      }
      h.busy = 2;
      d->rqm = 0;
      return;
    }
    case kDsp1HleReceiving: {
      uint16_t& word = h.params[(h.param_index >> 1) % 7];
      bool high = h.param_index & 1;
      h.param_index++;
      if (!high) {
        word = static_cast<uint16_t>((word & 0xFF00) | value);
        d->drs = 1;
        return;
      }
      word = static_cast<uint16_t>((word & 0x00FF) | value << 8);
      d->drs = 0;
      if (h.param_index < 2 * h.param_count) {
        h.busy = 2;
        d->rqm = 0;
        return;
      }
      dsp1_hle_run_command(d);
      if (h.phase == kDsp1HleStopped) return;
      h.busy = dsp1_hle_latency(&h);
      d->rqm = 0;
      return;
    }
    case kDsp1HleSending:
      h.host_wrote = 1;
      hle_take_result(d, true);
      return;
    default:
      return;
  }
}
