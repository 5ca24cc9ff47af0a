#include "snes/machine/dma.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/state_stream.h"
#include "snes/machine/cart.h"
#include "snes/machine/snes.h"
#include "snes/machine/snes_seams.h"

uint8_t g_dma_hdma_midframe_inert = 0;
static DmaVramNotifyHook g_vram_notify_hook = nullptr;

const uint8_t kDmaBytesPerUnit[8] = {1, 2, 2, 4, 4, 4, 2, 4};
const uint8_t kDmaBAdrOffsets[8][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1},
                                       {0, 1, 2, 3}, {0, 1, 0, 1}, {0, 0, 0, 0}, {0, 0, 1, 1}};

static bool dma_debug_on() {
  static int on = -1;
  if (on < 0) on = std::getenv("RERIRERIRU_DMA_DEBUG") ? 1 : 0;
  return on == 1;
}

Dma* dma_init(Snes* snes) {
  Dma* dma = static_cast<Dma*>(std::calloc(1, sizeof(Dma)));
  if (dma) dma->snes = snes;
  return dma;
}

void dma_free(Dma* dma) { std::free(dma); }

void dma_reset(Dma* dma) {
  for (DmaChannel& c : dma->channel) {
    c.bAdr = 0xFF;
    c.aAdr = 0xFFFF;
    c.aBank = 0xFF;
    c.size = 0xFFFF;
    c.indBank = 0xFF;
    c.tableAdr = 0xFFFF;
    c.repCount = 0xFF;
    c.spareByte = 0xFF;
    c.dmaActive = 0;
    c.hdmaActive = 0;
    c.mode = 7;
    c.fixed = c.decrement = c.indirect = c.fromB = c.spareBit = 1;
    c.doTransfer = c.terminated = 0;
    c.offIndex = 0;
  }
  dma->hdmaPendingInit = 0;
  dma->dmaTimer = 0;
  dma->dmaBusy = 0;
}

uint8_t dma_read(Dma* dma, uint16_t addr) {
  const DmaChannel& c = dma->channel[(addr >> 4) & 7];
  switch (addr & 0xF) {
    case 0x0:
      return (uint8_t)(c.mode | c.fixed << 3 | c.decrement << 4 | c.spareBit << 5 | c.indirect << 6 |
                       c.fromB << 7);
    case 0x1:
      return c.bAdr;
    case 0x2:
      return (uint8_t)c.aAdr;
    case 0x3:
      return (uint8_t)(c.aAdr >> 8);
    case 0x4:
      return c.aBank;
    case 0x5:
      return (uint8_t)c.size;
    case 0x6:
      return (uint8_t)(c.size >> 8);
    case 0x7:
      return c.indBank;
    case 0x8:
      return (uint8_t)c.tableAdr;
    case 0x9:
      return (uint8_t)(c.tableAdr >> 8);
    case 0xA:
      return c.repCount;
    case 0xB:
    case 0xF:
      return c.spareByte;
    default:
      return 0;
  }
}

void dma_write(Dma* dma, uint16_t addr, uint8_t value) {
  int ch = (addr >> 4) & 7;
  DmaChannel& c = dma->channel[ch];
  static int lo_log = 0, hi_log = 0, bank_log = 0;
  switch (addr & 0xF) {
    case 0x0:
      c.mode = value & 7;
      c.fixed = (value >> 3) & 1;
      c.decrement = (value >> 4) & 1;
      c.spareBit = (value >> 5) & 1;
      c.indirect = (value >> 6) & 1;
      c.fromB = (value >> 7) & 1;
      break;
    case 0x1:
      c.bAdr = value;
      break;
    case 0x2:
      c.aAdr = (uint16_t)((c.aAdr & 0xFF00) | value);
      if (dma_debug_on() && lo_log < 40) {
        lo_log++;
        std::fprintf(stderr, "[DMA_CFG] ch%d $43%01X(aAdr_lo)=$%02X -> aAdr=$%04X\n", ch, 2, value, c.aAdr);
      }
      break;
    case 0x3:
      c.aAdr = (uint16_t)((c.aAdr & 0x00FF) | value << 8);
      if (dma_debug_on() && hi_log < 40) {
        hi_log++;
        std::fprintf(stderr, "[DMA_CFG] ch%d $43%01X(aAdr_hi)=$%02X -> aAdr=$%04X\n", ch, 3, value, c.aAdr);
      }
      break;
    case 0x4:
      if (dma_debug_on() && bank_log < 40) {
        bank_log++;
        std::fprintf(stderr, "[DMA_CFG] ch%d $43%01X(bank)=$%02X (was $%02X) src=$%02X:%04X\n", ch, 4, value,
                     c.aBank, value, c.aAdr);
      }
      c.aBank = value;
      break;
    case 0x5:
      c.size = (uint16_t)((c.size & 0xFF00) | value);
      break;
    case 0x6:
      c.size = (uint16_t)((c.size & 0x00FF) | value << 8);
      break;
    case 0x7:
      c.indBank = value;
      break;
    case 0x8:
      c.tableAdr = (uint16_t)((c.tableAdr & 0xFF00) | value);
      break;
    case 0x9:
      c.tableAdr = (uint16_t)((c.tableAdr & 0x00FF) | value << 8);
      break;
    case 0xA:
      c.repCount = value;
      break;
    case 0xB:
    case 0xF:
      c.spareByte = value;
      break;
    default:
      break;
  }
}

bool dma_source_is_offmap(uint8_t cart_type, int from_b, uint8_t bank, uint16_t address) {
  return !from_b && (cart_type == kCartLorom || cart_type == kCartDsp1) && bank >= 0x80 && address < 0x8000;
}

static Sdd1* dma_sdd1(Dma* dma) {
  Cart* cart = dma->snes ? dma->snes->cart : nullptr;
  return cart && cart->type == kCartSdd1 ? cart->sdd1 : nullptr;
}

void dma_startDma(Dma* dma, uint8_t value, int hdma) {
  if (hdma) {
    for (int i = 0; i < 8; i++) {
      DmaChannel& c = dma->channel[i];
      if (value & (1 << i)) {
        if (!c.hdmaActive) dma->hdmaPendingInit |= (uint8_t)(1 << i);
        c.hdmaActive = 1;
      } else {
        dma->hdmaPendingInit &= (uint8_t) ~(1 << i);
        c.hdmaActive = 0;
      }
    }
    return;
  }
  Cart* cart = dma->snes ? dma->snes->cart : nullptr;
  uint8_t kind = cart ? cart->type : 0;
  static bool warned = false;
  if (!warned) {
    for (int i = 0; i < 8; i++) {
      const DmaChannel& c = dma->channel[i];
      if ((value & (1 << i)) && dma_source_is_offmap(kind, c.fromB, c.aBank, c.aAdr)) {
        warned = true;
        std::fprintf(stderr,
                     "[dma] channel %d armed from $%02X:%04X, which is not ROM on this cartridge (%u bytes "
                     "to $21%02X)\n",
                     i, c.aBank, c.aAdr, (unsigned)c.size, c.bAdr);
        break;
      }
    }
  }
  for (int i = 0; i < 8; i++) dma->channel[i].dmaActive = (value >> i) & 1;
  dma->dmaBusy = value != 0;
  if (dma->dmaBusy) dma->dmaTimer += 16;
  if (Sdd1* sdd1 = dma_sdd1(dma)) {
    static int arm_log = 0;
    bool log = dma_debug_on() && arm_log < 20;
    if (log) arm_log++;
    for (int i = 0; i < 8; i++) {
      const DmaChannel& c = dma->channel[i];
      if (!(value & (1 << i))) continue;
      if (log)
        std::fprintf(
            stderr,
            "[DMA_SDD1_ARM] ch%d mode=%d bAdr=$%02X src=%02X:%04X size=$%04X r4800=$%02X r4801=$%02X\n", i,
            c.mode, c.bAdr, c.aBank, c.aAdr, c.size, sdd1_read(sdd1, 0x4800), sdd1_read(sdd1, 0x4801));
      if (!c.fromB && c.aBank >= 0xC0) sdd1_dma_init(sdd1, i, (uint32_t)c.aBank << 16 | c.aAdr, c.size);
    }
  }
  if (value && dma->snes && dma->snes->ppu) {
    static int ch_log = 0;
    for (int i = 0; i < 8; i++) {
      const DmaChannel& c = dma->channel[i];
      if (!(value & (1 << i))) continue;
      if (dma_debug_on() && ch_log < 50 &&
          (c.bAdr == 0x18 || c.bAdr == 0x19 || c.bAdr == 0x21 || c.bAdr == 0x22)) {
        ch_log++;
        std::fprintf(
            stderr,
            "[DMA_CH%d] mode=%d bAdr=$%02X src=%02X:%04X size=$%04X vmadd=$%04X fixed=%d dec=%d fromB=%d\n",
            i, c.mode, c.bAdr, c.aBank, c.aAdr, c.size, snes_ppu_vram_address(dma->snes->ppu), c.fixed,
            c.decrement, c.fromB);
      }
      if ((c.bAdr == 0x18 || c.bAdr == 0x19) && g_vram_notify_hook)
        g_vram_notify_hook(c.aBank, c.aAdr, snes_ppu_vram_address(dma->snes->ppu), c.size);
    }
  }
}

// One byte A bus -> B bus (general DMA and HDMA).
static void transfer_a_to_b(Dma* dma, int ch, uint8_t bank, uint16_t address, uint8_t breg) {
  Snes* snes = dma->snes;
  Sdd1* sdd1 = dma_sdd1(dma);
  uint8_t v;
  bool from_sdd1 = sdd1 && sdd1_dma_active(sdd1, ch);
  if (from_sdd1)
    v = sdd1_dma_get_byte(sdd1, ch);
  else
    v = snes_read(snes, (uint32_t)bank << 16 | address);
  if (dma_debug_on()) {
    static int sdd1_log = 0, cg_log = 0;
    if (from_sdd1 && sdd1_log < 30) {
      sdd1_log++;
      std::fprintf(stderr, "[SDD1_DMA] ch%d bAdr=$%02X val=$%02X\n", ch, breg, v);
    }
    if ((breg == 0x21 || breg == 0x22) && cg_log < 30) {
      cg_log++;
      std::fprintf(stderr, "[DMA_CGRAM] ch%d bAdr=$%02X val=$%02X src=%02X:%04X fullAddr=%06X\n", ch, breg, v,
                   bank, address, (unsigned)((uint32_t)bank << 16 | address));
    }
  }
  snes_writeBBus(snes, breg, v);
}

uint8_t dma_cycle(Dma* dma) {
  uint8_t busy = dma->dmaBusy;
  if (!busy) return 0;
  if (dma->dmaTimer > 0) {
    dma->dmaTimer = dma->dmaTimer >= 2 ? dma->dmaTimer - 2 : 0;
    return busy;
  }
  int ch = -1;
  for (int i = 0; i < 8; i++)
    if (dma->channel[i].dmaActive) {
      ch = i;
      break;
    }
  if (ch < 0) {
    dma->dmaBusy = 0;
    return busy;
  }
  DmaChannel& c = dma->channel[ch];
  uint8_t breg = (uint8_t)(c.bAdr + kDmaBAdrOffsets[c.mode & 7][c.offIndex & 3]);
  c.offIndex = (c.offIndex + 1) & 3;
  if (c.fromB) {
    uint8_t v = snes_readBBus(dma->snes, breg);
    snes_write(dma->snes, (uint32_t)c.aBank << 16 | c.aAdr, v);
  } else {
    g_ppu_wlog_src = 1;
    transfer_a_to_b(dma, ch, c.aBank, c.aAdr, breg);
    g_ppu_wlog_src = 0;
  }
  dma->dmaTimer += 6;
  if (!c.fixed) c.aAdr = (uint16_t)(c.decrement ? c.aAdr - 1 : c.aAdr + 1);
  c.size = (uint16_t)(c.size - 1);
  if (c.size == 0) {
    c.offIndex = 0;
    c.dmaActive = 0;
    dma->dmaTimer += 8;
  }
  return busy;
}

uint32_t dma_doDma(Dma* dma) {
  if (!dma->dmaBusy) return 0;
  if (dma->dmaTimer > 0) {
    dma_cycle(dma);
    return dma->dmaTimer;
  }
  int ch = -1;
  for (int i = 0; i < 8; i++)
    if (dma->channel[i].dmaActive) {
      ch = i;
      break;
    }
  dma_cycle(dma);
  return ch >= 0 ? (uint32_t)dma->channel[ch].fromB : 0;
}

static uint8_t hdma_table_read(Dma* dma, DmaChannel& c) {
  uint8_t v = snes_read(dma->snes, (uint32_t)c.aBank << 16 | c.tableAdr);
  c.tableAdr = (uint16_t)(c.tableAdr + 1);
  return v;
}

static void load_descriptor(Dma* dma, DmaChannel& c) {
  c.repCount = hdma_table_read(dma, c);
  c.terminated = c.repCount == 0;
  if (c.indirect && !c.terminated) {
    uint8_t lo = hdma_table_read(dma, c);
    uint8_t hi = hdma_table_read(dma, c);
    c.size = (uint16_t)(lo | hi << 8);
  }
  c.doTransfer = !c.terminated;
}

void dma_initHdma(Dma* dma) {
  for (int i = 0; i < 8; i++) {
    DmaChannel& c = dma->channel[i];
    if (c.hdmaActive) {
      dma->hdmaPendingInit &= (uint8_t) ~(1 << i);
      c.tableAdr = c.aAdr;
      load_descriptor(dma, c);
      c.offIndex = 0;
    } else if (g_dma_hdma_midframe_inert == 2) {
      c.doTransfer = c.terminated = 0;
    }
  }
}

static void hdma_unit(Dma* dma, int ch, DmaChannel& c) {
  uint8_t len = kDmaBytesPerUnit[c.mode & 7];
  g_ppu_wlog_src = 2;
  for (uint8_t j = 0; j < len; j++) {
    uint8_t breg = (uint8_t)(c.bAdr + kDmaBAdrOffsets[c.mode & 7][j]);
    if (c.indirect) {
      transfer_a_to_b(dma, ch, c.indBank, c.size, breg);
      c.size = (uint16_t)(c.size + 1);
    } else {
      transfer_a_to_b(dma, ch, c.aBank, c.tableAdr, breg);
      c.tableAdr = (uint16_t)(c.tableAdr + 1);
    }
  }
  g_ppu_wlog_src = 0;
}

void dma_doHdma(Dma* dma) {
  for (int i = 0; i < 8; i++) {
    DmaChannel& c = dma->channel[i];
    if (!c.hdmaActive) continue;
    if (dma->hdmaPendingInit & (1 << i)) {
      dma->hdmaPendingInit &= (uint8_t) ~(1 << i);
      if (g_dma_hdma_midframe_inert == 1) {
        c.doTransfer = 0;
        c.terminated = 1;
        continue;
      }
      if (g_dma_hdma_midframe_inert != 2) {
        c.tableAdr = c.aAdr;
        load_descriptor(dma, c);
        c.offIndex = 0;
        continue;
      }
    }
    if (c.terminated) continue;
    if (c.doTransfer) hdma_unit(dma, i, c);
    c.repCount = (uint8_t)(c.repCount - 1);
    c.doTransfer = (c.repCount >> 7) & 1;
    if ((c.repCount & 0x7F) == 0) load_descriptor(dma, c);
  }
}

void dma_primeHdmaFirstLine(Dma* dma) {
  for (int i = 0; i < 8; i++) {
    DmaChannel& c = dma->channel[i];
    if (!c.hdmaActive || c.terminated || !c.doTransfer) continue;
    DmaChannel keep = c;
    hdma_unit(dma, i, c);
    c = keep;
  }
}

uint8_t dma_hdma_pending_init_get(const Dma* dma) { return dma ? dma->hdmaPendingInit : 0; }
void dma_hdma_pending_init_set(Dma* dma, uint8_t mask) {
  if (dma) dma->hdmaPendingInit = mask;
}

uint64_t dma_hdmaMasterEstimate(const Dma* dma) {
  uint64_t per_line = 0;
  bool any = false;
  for (const DmaChannel& c : dma->channel) {
    if (!c.hdmaActive) continue;
    any = true;
    per_line += 8ull * kDmaBytesPerUnit[c.mode & 7] + 16ull * c.indirect + 8;
  }
  return any ? 224 * per_line + 4160 : 0;
}

void dma_set_vram_notify_hook(DmaVramNotifyHook fn) { g_vram_notify_hook = fn; }

// Channel image: 26 bytes per channel.
static void channel_pack(const DmaChannel& c, uint8_t* b) {
  std::memset(b, 0, 26);
  b[0] = c.bAdr;
  b[2] = (uint8_t)c.aAdr;
  b[3] = (uint8_t)(c.aAdr >> 8);
  b[4] = c.aBank;
  b[6] = (uint8_t)c.size;
  b[7] = (uint8_t)(c.size >> 8);
  b[8] = c.indBank;
  b[10] = (uint8_t)c.tableAdr;
  b[11] = (uint8_t)(c.tableAdr >> 8);
  b[12] = c.repCount;
  b[13] = c.spareByte;
  b[14] = c.dmaActive;
  b[15] = c.hdmaActive;
  b[16] = c.mode;
  b[17] = c.fixed;
  b[18] = c.decrement;
  b[19] = c.indirect;
  b[20] = c.fromB;
  b[21] = c.spareBit;
  b[22] = c.doTransfer;
  b[23] = c.terminated;
  b[24] = c.offIndex;
}

static void channel_unpack(DmaChannel& c, const uint8_t* b) {
  c.bAdr = b[0];
  c.aAdr = (uint16_t)(b[2] | b[3] << 8);
  c.aBank = b[4];
  c.size = (uint16_t)(b[6] | b[7] << 8);
  c.indBank = b[8];
  c.tableAdr = (uint16_t)(b[10] | b[11] << 8);
  c.repCount = b[12];
  c.spareByte = b[13];
  c.dmaActive = b[14] ? 1 : 0;
  c.hdmaActive = b[15] ? 1 : 0;
  c.mode = b[16] & 7;
  c.fixed = b[17] ? 1 : 0;
  c.decrement = b[18] ? 1 : 0;
  c.indirect = b[19] ? 1 : 0;
  c.fromB = b[20] ? 1 : 0;
  c.spareBit = b[21] ? 1 : 0;
  c.doTransfer = b[22] ? 1 : 0;
  c.terminated = b[23] ? 1 : 0;
  c.offIndex = b[24] & 3;
}

static void dma_block(Dma* dma, StateStream* s, bool old_form) {
  uint8_t b[222] = {};
  uint32_t n = old_form ? 216 : 222;
  uint32_t timer_at = old_form ? 208 : 210, busy_at = old_form ? 212 : 214;
  if (s->save) {
    for (int i = 0; i < 8; i++) channel_pack(dma->channel[i], b + 26 * i);
    for (int k = 0; k < 4; k++) b[timer_at + k] = (uint8_t)(dma->dmaTimer >> (8 * k));
    b[busy_at] = dma->dmaBusy;
  }
  state_move(s, b, n);
  if (s->save || s->fail) return;
  for (int i = 0; i < 8; i++) channel_unpack(dma->channel[i], b + 26 * i);
  dma->dmaTimer = (uint32_t)(b[timer_at] | b[timer_at + 1] << 8 | b[timer_at + 2] << 16 |
                             (uint32_t)b[timer_at + 3] << 24);
  dma->dmaBusy = b[busy_at] ? 1 : 0;
  if (old_form) dma->hdmaPendingInit = 0;
}

bool dma_block_is_old_form(StateStream* s) {
  if (s->save || !s->peek) return false;
  uint8_t h[8];
  if (!s->peek(s, 216, h, 8)) return false;
  return std::memcmp(h, "PPU0", 4) == 0 && (h[4] | h[5] << 8 | h[6] << 16 | (uint32_t)h[7] << 24) == 66656u;
}

void dma_saveload(Dma* dma, StateStream* s) { dma_block(dma, s, !s->save && dma_block_is_old_form(s)); }

void dma_saveload_old(Dma* dma, StateStream* s) { dma_block(dma, s, true); }
