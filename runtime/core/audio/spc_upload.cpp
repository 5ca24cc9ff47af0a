// The SPC upload shortcut: a guest upload stream (blocks of length, APU
// address and bytes, ended by a zero length naming the start address) copied
// straight into audio RAM instead of through the port handshake. Every
// source byte is read inside the work RAM or the image the guest pointer
// names; a stream that leaves it is refused like a malformed one, before
// anything changes.
#include <cstdio>
#include <cstring>

#include "base/audio_lock.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/audio/rtl_apu.h"
#include "snes/audio/apu.h"
#include "snes/audio/audio_trace.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"
#include "snes/audio/spc.h"

namespace {

struct UploadSource {
  const uint8_t* base;
  uint32_t size;
  uint32_t at;
  bool bad;
};

// The memory the 24-bit guest pointer lies in, as one bounded byte range.
bool source_open(uint32_t addr24, UploadSource* src) {
  uint8_t bank = (uint8_t)(addr24 >> 16);
  uint16_t a = (uint16_t)addr24;
  *src = UploadSource{nullptr, 0, 0, false};
  if (bank == 0x7E || bank == 0x7F) {
    *src = UploadSource{g_ram, sizeof g_ram, (uint32_t)((bank & 1u) << 16 | a), false};
    return true;
  }
  if (!(bank & 0x40) && a < 0x2000) {
    *src = UploadSource{g_ram, 0x2000, a, false};
    return true;
  }
  Cart* cart = g_snes ? g_snes->cart : nullptr;
  if (!cart || !cart->rom || !cart->romSize) return false;
  const uint8_t* p = cart_getRomPtr(cart, bank, a);
  if (!p || p < cart->rom || p >= cart->rom + cart->romSize) return false;
  *src = UploadSource{cart->rom, cart->romSize, (uint32_t)(p - cart->rom), false};
  return true;
}

uint8_t next_byte(UploadSource& s) {
  if (s.bad || s.at >= s.size) {
    s.bad = true;
    return 0;
  }
  return s.base[s.at++];
}

uint16_t next_word(UploadSource& s) {
  uint8_t lo = next_byte(s);
  return (uint16_t)(lo | next_byte(s) << 8);
}

uint32_t bad_stream(uint32_t addr24) {
  std::fprintf(stderr, "[apu] bad SPC upload stream at %02X:%04X\n", (unsigned)(addr24 >> 16),
               (unsigned)(addr24 & 0xFFFF));
  return 0;
}

// Walks the blocks (at most 513, the ending one included), copying them
// into aram when given. False when the stream has no end or leaves its memory.
bool walk(UploadSource& s, uint8_t* aram, uint16_t* start) {
  for (int block = 0; block < 513; block++) {
    uint16_t len = next_word(s);
    uint16_t to = next_word(s);
    if (s.bad) return false;
    if (len == 0) {
      *start = to;
      return true;
    }
    if (s.size - s.at < len) {
      s.bad = true;
      return false;
    }
    if (aram)
      for (uint32_t i = 0; i < len; i++) aram[(uint16_t)(to + i)] = s.base[s.at + i];
    s.at += len;
  }
  return false;
}

struct AudioLock {
  AudioLock() { RtlApuLock(); }
  ~AudioLock() { RtlApuUnlock(); }
};

}  // namespace

uint32_t RtlUploadSpcImageFromDpInternal(CpuState* cpu, bool set_registers, bool live) {
  Snes* snes = g_snes;
  if (!cpu || !snes || !snes->apu) return 0;
  Apu* apu = snes->apu;
  auto dp = [&](int k) { return cpu->wram[(uint16_t)(cpu->D + k) & 0x1FFF]; };
  uint32_t ptr = (uint32_t)dp(0) | (uint32_t)dp(1) << 8 | (uint32_t)dp(2) << 16;
  UploadSource src;
  if (!source_open(ptr, &src)) return bad_stream(ptr);

  // A dry walk first: a refused stream changes nothing.
  UploadSource check = src;
  uint16_t start = 0;
  if (!walk(check, nullptr, &start)) return bad_stream(ptr);

  AudioLock lock;
  rtl_apu_settle_locked();
  const bool ipl = apu->iplVisible;
  if (!apu_runUntilPortQueueEmpty(apu, 4194304)) {
    std::fprintf(stderr, "[apu] queued port events did not reach upload boundary\n");
    return 0;
  }
  const uint8_t in1 = apu->portIn[1];
  if (!ipl && live && !apu_waitForTransferReady(apu, 1, in1, 1048576)) {
    std::fprintf(stderr,
                 "[apu] SPC transfer-ready timeout pc=%04x stopped=%d in=%02x%02x out=%02x%02x edge=%02x%02x "
                 "buf=%02x%02x\n",
                 apu->spc->pc, apu->spc->halted ? 1 : 0, apu->portIn[1], apu->portIn[0], apu->portOut[1],
                 apu->portOut[0], apu->portIn[3], apu->portIn[2], apu->portOut[3], apu->portOut[2]);
    return 0;
  }
  apu_clearPortQueue(apu);
  walk(src, apu->aram, &start);

  if (ipl) {
    audio_trace_on_spc_port_read(1, in1);
    std::memset(apu->portIn, 0, sizeof apu->portIn);
    std::memset(apu->portOut, 0, sizeof apu->portOut);
    apu->iplVisible = false;
    apu->spcCyclesLeft = 0;
    snes->apuCatchupCycles = 0;
    snes->apuCatchupFraction = 0;
    if (start) {
      Spc* spc = apu->spc;
      spc->a = spc->x = spc->y = 0;
      if (spc->sp == 0) spc->sp = 0xEF;
      spc->pc = start;
    }
  } else if (live) {
    if (!apu_finishHleTransfer(apu, start, 1048576)) {
      std::fprintf(stderr, "[apu] SPC transfer terminator timed out\n");
      return 0;
    }
  } else {
    std::memset(apu->portIn, 0, sizeof apu->portIn);
    std::memset(apu->portOut, 0, sizeof apu->portOut);
  }
  g_apu_last_sync_cycles = g_apu_pace_cycles_estimate;
  g_apu_last_sync_master = cpu->master_cycles;
  if (set_registers) {
    cpu->A &= 0xFF00;
    cpu->X = cpu->Y = 0;
    cpu->flag_z = 1;
    cpu->flag_n = 0;
    cpu->P = (uint8_t)((cpu->P | 0x02) & ~0x80);
  }
  return 1;
}

uint32_t RtlUploadSpcImageFromDp(CpuState* cpu) { return RtlUploadSpcImageFromDpInternal(cpu, false, false); }
uint32_t RtlUploadSpcImageFromDpLive(CpuState* cpu) { return RtlUploadSpcImageFromDpInternal(cpu, false, true); }
uint32_t RtlHandleSpcUpload(CpuState* cpu) { return RtlUploadSpcImageFromDpInternal(cpu, true, false); }
