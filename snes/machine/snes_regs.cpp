// CPU I/O registers $4016/$4017 and $4200-$421F, and general DMA.
#include <cstdio>
#include <cstdlib>

#include "snes/machine/cart.h"
#include "snes/machine/dma.h"
#include "snes/machine/joypad.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_internal.h"
#include "snes/machine/snes_seams.h"

uint8_t g_rerireriru_last_hdmaen = 0;
uint8_t g_interp_apu_driving;

// The PPU's raster snapshots note the last HDMAEN written.
static uint8_t ppu_last_hdmaen() { return g_rerireriru_last_hdmaen; }
static const PpuMachineLink k_ppu_hdmaen = {nullptr, nullptr, nullptr, ppu_last_hdmaen};
[[maybe_unused]] static const bool s_ppu_hdmaen = (ppu_set_machine_defaults(&k_ppu_hdmaen), true);

static int s_nmi_log = 0;
static int s_dma420b_log = 0;

bool snes_reg_trace_on() {
  static int on = -1;
  if (on < 0) {
    const char* v = std::getenv("RERIRERIRU_REG_TRACE");
    on = (v && *v && *v != '0') ? 1 : 0;
  }
  return on == 1;
}

static inline uint8_t hvbjoy(bool vblank, uint16_t hPos, uint16_t autoJoyTimer) {
  uint8_t v = 0;
  if (vblank) v |= 0x80;
  if (hPos >= 1024) v |= 0x40;
  if (autoJoyTimer) v |= 0x01;
  return v;
}

bool snes_peek_hvbjoy_literal(const Snes* snes, uint64_t at, uint8_t* out) {
  SnesBeamPeek p;
  if (!snes_beam_peek(snes, at, &p)) return false;
  *out = hvbjoy(snes->vPos > 224, p.hPos, p.autoJoyTimer);
  return true;
}

uint8_t snes_readReg(Snes* snes, uint16_t addr) {
  switch (addr) {
    case 0x4016:
      return joypad_read_port(snes, 0);
    case 0x4017:
      return joypad_read_port(snes, 1);
    case 0x4210: {
      uint8_t v = snes->nmiFlag ? 0x82 : (uint8_t)((snes->inNmi << 7) | 2);
      snes->nmiFlag = snes->inNmi = 0;
      return v;
    }
    case 0x4211: {
      uint8_t v = (uint8_t)(snes->irqCondition << 7);
      snes->irqCondition = 0;
      return v;
    }
    case 0x4212: {
      if (!g_interp_apu_driving) snes_beam_nudge(snes, 64);
      return hvbjoy(snes->inVblank || snes->vPos > 224, snes->hPos, snes->autoJoyTimer);
    }
    case 0x4213:
      return (uint8_t)((snes->ppuLatch & 0x80) | (joypad_read_iobit() & 0x40));
    case 0x4214:
      return (uint8_t)snes->divideResult;
    case 0x4215:
      return (uint8_t)(snes->divideResult >> 8);
    case 0x4216:
      return (uint8_t)snes->multiplyResult;
    case 0x4217:
      return (uint8_t)(snes->multiplyResult >> 8);
    default:
      break;
  }
  if (addr >= 0x4218 && addr <= 0x421F) return joypad_auto_read_reg_addr(snes, addr);
  return 0;
}

static bool s_in_general_dma = false;
// Who pays for a general DMA's time; the machine steps its own clock when none does.
static SnesMasterClockChargeHook s_master_clock_charge_hook = nullptr;

void snes_set_master_clock_charge_hook(SnesMasterClockChargeHook fn) { s_master_clock_charge_hook = fn; }

static void general_dma(Snes* snes, uint8_t value) {
  // A B-to-A transfer aimed at $420B would arm DMA from inside DMA, one level
  // deeper per byte; the console's DMA cannot reach its own registers, so
  // such writes are dropped.
  if (s_in_general_dma) return;
  s_in_general_dma = true;
  Dma* dma = snes->dma;
  if (value && snes_reg_trace_on() && s_dma420b_log < 30) {
    s_dma420b_log++;
    for (int c = 0; c < 8; c++) {
      if (!(value & (1 << c))) continue;
      const DmaChannel& ch = dma->channel[c];
      std::fprintf(stderr, "[DMA_TRIG] ch%d bAdr=$%02X src=%02X:%04X size=$%04X\n", c, ch.bAdr, ch.aBank,
                   ch.aAdr, ch.size);
    }
  }
  // The whole transfer's time is charged before any byte moves.
  uint64_t cost = 12;
  for (int c = 0; c < 8; c++) {
    if (!(value & (1 << c))) continue;
    const DmaChannel& ch = dma->channel[c];
    uint32_t bytes = ch.size ? ch.size : 65536u;
    ppudma_record_dma(c, ch.fromB, ch.aBank, ch.aAdr, ch.bAdr, bytes);
    cost += 8 + 8ull * bytes;
  }
  if (s_master_clock_charge_hook) {
    s_master_clock_charge_hook(snes, cost);
  } else {
    uint64_t left = cost;
    while (left) {
      uint64_t chunk = left > 0xFFFFFFFFull ? 0xFFFFFFFFull : left;
      uint64_t moved = snes_beam_step(snes, chunk);
      snes->masterClock += moved;
      if (!moved) break;
      left -= moved;
    }
  }
  dma_startDma(dma, value, 0);
  while (dma_cycle(dma)) {
  }
  s_in_general_dma = false;
}

void snes_writeReg(Snes* snes, uint16_t addr, uint8_t value) {
  switch (addr) {
    case 0x4016:
      joypad_write_strobe(snes, value);
      break;
    case 0x4200:
      snes->autoJoyRead = value & 1;
      if (!snes->autoJoyRead) snes->autoJoyTimer = 0;
      snes->hIrqEnabled = (value >> 4) & 1;
      snes->vIrqEnabled = (value >> 5) & 1;
      snes->nmiEnabled = (value >> 7) & 1;
      if (!snes->hIrqEnabled && !snes->vIrqEnabled) snes->irqCondition = 0;
      if (snes_reg_trace_on() && s_nmi_log < 20) {
        s_nmi_log++;
        std::fprintf(stderr, "[CPU_W] $4200=$%02X (NMI=%d IRQ_h=%d IRQ_v=%d AJR=%d)\n", value,
                     snes->nmiEnabled, snes->hIrqEnabled, snes->vIrqEnabled, snes->autoJoyRead);
      }
      break;
    case 0x4201:
      if ((snes->ppuLatch & 0x80) && !(value & 0x80)) ppu_read(snes->ppu, 0x37);
      snes->ppuLatch = value & 0x80;
      joypad_write_iobit(snes, value);
      break;
    case 0x4202:
      snes->multiplyA = value;
      break;
    case 0x4203:
      snes->multiplyResult = (uint16_t)(snes->multiplyA * value);
      break;
    case 0x4204:
      snes->divideA = (uint16_t)((snes->divideA & 0xFF00) | value);
      break;
    case 0x4205:
      snes->divideA = (uint16_t)((snes->divideA & 0x00FF) | value << 8);
      break;
    case 0x4206:
      if (value) {
        snes->divideResult = (uint16_t)(snes->divideA / value);
        snes->multiplyResult = (uint16_t)(snes->divideA % value);
      } else {
        snes->divideResult = 0xFFFF;
        snes->multiplyResult = snes->divideA;
      }
      break;
    case 0x4207:
      snes->hTimer = (uint16_t)((snes->hTimer & 0x100) | value);
      break;
    case 0x4208:
      snes->hTimer = (uint16_t)((snes->hTimer & 0xFF) | (value & 1) << 8);
      break;
    case 0x4209:
      snes->vTimer = (uint16_t)((snes->vTimer & 0x100) | value);
      if (snes->vIrqEnabled && snes->vPos <= 224 && snes->vTimer < snes->vPos) {
        snes->vTimerBehindCount++;
        snes->vTimerBehindValue = snes->vTimer;
        snes->vTimerBehindLine = snes->vPos;
      }
      break;
    case 0x420A:
      snes->vTimer = (uint16_t)((snes->vTimer & 0xFF) | (value & 1) << 8);
      break;
    case 0x420B:
      general_dma(snes, value);
      break;
    case 0x420C:
      g_rerireriru_last_hdmaen = value;
      ppu_wlog_note_reg(0x420C, value);
      ppu_rasterRecord(0x420C, snes->vPos, value);
      dma_startDma(snes->dma, value, 1);
      break;
    default:
      break;
  }
}
