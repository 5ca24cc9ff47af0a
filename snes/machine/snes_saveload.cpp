// The machine's save-state blocks, versions 6 to 11.
#include <cmath>
#include <cstdio>
#include <cstring>

#include "base/state_stream.h"
#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_internal.h"
#include "snes/machine/snes_seams.h"

static constexpr uint32_t kWramSize = 0x20000;
static constexpr uint32_t kTimingSize = 96;
static constexpr uint32_t kOldTimingSize = 40;
static constexpr uint32_t kPpuBlockLen = 66656;
// Cartridge identity kept in reserved bytes 60-79 of the timing block.
static constexpr uint32_t kIdentityAt = 60;
static const uint8_t kIdentityTag[4] = {'K', 'C', 'I', 'D'};

static int s_saveload_version = kSnesStateVersion;

void snes_saveload_set_version(int v) { s_saveload_version = v ? v : kSnesStateVersion; }
int snes_saveload_get_version() { return s_saveload_version; }

static void put16(uint8_t* p, uint16_t v) {
  p[0] = (uint8_t)v;
  p[1] = (uint8_t)(v >> 8);
}
static void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; i++) p[i] = (uint8_t)(v >> (8 * i));
}
static uint16_t get16(const uint8_t* p) { return (uint16_t)(p[0] | p[1] << 8); }
static uint32_t get32(const uint8_t* p) {
  return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static void pack_timing(const Snes* s, uint8_t* b) {
  std::memset(b, 0, kTimingSize);
  put16(b + 0, s->hPos);
  put16(b + 2, s->vPos);
  put32(b + 4, s->apuCatchupFraction);
  uint64_t apu;
  std::memcpy(&apu, &s->apuCatchupCycles, 8);
  put32(b + 8, (uint32_t)apu);
  put32(b + 12, (uint32_t)(apu >> 32));
  b[16] = s->hIrqEnabled;
  b[17] = s->vIrqEnabled;
  b[18] = s->nmiEnabled;
  put16(b + 20, s->hTimer);
  put16(b + 22, s->vTimer);
  b[24] = s->inNmi;
  b[25] = s->irqCondition;
  put32(b + 28, s->irqFiredCount);
  put32(b + 32, s->irqMissedFrames);
  put16(b + 36, s->irqMissedVTimer);
  b[38] = s->irqFiredThisFrame;
  put32(b + 40, s->irqLateCount);
  put32(b + 44, s->irqLateKey);
  put16(b + 48, s->irqLateLine);
  put16(b + 50, s->irqLateBy);
  put32(b + 52, s->vTimerBehindCount);
  put16(b + 56, s->vTimerBehindValue);
  put16(b + 58, s->vTimerBehindLine);
  if (const Cart* c = s->cart) {
    std::memcpy(b + kIdentityAt, kIdentityTag, 4);
    b[kIdentityAt + 4] = c->type;
    put32(b + kIdentityAt + 8, c->sramSize);
    put32(b + kIdentityAt + 12, c->romImageSize);
    put32(b + kIdentityAt + 16, c->romHash);
  }
  b[80] = s->inVblank;
  b[81] = s->hdmaBeamOff;
  b[82] = s->autoJoyRead;
  put16(b + 84, s->autoJoyTimer);
  b[86] = s->ppuLatch;
  b[87] = s->multiplyA;
  put16(b + 88, s->multiplyResult);
  put16(b + 90, s->divideA);
  put16(b + 92, s->divideResult);
}

// The APU budget; a non-finite or negative value from a damaged state is 0.
static double get_double(const uint8_t* p) {
  uint64_t v = (uint64_t)get32(p) | (uint64_t)get32(p + 4) << 32;
  double d;
  std::memcpy(&d, &v, 8);
  return std::isfinite(d) && d > 0 ? d : 0.0;
}

// A beam position outside the frame would make the stepping arithmetic wrap;
// only a stream without a peek function can bring one past the load check.
static void keep_beam_in_frame(Snes* s) {
  if (s->hPos >= kSnesMasterPerLine) s->hPos = 0;
  if (s->vPos >= kSnesLinesPerFrame) s->vPos = 0;
}

static void unpack_timing(Snes* s, const uint8_t* b) {
  s->hPos = get16(b + 0);
  s->vPos = get16(b + 2);
  keep_beam_in_frame(s);
  s->apuCatchupCycles = get_double(b + 8);
  // States from before the exact remainder hold 0 here.
  s->apuCatchupFraction = get32(b + 4) % kSnesApuOweDen;
  s->hIrqEnabled = b[16];
  s->vIrqEnabled = b[17];
  s->nmiEnabled = b[18];
  s->hTimer = get16(b + 20);
  s->vTimer = get16(b + 22);
  s->inNmi = b[24];
  s->irqCondition = b[25];
  s->irqFiredCount = get32(b + 28);
  s->irqMissedFrames = get32(b + 32);
  s->irqMissedVTimer = get16(b + 36);
  s->irqFiredThisFrame = b[38];
  s->irqLateCount = get32(b + 40);
  s->irqLateKey = get32(b + 44);
  s->irqLateLine = get16(b + 48);
  s->irqLateBy = get16(b + 50);
  s->vTimerBehindCount = get32(b + 52);
  s->vTimerBehindValue = get16(b + 56);
  s->vTimerBehindLine = get16(b + 58);
  s->inVblank = b[80];
  s->hdmaBeamOff = b[81];
  s->autoJoyRead = b[82];
  s->autoJoyTimer = get16(b + 84);
  s->ppuLatch = b[86];
  s->multiplyA = b[87];
  s->multiplyResult = get16(b + 88);
  s->divideA = get16(b + 90);
  s->divideResult = get16(b + 92);
}

static void unpack_old_timing(Snes* s, const uint8_t* b) {
  s->apuCatchupFraction = 0;
  s->irqFiredCount = s->irqMissedFrames = 0;
  s->irqMissedVTimer = 0;
  s->irqFiredThisFrame = 0;
  s->irqLateCount = s->irqLateKey = 0;
  s->irqLateLine = s->irqLateBy = 0;
  s->vTimerBehindCount = 0;
  s->vTimerBehindValue = s->vTimerBehindLine = 0;
  s->hdmaBeamOff = 0;
  s->ppuLatch = 0;
  s->multiplyA = 0;
  s->hPos = get16(b + 0);
  s->vPos = get16(b + 2);
  keep_beam_in_frame(s);
  s->apuCatchupCycles = get_double(b + 8);
  s->hIrqEnabled = b[16];
  s->vIrqEnabled = b[17];
  s->nmiEnabled = b[18];
  s->hTimer = get16(b + 20);
  s->vTimer = get16(b + 22);
  s->inNmi = b[24];
  s->irqCondition = b[25];
  s->inVblank = b[26] ? 1 : 0;
  s->autoJoyRead = b[27] ? 1 : 0;
  s->autoJoyTimer = get16(b + 28);
  s->multiplyResult = get16(b + 32);
  s->divideA = get16(b + 34);
  s->divideResult = get16(b + 36);
}

static bool ppu_header_at(StateStream* s, uint64_t offset) {
  uint8_t h[8];
  if (!s->peek || !s->peek(s, offset, h, 8)) return false;
  return std::memcmp(h, "PPU0", 4) == 0 && get32(h + 4) == kPpuBlockLen;
}

template <typename Fn>
static uint64_t measure(Fn fn) {
  StateStream m = state_stream_memory_save(nullptr, 0);
  fn(&m);
  return m.cursor;
}

static const char* identity_mismatch(const Cart* c, const uint8_t* id) {
  if (id[4] != c->type) return "it was saved with another cartridge kind";
  if (get32(id + 8) != c->sramSize) return "it was saved with another battery-RAM size";
  if (get32(id + 12) != c->romImageSize || get32(id + 16) != c->romHash)
    return "it was saved from another image";
  return nullptr;
}

// Looks for a timing block with identity whose start lies in [from, from +
// 1 MiB + 64 KiB) other than at skip; copies it to out.
static bool find_identity(StateStream* s, uint64_t from, uint64_t skip, uint8_t* out) {
  static constexpr uint64_t kWindow = (1u << 20) + (1u << 16);
  static constexpr uint64_t kChunk = 4096;
  uint8_t buf[kChunk + 3];
  for (uint64_t at = from + kIdentityAt; at < from + kIdentityAt + kWindow; at += kChunk) {
    uint64_t n = kChunk + 3;
    if (!s->peek(s, at, buf, n)) {
      // Near the end of the stream: shrink to what is there.
      while (n > 4 && !s->peek(s, at, buf, n)) n = n > 512 ? n / 2 : n - 1;
      if (n <= 4) return false;
    }
    for (uint64_t i = 0; i + 4 <= n; i++) {
      if (std::memcmp(buf + i, kIdentityTag, 4) != 0) continue;
      uint64_t start = at + i - kIdentityAt;
      if (start == skip) continue;
      if (s->peek(s, start, out, kTimingSize)) return true;
    }
  }
  return false;
}

// Checks a load stream against this machine before anything is applied.
// Returns null when it fits (with the machine blocks' length in *length and
// where the cartridge block starts in *cart_at), else the reason.
static const char* check_load(Snes* snes, StateStream* s, int v, uint64_t* length, uint64_t* cart_at = nullptr) {
  uint64_t apu = measure([&](StateStream* m) { apu_saveload(snes->apu, m); });
  uint64_t ppu = measure([&](StateStream* m) { ppu_saveload(snes->ppu, m); });
  uint64_t cart = measure([&](StateStream* m) { cart_saveload(snes->cart, m); });
  uint64_t pre = 24 + apu;
  bool old_dma = ppu_header_at(s, pre + 216);
  bool old_layout = v <= 7 && old_dma;
  uint64_t dma = old_dma ? 216 : 222;
  if (!ppu_header_at(s, pre + dma)) return "its PPU block is not where this machine's layout puts it";
  if (cart_at) *cart_at = pre + dma + ppu;
  uint64_t timing_at = pre + dma + ppu + cart;
  uint64_t timing = v >= 6 ? (old_layout ? kOldTimingSize : kTimingSize) : 0;
  uint64_t end =
      timing_at + timing + kWramSize + 4 + (v >= 7 ? 7 : 0) + (v >= 8 ? 58 : 0) + (v >= 10 ? 1 : 0) +
      (v >= 11 ? ppu_ports_block_size() : 0);
  uint8_t probe;
  if (!s->peek(s, end - 1, &probe, 1)) return "it is shorter than the machine blocks this machine expects";
  *length = end;
  if (v >= 11) {
    uint8_t tag[8];
    uint32_t n = ppu_ports_block_size();
    if (!s->peek(s, end - n, tag, 8) || std::memcmp(tag, "PPUL", 4) != 0 || get32(tag + 4) != n - 8)
      return "its PPU port block is damaged";
  }
  if (!timing) return nullptr;
  uint8_t b[kTimingSize];
  if (!s->peek(s, timing_at, b, timing)) return "its timing block cannot be read";
  if (get16(b) >= kSnesMasterPerLine || get16(b + 2) >= kSnesLinesPerFrame)
    return "its timing block is misaligned (another cartridge kind or battery-RAM size)";
  if (old_layout) return nullptr;
  const Cart* c = snes->cart;
  const uint8_t* id = b + kIdentityAt;
  if (std::memcmp(id, kIdentityTag, 4) == 0) return identity_mismatch(c, id);
  // Not where this machine expects it: a state with identity whose cartridge
  // block has another size carries its tag elsewhere.
  uint8_t found[kTimingSize];
  if (find_identity(s, pre + dma + ppu, timing_at, found)) {
    if (const char* why = identity_mismatch(c, found + kIdentityAt)) return why;
    return "its cartridge block has another size (another coprocessor or battery-RAM size)";
  }
  // A state without identity: its reserved bytes must be the zeros every saver writes.
  static const uint8_t kReserved[] = {4, 5, 6, 7, 19, 26, 27, 39, 83, 94, 95};
  for (uint8_t r : kReserved)
    if (b[r]) return "its timing block is misaligned (another cartridge kind or battery-RAM size)";
  for (uint32_t i = kIdentityAt; i < kIdentityAt + 20; i++)
    if (b[i]) return "its timing block is misaligned (another cartridge kind or battery-RAM size)";
  return nullptr;
}

uint64_t snes_saveload_length(Snes* snes, StateStream* s) {
  uint64_t length = 0;
  if (!snes || !s || s->save || !s->peek || s->fail) return 0;
  return check_load(snes, s, s_saveload_version, &length) ? 0 : length;
}

bool snes_saveload_is_other_cartridge(Snes* snes, StateStream* s) {
  uint64_t length = 0;
  if (!snes || !s || s->save || !s->peek || s->fail) return false;
  const char* why = check_load(snes, s, s_saveload_version, &length);
  return why && std::strstr(why, "another");
}

uint64_t snes_saveload_battery_ram_at(Snes* snes, StateStream* s) {
  uint64_t length = 0, cart_at = 0;
  if (!snes || !s || s->save || !s->peek || s->fail || !snes->cart || !snes->cart->ram || !snes->cart->sramSize)
    return 0;
  // The battery RAM leads the cartridge block.
  return check_load(snes, s, s_saveload_version, &length, &cart_at) ? 0 : cart_at;
}

bool snes_saveload(Snes* snes, StateStream* s) {
  const int v = s_saveload_version;
  if (!s->save && s->peek) {
    uint64_t length = 0;
    if (const char* why = check_load(snes, s, v, &length)) {
      std::fprintf(stderr, "[snes] save state refused: %s; the running machine is unchanged\n", why);
      s->fail = true;
      return false;
    }
  }
  cpu_saveload(snes->cpu, s);
  apu_saveload(snes->apu, s);
  bool old_layout = v <= 7 && !s->save && ppu_header_at(s, 216);
  uint8_t b[kTimingSize];
  if (old_layout) {
    dma_saveload_old(snes->dma, s);
    ppu_saveload(snes->ppu, s);
    cart_saveload(snes->cart, s);
    if (v >= 6) {
      state_move(s, b, kOldTimingSize);
      if (!s->fail) unpack_old_timing(snes, b);
    }
  } else {
    dma_saveload(snes->dma, s);
    ppu_saveload(snes->ppu, s);
    cart_saveload(snes->cart, s);
    if (v >= 6) {
      if (s->save) pack_timing(snes, b);
      state_move(s, b, kTimingSize);
      if (!s->save && !s->fail) unpack_timing(snes, b);
    }
  }
  state_move(s, snes->ram, kWramSize);
  uint8_t ra[4];
  if (s->save) put32(ra, snes->ramAdr);
  state_move(s, ra, 4);
  if (!s->save && !s->fail) snes->ramAdr = get32(ra) & 0x1FFFF;
  if (v >= 7) {
    uint8_t j[7];
    if (s->save) {
      j[0] = snes->joyStrobe;
      j[1] = snes->joySerialIndex1;
      j[2] = snes->joySerialIndex2;
      put16(j + 3, snes->joyLatched1);
      put16(j + 5, snes->joyLatched2);
    }
    state_move(s, j, 7);
    if (!s->save && !s->fail) {
      snes->joyStrobe = j[0] & 1;
      snes->joySerialIndex1 = j[1];
      snes->joySerialIndex2 = j[2];
      snes->joyLatched1 = get16(j + 3);
      snes->joyLatched2 = get16(j + 5);
    }
  } else if (!s->save) {
    snes->joyStrobe = snes->joySerialIndex1 = snes->joySerialIndex2 = 0;
    snes->joyLatched1 = snes->joyLatched2 = 0;
  }
  if (v >= 8) joypad_saveload(s);
  if (v >= 10) {
    state_field(s, snes->nmiFlag);
  } else if (!s->save) {
    snes->nmiFlag = 0;
  }
  // Older states carry no port block: the ports keep their current values.
  if (v >= 11) ppu_saveload_ports(snes->ppu, s);
  snes->cpu->flag_e = 0;
  return !s->fail;
}
