// Beam stepping, IRQ points, IRQ look-ahead and the APU catch-up.
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_internal.h"
#include "snes/machine/snes_seams.h"

static uint8_t s_raster_irq_beam_off = 0;
static uint64_t s_beam_hold = 0;
static uint64_t s_catchup_calls = 0;
static bool s_catchup_per_cycle = false;
static uint64_t s_catchup_cycles_total = 0;

static constexpr uint32_t kHdmaPoint = 1024;
static constexpr uint16_t kAutoJoyBusy = 4224;

static void start_auto_joypad_if_due(Snes* snes) {
  if (snes->vPos == 225 && snes->hPos == 0 && snes->autoJoyRead) {
    snes->autoJoyTimer = kAutoJoyBusy;
    joypad_auto_read(snes);
  }
}

static void drop_auto_joy_timer(Snes* snes, uint32_t step) {
  if (!snes->autoJoyTimer) return;
  snes->autoJoyTimer = step >= snes->autoJoyTimer ? 0 : (uint16_t)(snes->autoJoyTimer - step);
}

// Line end; full = the beam's own stepping (HDMA start and IRQ bookkeeping),
// as opposed to the $4212 nudge.
static void end_line(Snes* snes, bool full) {
  snes->hPos = 0;
  snes->vPos++;
  if (snes->vPos == 225) {
    snes->nmiFlag = 1;
    ppu_rasterFieldBoundary();
  } else if (snes->vPos >= kSnesLinesPerFrame) {
    snes->vPos = 0;
    snes->nmiFlag = 0;
    if (full) {
      if (!snes->hdmaBeamOff) dma_initHdma(snes->dma);
      if ((snes->hIrqEnabled || snes->vIrqEnabled) && !snes->irqFiredThisFrame) {
        snes->irqMissedFrames++;
        snes->irqMissedVTimer = snes->vTimer;
      }
    }
    snes->irqFiredThisFrame = 0;
  }
}

// The IRQ point of the current line, or -1.
static int32_t irq_point(const Snes* snes) {
  int32_t point = -1;
  if (snes->hIrqEnabled && snes->vIrqEnabled) {
    if (snes->vPos == snes->vTimer) point = snes->hTimer * 4;
  } else if (snes->hIrqEnabled) {
    point = snes->hTimer * 4;
  } else if (snes->vIrqEnabled) {
    if (snes->vPos == snes->vTimer) point = 0;
  }
  return point <= 1363 ? point : -1;
}

uint64_t snes_beam_step(Snes* snes, uint64_t n) {
  uint64_t moved = 0;
  while (n > 0) {
    uint32_t step = kSnesMasterPerLine - snes->hPos;
    if (step > n) step = (uint32_t)n;
    if (snes->vPos <= 224 && snes->hPos < kHdmaPoint && snes->hPos + step > kHdmaPoint)
      step = kHdmaPoint - snes->hPos;
    start_auto_joypad_if_due(snes);
    drop_auto_joy_timer(snes, step);
    if (!s_raster_irq_beam_off) {
      int32_t point = irq_point(snes);
      if (point >= 0) {
        uint32_t p = (uint32_t)point;
        if (p >= snes->hPos && p < snes->hPos + step) {
          moved += p - snes->hPos + 1;
          snes->hPos = (uint16_t)(p + 1);
          snes->irqCondition = 1;
          snes->irqFiredThisFrame = 1;
          snes->irqFiredCount++;
          if (snes->hPos >= kSnesMasterPerLine) end_line(snes, true);
          snes->inVblank = snes->vPos > 224;
          return moved;
        }
        if (p < snes->hPos && !snes->irqFiredThisFrame) {
          uint32_t key = (uint32_t)snes->vPos << 16 | p;
          if (key != snes->irqLateKey) {
            snes->irqLateCount++;
            snes->irqLateKey = key;
            snes->irqLateLine = snes->vPos;
            snes->irqLateBy = (uint16_t)(snes->hPos - p);
          }
        }
      }
    }
    snes->hPos = (uint16_t)(snes->hPos + step);
    moved += step;
    n -= step;
    if (!snes->hdmaBeamOff && snes->hPos == kHdmaPoint && snes->vPos <= 224) dma_doHdma(snes->dma);
    if (snes->hPos >= kSnesMasterPerLine) end_line(snes, true);
  }
  snes->inVblank = snes->vPos > 224;
  return moved;
}

void snes_beam_nudge(Snes* snes, uint32_t n) {
  while (n > 0) {
    uint32_t step = kSnesMasterPerLine - snes->hPos;
    if (step > n) step = n;
    start_auto_joypad_if_due(snes);
    drop_auto_joy_timer(snes, step);
    snes->hPos = (uint16_t)(snes->hPos + step);
    n -= step;
    if (snes->hPos >= kSnesMasterPerLine) end_line(snes, false);
  }
  snes->inVblank = snes->vPos > 224;
}

// The stepping part of snes_sync_master_clock, out of line so that a sync
// with nothing to step returns without its frame.
[[gnu::noinline]] static uint64_t sync_step_to(Snes* snes, uint64_t left) {
  uint64_t last = 0;
  while (left) {
    uint64_t chunk = left > 0xFFFFFFFFull ? 0xFFFFFFFFull : left;
    last = snes_beam_step(snes, chunk);
    snes->masterClock += last;
    if (last < chunk) break;
    left -= last;
  }
  return last;
}

uint64_t snes_sync_master_clock(Snes* snes, uint64_t target) {
  if (s_beam_hold) return s_beam_hold;
  if (target < snes->masterClock) {
    snes->masterClock = target;
    return 0;
  }
  uint64_t left = target - snes->masterClock;
  if (!left) {
    snes_beam_step(snes, 0);
    snes->inVblank = snes->vPos > 224;
    return 0;
  }
  return sync_step_to(snes, left);
}

uint64_t snes_beam_quiet_until(const Snes* snes) {
  uint32_t h = snes->hPos;
  uint32_t d = kSnesMasterPerLine - h;
  if (!snes->hdmaBeamOff && snes->vPos <= 224 && h < kHdmaPoint && kHdmaPoint - h < d) d = kHdmaPoint - h;
  if (!s_raster_irq_beam_off) {
    int32_t point = irq_point(snes);
    if (point >= 0 && (uint32_t)point >= h && (uint32_t)point - h + 1 < d) d = (uint32_t)point - h + 1;
  }
  return snes->masterClock + d;
}

bool snes_beam_peek(const Snes* snes, uint64_t at, SnesBeamPeek* out) {
  if (s_beam_hold || at < snes->masterClock || snes->inVblank != (snes->vPos > 224)) return false;
  const uint64_t d = at - snes->masterClock;
  if (d) {
    if (at >= snes_beam_quiet_until(snes) || (snes->vPos == 225 && snes->hPos == 0 && snes->autoJoyRead)) return false;
    // A point behind the beam not noted yet: the sync's first step notes it late.
    const int32_t point = s_raster_irq_beam_off ? -1 : irq_point(snes);
    if (point >= 0 && (uint32_t)point < snes->hPos && !snes->irqFiredThisFrame &&
        ((uint32_t)snes->vPos << 16 | (uint32_t)point) != snes->irqLateKey)
      return false;
  }
  if (out) {
    out->hPos = (uint16_t)(snes->hPos + d);
    out->autoJoyTimer = d >= snes->autoJoyTimer ? 0 : (uint16_t)(snes->autoJoyTimer - d);
  }
  return true;
}

static bool s_peek_literal = false;

// snes_peek_hvbjoy's answer `value` for a stretch of d > 0 cycles, where an
// IRQ is on: declined where the line's IRQ point lies in the stretch, or
// behind the beam and not noted yet (the sync's first step notes it late).
[[gnu::noinline]] static bool peek_past_irq_point(const Snes* snes, uint64_t d, uint8_t value, uint8_t* out) {
  const int32_t point = irq_point(snes);
  if (point >= 0) {
    const uint32_t p = (uint32_t)point, h = snes->hPos;
    if (p >= h ? d > p - h
               : !snes->irqFiredThisFrame && ((uint32_t)snes->vPos << 16 | p) != snes->irqLateKey)
      return false;
  }
  *out = value;
  return true;
}

// snes_beam_peek and the $4212 bits in one pass: the stretch's room on the
// line and the auto-joypad start are each tested once, the IRQ point only
// where an IRQ is on at all.
bool snes_peek_hvbjoy(const Snes* snes, uint64_t at, uint8_t* out) {
  // A held beam declines; the literal form says so off the hot path.
  if (s_peek_literal || s_beam_hold) return snes_peek_hvbjoy_literal(snes, at, out);
  const uint64_t clock = snes->masterClock;
  const uint32_t h = snes->hPos, v = snes->vPos;
  const bool vblank = v > 224;
  if (at < clock || snes->inVblank != vblank) return false;
  const uint64_t d = at - clock;
  const uint8_t value = (uint8_t)((vblank ? 0x80 : 0) | ((uint16_t)(h + d) >= kHdmaPoint ? 0x40 : 0) |
                                  (d < snes->autoJoyTimer ? 0x01 : 0));
  if (d) {
    const uint32_t end = h < kHdmaPoint && !vblank && !snes->hdmaBeamOff ? kHdmaPoint : kSnesMasterPerLine;
    if (d >= end - h || (v == 225 && h == 0 && snes->autoJoyRead)) return false;
    if ((snes->hIrqEnabled | snes->vIrqEnabled) && !s_raster_irq_beam_off)
      return peek_past_irq_point(snes, d, value, out);
  }
  *out = value;
  return true;
}

void snes_set_peek_literal(bool on) { s_peek_literal = on; }

uint64_t snes_advance_master_cycles(Snes* snes, uint64_t n) {
  uint64_t moved = snes_beam_step(snes, n);
  if (!n) snes->inVblank = snes->vPos > 224;
  snes->masterClock += moved;
  return moved;
}

uint32_t snes_master_clocks_until_line(const Snes* snes, uint32_t line) {
  if (!snes || line >= kSnesLinesPerFrame) return 0;
  if (snes->vPos == line && snes->hPos == 0) return 0;
  uint32_t ahead = snes->vPos < line ? line - snes->vPos : line + kSnesLinesPerFrame - snes->vPos;
  return ahead * kSnesMasterPerLine - snes->hPos;
}

static uint32_t clamp32(uint64_t v) { return v > 0xFFFFFFFFull ? 0xFFFFFFFFu : (uint32_t)v; }

static uint32_t lines_to(uint32_t from, uint32_t to) {
  return to >= from ? to - from : to + kSnesLinesPerFrame - from;
}

uint32_t snes_master_clocks_until_irq(const Snes* snes) {
  if (!snes || snes->irqCondition) return 0;
  uint64_t h = (uint64_t)snes->hTimer * 4, pos = snes->hPos;
  if (snes->hIrqEnabled && snes->vIrqEnabled) {
    if (snes->hTimer > 340 || snes->vTimer > 261) return 0;
    if (snes->vPos == snes->vTimer) return clamp32(pos < h ? h - pos : kSnesMasterPerFrame + h - pos);
    return clamp32((uint64_t)lines_to(snes->vPos, snes->vTimer) * kSnesMasterPerLine + h - pos);
  }
  if (snes->hIrqEnabled) {
    if (snes->hTimer > 340) return 0;
    return clamp32(pos < h ? h - pos : h + kSnesMasterPerLine - pos);
  }
  if (snes->vIrqEnabled) {
    if (snes->vTimer > 261) return 0;
    if (snes->vPos == snes->vTimer) return clamp32(kSnesMasterPerFrame - pos);
    return clamp32((uint64_t)lines_to(snes->vPos, snes->vTimer) * kSnesMasterPerLine - pos);
  }
  return 0;
}

bool snes_next_irq_master(const Snes* snes, uint64_t now, uint64_t* out) {
  if (!snes || !out) return false;
  bool hEn = snes->hIrqEnabled, vEn = snes->vIrqEnabled;
  if (!hEn && !vEn) return false;
  if (hEn && snes->hTimer > 340) return false;
  uint64_t point = hEn ? (uint64_t)snes->hTimer * 4 : 0;
  if (hEn && !vEn) {
    *out = snes->hPos <= point ? now + point - snes->hPos : now + kSnesMasterPerLine - snes->hPos + point;
    return true;
  }
  if (snes->vPos == snes->vTimer) {
    if (hEn && snes->hPos <= point) {
      *out = now + point - snes->hPos;
      return true;
    }
    if (!hEn && snes->hPos == 0) {
      *out = now;
      return true;
    }
  }
  uint64_t dist = kSnesMasterPerLine - snes->hPos;
  uint32_t line = (snes->vPos + 1u) % kSnesLinesPerFrame;
  for (uint32_t i = 0; i < kSnesLinesPerFrame; i++) {
    if (line == snes->vTimer) {
      *out = now + dist + point;
      return true;
    }
    dist += kSnesMasterPerLine;
    line = (line + 1) % kSnesLinesPerFrame;
  }
  return false;
}

void snes_set_hdma_beam_enabled(Snes* snes, int on) { snes->hdmaBeamOff = on ? 0 : 1; }
void snes_set_raster_irq_beam_enabled(int on) { s_raster_irq_beam_off = on ? 0 : 1; }
void snes_beam_hold(uint64_t value) { s_beam_hold = value; }

void snes_owe_apu_master(Snes* snes, uint64_t master) {
  uint64_t num = master * kSnesApuOweNum + snes->apuCatchupFraction;
  snes->apuCatchupCycles += (double)(num / kSnesApuOweDen);
  snes->apuCatchupFraction = (uint32_t)(num % kSnesApuOweDen);
}

uint64_t snes_take_apu_catchup(Snes* snes) {
  double budget = snes->apuCatchupCycles;
  uint64_t run = 0;
  if (budget > 0) {
    // Owed time beyond one burst stays in the budget for the next call.
    double whole = budget >= kSnesApuBurst ? (double)kSnesApuBurst : budget;
    run = (uint64_t)whole;
  }
  s_catchup_calls++;
  s_catchup_cycles_total += run;
  budget -= (double)run;
  if (!(budget > 0)) budget = 0;  // also clears a NaN
  snes->apuCatchupCycles = budget;
  return run;
}

uint64_t snes_owe_and_take_apu(Snes* snes, uint64_t master) {
  uint64_t whole;
  // An empty budget and less than one burst owed: the call pays it all.
  if (snes_owe_apu_short(snes, master, &whole)) {
    s_catchup_calls++;
    s_catchup_cycles_total += whole;
    return whole;
  }
  uint64_t num = master * kSnesApuOweNum + snes->apuCatchupFraction;
  snes->apuCatchupFraction = (uint32_t)(num % kSnesApuOweDen);
  snes->apuCatchupCycles += (double)(num / kSnesApuOweDen);
  return snes_take_apu_catchup(snes);
}

double snes_catchupApu(Snes* snes) {
  audio_trace_set_producer(1);
  uint64_t run = snes_take_apu_catchup(snes);
  if (s_catchup_per_cycle) {
    for (uint64_t i = 0; i < run; i++) apu_cycle(snes->apu);
  } else {
    apu_runCycles(snes->apu, run);
  }
  audio_trace_set_producer(0);
  return snes->apuCatchupCycles;
}

// The reference form steps the APU literally everywhere, not only here.
void snes_set_apu_catchup_per_cycle(bool on) {
  s_catchup_per_cycle = on;
  apu_set_literal(on);
}

void snes_count_apu_catchup(uint64_t calls, uint64_t cycles) {
  s_catchup_calls += calls;
  s_catchup_cycles_total += cycles;
}

void snes_catchup_stats(uint64_t* calls_out, uint64_t* cycles_out) {
  if (calls_out) *calls_out = s_catchup_calls;
  if (cycles_out) *cycles_out = s_catchup_cycles_total;
}
