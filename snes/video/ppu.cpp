// PPU record, register file, VRAM/CGRAM/OAM ports and the save-state block.
#include "snes/video/ppu.h"

#include <cstdlib>
#include <cstring>

#include "base/state_stream.h"
#include "snes/video/ppu_internal.h"
#include "snes/video/ws_shadow.h"

static_assert(offsetof(PpuRegs, hofs) == 14 && offsetof(PpuRegs, vofs) == 22 &&
                  offsetof(PpuRegs, m7matrix) == 30 && offsetof(PpuRegs, m7x) == 38 &&
                  offsetof(PpuRegs, fixed_color) == 46 && offsetof(PpuRegs, w12sel) == 48 &&
                  offsetof(PpuRegs, wh) == 52 && offsetof(PpuRegs, tm) == 58 &&
                  offsetof(PpuRegs, cgadsub) == 62 && offsetof(PpuRegs, cgwsel) == 63,
              "register file layout is part of the save-state format");

uint8_t g_ppu_wlog_src;
Ppu* g_ppu;

// The facts the machine and the frame step install, a test's link over them
// member by member, and the two merged as the accessors read them.
static PpuMachineLink s_defaults;
static PpuMachineLink s_override;
static PpuMachineLink s_link;
static void (*s_vram_write_log_hook)(uint32_t, uint8_t);
static void (*s_vram_write_notify)(uint32_t);

static void link_merge() {
  s_link.beam_line = s_override.beam_line ? s_override.beam_line : s_defaults.beam_line;
  s_link.beam_cycle = s_override.beam_cycle ? s_override.beam_cycle : s_defaults.beam_cycle;
  s_link.frame_counter = s_override.frame_counter ? s_override.frame_counter : s_defaults.frame_counter;
  s_link.last_hdmaen = s_override.last_hdmaen ? s_override.last_hdmaen : s_defaults.last_hdmaen;
}

void ppu_set_machine_link(const PpuMachineLink* link) {
  s_override = link ? *link : PpuMachineLink{};
  link_merge();
}

void ppu_set_machine_defaults(const PpuMachineLink* link) {
  if (!link) return;
  if (link->beam_line) s_defaults.beam_line = link->beam_line;
  if (link->beam_cycle) s_defaults.beam_cycle = link->beam_cycle;
  if (link->frame_counter) s_defaults.frame_counter = link->frame_counter;
  if (link->last_hdmaen) s_defaults.last_hdmaen = link->last_hdmaen;
  link_merge();
}

int ppu_link_beam_line() { return s_link.beam_line ? s_link.beam_line() : 0; }
int ppu_link_beam_cycle() { return s_link.beam_cycle ? s_link.beam_cycle() : 0; }
int32_t ppu_link_frame_counter() { return s_link.frame_counter ? s_link.frame_counter() : 0; }
uint8_t ppu_link_last_hdmaen() { return s_link.last_hdmaen ? s_link.last_hdmaen() : 0; }

void ppu_set_vram_write_notify(void (*notify)(uint32_t vram_word_address)) { s_vram_write_notify = notify; }

Ppu* ppu_init() {
  Ppu* ppu = static_cast<Ppu*>(std::calloc(1, sizeof(Ppu)));
  if (!ppu) return nullptr;
  ppu->oam_hist_check = 1;
  ppu->oam_hist_line = -1;
  ppu->last_drawn_line = -1;
  ppu->vram_increment = 1;
  return ppu;
}

void ppu_free(Ppu* ppu) { std::free(ppu); }

void ppu_reset(Ppu* ppu) {
  if (!ppu) return;
  // Host bindings survive a reset; everything else starts from zero.
  int32_t pitch = ppu->render_pitch;
  uint8_t* pixels = ppu->render_buffer;
  int32_t flags = ppu->render_flags;
  uint8_t* hd_pixels = ppu->m7hd_pixels;
  uint64_t hd_pitch = ppu->m7hd_pitch;
  uint32_t hd_w = ppu->m7hd_width, hd_h = ppu->m7hd_height, hd_s = ppu->m7hd_scale;
  uint32_t ov_pitch[5];
  uint8_t* ov_pixels[5];
  std::memcpy(ov_pitch, ppu->overlay_pitch, sizeof ov_pitch);
  std::memcpy(ov_pixels, ppu->overlay_pixels, sizeof ov_pixels);

  std::memset(ppu, 0, sizeof *ppu);

  ppu->render_pitch = pitch;
  ppu->render_buffer = pixels;
  ppu->render_flags = flags;
  ppu->m7hd_pixels = hd_pixels;
  ppu->m7hd_pitch = hd_pitch;
  ppu->m7hd_width = hd_w;
  ppu->m7hd_height = hd_h;
  ppu->m7hd_scale = hd_s;
  std::memcpy(ppu->overlay_pitch, ov_pitch, sizeof ov_pitch);
  std::memcpy(ppu->overlay_pixels, ov_pixels, sizeof ov_pixels);

  ppu->vram_increment = 1;
  ppu->oam_hist_check = 1;
  ppu->oam_hist_line = -1;
  ppu->last_drawn_line = -1;
}

// Save-state block: "PPU0", length, register file, CGRAM, OAM, high OAM, VRAM.
enum : uint32_t {
  kBlkRegs = 8,
  kBlkCgram = kBlkRegs + 64,
  kBlkOam = kBlkCgram + 512,
  kBlkHighOam = kBlkOam + 512,
  kBlkVram = kBlkHighOam + 32,
  kBlkEnd = kBlkVram + 65536,
};
static_assert((int)kBlkEnd == (int)kPpuSaveBlockSize, "save block size");

void ppu_saveload(Ppu* ppu, StateStream* s) {
  if (!ppu || !s) return;
  if (s->save) {
    char magic[4] = {'P', 'P', 'U', '0'};
    uint32_t len = (uint32_t)kPpuSaveBlockSize - 8;
    state_move(s, magic, 4);
    state_field(s, len);
    state_move(s, &ppu->regs, sizeof ppu->regs);
    state_move(s, ppu->cgram, sizeof ppu->cgram);
    state_move(s, ppu->oam, sizeof ppu->oam);
    state_move(s, ppu->high_oam, sizeof ppu->high_oam);
    state_move(s, ppu->vram, sizeof ppu->vram);
    return;
  }
  // Load into a scratch block first: a truncated stream or a block that is
  // not a PPU block must not leave the record half overwritten.
  uint8_t* blk = static_cast<uint8_t*>(std::malloc(kPpuSaveBlockSize));
  if (!blk) {
    s->fail = true;
    return;
  }
  state_move(s, blk, kPpuSaveBlockSize);
  uint32_t len;
  std::memcpy(&len, blk + 4, 4);
  if (s->fail || std::memcmp(blk, "PPU0", 4) != 0 || len != (uint32_t)kPpuSaveBlockSize - 8) {
    s->fail = true;
    std::free(blk);
    return;
  }
  bool vram_changed = std::memcmp(ppu->vram, blk + kBlkVram, sizeof ppu->vram) != 0;
  bool oam_changed = std::memcmp(ppu->oam, blk + kBlkOam, sizeof ppu->oam) != 0 ||
                     std::memcmp(ppu->high_oam, blk + kBlkHighOam, sizeof ppu->high_oam) != 0;
  std::memcpy(&ppu->regs, blk + kBlkRegs, sizeof ppu->regs);
  std::memcpy(ppu->cgram, blk + kBlkCgram, sizeof ppu->cgram);
  std::memcpy(ppu->oam, blk + kBlkOam, sizeof ppu->oam);
  std::memcpy(ppu->high_oam, blk + kBlkHighOam, sizeof ppu->high_oam);
  std::memcpy(ppu->vram, blk + kBlkVram, sizeof ppu->vram);
  std::free(blk);
  if (vram_changed) ppu->vram_changes++;
  if (oam_changed) ppu->oam_changes++;
  // The recorder's field snapshots describe the frame before the load; a
  // draw must not put them back over the loaded registers.
  if (ppu == g_ppu) ppu_rasterReset();
}

// Port and latch block: "PPUL", payload length, then the fields in the
// order below (16-bit values little-endian). Loading checks the tag and
// length first and changes nothing when they do not match.
enum : uint32_t { kPortPayload = 32, kPortBlock = 8 + kPortPayload };

static void ports_pack(const Ppu* p, uint8_t* b) {
  std::memset(b, 0, kPortPayload);
  auto put16 = [&](int at, uint16_t v) {
    b[at] = (uint8_t)v;
    b[at + 1] = (uint8_t)(v >> 8);
  };
  put16(0, p->vram_pointer);
  b[2] = p->vram_incr_on_high;
  b[3] = p->vram_remap_mode;
  b[4] = p->vram_increment;
  put16(5, p->vram_read_buffer);
  b[7] = p->cgram_pointer;
  b[8] = p->cgram_second_write;
  b[9] = p->cgram_buffer;
  b[10] = p->oam_adr;
  b[11] = p->oam_second_table;
  b[12] = p->oam_second_write;
  b[13] = p->oam_buffer;
  b[14] = p->time_over;
  b[15] = p->range_over;
  b[16] = p->scroll_prev;
  b[17] = p->scroll_prev2;
  b[18] = p->m7_prev;
  b[19] = p->mosaic_start_line;
  b[20] = p->even_frame;
  b[21] = p->overscan;
  b[22] = p->frame_interlace;
  put16(23, p->h_count);
  put16(25, p->v_count);
  b[27] = p->h_count_second;
  b[28] = p->v_count_second;
  b[29] = p->counters_latched;
}

static void ports_unpack(Ppu* p, const uint8_t* b) {
  auto get16 = [&](int at) { return (uint16_t)(b[at] | b[at + 1] << 8); };
  p->vram_pointer = get16(0);
  p->vram_incr_on_high = b[2] ? 1 : 0;
  p->vram_remap_mode = b[3] & 3;
  // Only the three steps VMAIN can select; anything else is a damaged state.
  p->vram_increment = (b[4] == 32 || b[4] == 128) ? b[4] : 1;
  p->vram_read_buffer = get16(5);
  p->cgram_pointer = b[7];
  p->cgram_second_write = b[8] ? 1 : 0;
  p->cgram_buffer = b[9];
  p->oam_adr = b[10];
  p->oam_second_table = b[11] ? 1 : 0;
  p->oam_second_write = b[12] ? 1 : 0;
  p->oam_buffer = b[13];
  p->time_over = b[14] ? 1 : 0;
  p->range_over = b[15] ? 1 : 0;
  p->scroll_prev = b[16];
  p->scroll_prev2 = b[17];
  p->m7_prev = b[18];
  p->mosaic_start_line = b[19];
  p->even_frame = b[20] ? 1 : 0;
  p->overscan = b[21] ? 1 : 0;
  p->frame_interlace = b[22] ? 1 : 0;
  p->h_count = get16(23) & 0x1FF;
  p->v_count = get16(25) & 0x1FF;
  p->h_count_second = b[27] ? 1 : 0;
  p->v_count_second = b[28] ? 1 : 0;
  p->counters_latched = b[29] ? 1 : 0;
}

uint32_t ppu_ports_block_size() { return kPortBlock; }

void ppu_saveload_ports(Ppu* ppu, StateStream* s) {
  if (!ppu || !s) return;
  uint8_t blk[kPortBlock];
  if (s->save) {
    std::memcpy(blk, "PPUL", 4);
    uint32_t len = kPortPayload;
    std::memcpy(blk + 4, &len, 4);
    ports_pack(ppu, blk + 8);
  }
  state_move(s, blk, kPortBlock);
  if (s->save || s->fail) return;
  uint32_t len;
  std::memcpy(&len, blk + 4, 4);
  if (std::memcmp(blk, "PPUL", 4) != 0 || len != kPortPayload) {
    s->fail = true;
    return;
  }
  ports_unpack(ppu, blk + 8);
}

void ppu_checkOverscan(Ppu* ppu) { ppu->overscan = (ppu->regs.setini >> 2) & 1; }

void ppu_handleVblank(Ppu* ppu) {
  if (!(ppu->regs.inidisp & 0x80)) {
    ppu->oam_adr = ppu->regs.oamaddl;
    ppu->oam_second_table = ppu->regs.oamaddh & 1;
    ppu->oam_second_write = 0;
  }
  ppu->frame_interlace = ppu->regs.setini & 1;
}

void ppu_set_vram_write_log_hook(void (*hook)(uint32_t, uint8_t)) { s_vram_write_log_hook = hook; }

void PpuResetWidescreenOamHistory(Ppu* ppu) {
  if (!ppu) return;
  ppu->oam_hist_check = 1;
  ppu->oam_hist_line = -1;
  std::memset(ppu->oam_hist_x, 0, sizeof ppu->oam_hist_x);
  std::memset(ppu->oam_hist_key, 0, sizeof ppu->oam_hist_key);
  std::memset(ppu->oam_hist_seen, 0, sizeof ppu->oam_hist_seen);
  std::memset(ppu->oam_hist_motion, 0, sizeof ppu->oam_hist_motion);
}

void ppu_rb_residue_get(const Ppu* ppu, PpuRollbackResidue* out) {
  if (!ppu || !out) return;
  uint8_t* b = out->bytes;
  std::memset(b, 0, sizeof out->bytes);  // the gaps between fields go into slot files too
  b[0] = ppu->oam_adr;
  b[1] = ppu->oam_second_table;
  b[2] = ppu->oam_second_write;
  b[3] = ppu->oam_buffer;
  std::memcpy(b + 4, &ppu->oam_hist_line, 2);
  std::memcpy(b + 6, ppu->oam_hist_x, 256);
  std::memcpy(b + 264, ppu->oam_hist_key, 512);
  std::memcpy(b + 776, ppu->oam_hist_seen, 16);
  std::memcpy(b + 792, ppu->oam_hist_motion, 128);
}

void ppu_rb_residue_set(Ppu* ppu, const PpuRollbackResidue* in) {
  if (!ppu || !in) return;
  const uint8_t* b = in->bytes;
  ppu->oam_adr = b[0];
  ppu->oam_second_table = b[1] ? 1 : 0;
  ppu->oam_second_write = b[2] ? 1 : 0;
  ppu->oam_buffer = b[3];
  std::memcpy(&ppu->oam_hist_line, b + 4, 2);
  std::memcpy(ppu->oam_hist_x, b + 6, 256);
  std::memcpy(ppu->oam_hist_key, b + 264, 512);
  std::memcpy(ppu->oam_hist_seen, b + 776, 16);
  std::memcpy(ppu->oam_hist_motion, b + 792, 128);
}

// ---- Write log ----
//
// The ring of register writes a state dump shows, kept beside the register
// writes so that the fast form notes a write in line.

namespace {
PpuWriteLogEntry s_wlog[kPpuWriteLogSize];
uint32_t s_wlog_head;
int16_t s_wlog_line;
int32_t s_wlog_line_frame = -1;

inline void wlog_note(uint16_t addr, uint8_t value) {
  const int32_t f = ppu_link_frame_counter();
  PpuWriteLogEntry& e = s_wlog[s_wlog_head++ & (kPpuWriteLogSize - 1)];
  e.frame = (uint32_t)f;
  e.line = f == s_wlog_line_frame ? s_wlog_line : 0;
  e.addr = addr;
  e.value = value;
  e.source = g_ppu_wlog_src;
}
}  // namespace

void ppu_wlog_set_line(int line) {
  s_wlog_line = (int16_t)(line + 1);
  s_wlog_line_frame = ppu_link_frame_counter();
}

uint32_t ppu_wlog_position(uint32_t* frame, int16_t* line) {
  int32_t f = ppu_link_frame_counter();
  if (frame) *frame = (uint32_t)f;
  if (line) *line = f == s_wlog_line_frame ? s_wlog_line : 0;
  return (uint32_t)f;
}

void ppu_wlog_note_reg(uint16_t addr, uint8_t value) { wlog_note(addr, value); }

size_t ppu_wlog_collect(uint32_t frame, PpuWriteLogEntry* out, size_t capacity, int* wrapped) {
  uint32_t n = s_wlog_head < (uint32_t)kPpuWriteLogSize ? s_wlog_head : (uint32_t)kPpuWriteLogSize;
  uint32_t start = s_wlog_head - n;
  int32_t f = (int32_t)frame;
  if (wrapped) {
    *wrapped = 0;
    if (s_wlog_head >= (uint32_t)kPpuWriteLogSize) {
      const PpuWriteLogEntry& o = s_wlog[start & (kPpuWriteLogSize - 1)];
      if ((int32_t)o.frame >= f || ((int32_t)o.frame == f - 1 && o.line > 224)) *wrapped = 1;
    }
  }
  size_t got = 0;
  for (uint32_t i = 0; i < n && got < capacity && out; i++) {
    const PpuWriteLogEntry& e = s_wlog[(start + i) & (kPpuWriteLogSize - 1)];
    if ((int32_t)e.frame == f - 1 && e.line > 224) {
      out[got] = e;
      out[got].frame = frame;
      out[got].line = -1;
      got++;
    } else if ((int32_t)e.frame == f && e.line <= 224) {
      out[got++] = e;
    }
  }
  return got;
}

// ---- Ports ----

static uint16_t vram_remap(const Ppu* ppu) {
  uint16_t a = ppu->vram_pointer;
  switch (ppu->vram_remap_mode) {
    case 1: a = (a & 0xFF00) | ((a << 3) & 0xF8) | ((a >> 5) & 7); break;
    case 2: a = (a & 0xFE00) | ((a << 3) & 0x1F8) | ((a >> 6) & 7); break;
    case 3: a = (a & 0xFC00) | ((a << 3) & 0x3F8) | ((a >> 7) & 7); break;
    default: break;
  }
  return a & 0x7FFF;
}

static void vram_port_write(Ppu* ppu, bool high, uint8_t value) {
  uint16_t adr = vram_remap(ppu);
  uint16_t& w = ppu->vram[adr];
  w = high ? (uint16_t)((w & 0x00FF) | (value << 8)) : (uint16_t)((w & 0xFF00) | value);
  ppu->vram_changes++;
  if (s_vram_write_log_hook) s_vram_write_log_hook((uint32_t)adr * 2 + (high ? 1 : 0), value);
  if (s_vram_write_notify) s_vram_write_notify(adr);
  WsShadowOnVramWrite(adr, w);
  if (high == (ppu->vram_incr_on_high != 0)) ppu->vram_pointer += ppu->vram_increment;
}

static void vram_prefetch_and_advance(Ppu* ppu) {
  ppu->vram_read_buffer = ppu->vram[vram_remap(ppu)];
  ppu->vram_pointer += ppu->vram_increment;
}

static void oam_port_write(Ppu* ppu, uint8_t value) {
  if (ppu->oam_second_table) {
    ppu->high_oam[((ppu->oam_adr * 2) & 0x1E) | ppu->oam_second_write] = value;
    ppu->oam_changes++;
    if (ppu->oam_second_write) {
      ppu->oam_adr++;
      if (ppu->oam_adr == 0) ppu->oam_second_table = 0;
    }
  } else if (!ppu->oam_second_write) {
    ppu->oam_buffer = value;
  } else {
    ppu->oam[ppu->oam_adr] = (uint16_t)(value << 8 | ppu->oam_buffer);
    ppu->oam_changes++;
    ppu->oam_adr++;
    if (ppu->oam_adr == 0) ppu->oam_second_table = 1;
  }
  ppu->oam_second_write ^= 1;
}

static uint8_t oam_port_read(Ppu* ppu) {
  uint8_t r;
  if (ppu->oam_second_table) {
    r = ppu->high_oam[((ppu->oam_adr * 2) & 0x1E) | ppu->oam_second_write];
    if (ppu->oam_second_write) {
      ppu->oam_adr++;
      if (ppu->oam_adr == 0) ppu->oam_second_table = 0;
    }
  } else if (!ppu->oam_second_write) {
    r = ppu->oam[ppu->oam_adr] & 0xFF;
  } else {
    r = ppu->oam[ppu->oam_adr] >> 8;
    ppu->oam_adr++;
    if (ppu->oam_adr == 0) ppu->oam_second_table = 1;
  }
  ppu->oam_second_write ^= 1;
  return r;
}

static void write_hofs(Ppu* ppu, int layer, uint8_t value) {
  ppu->regs.hofs[layer] =
      (uint16_t)(((value << 8) | (ppu->scroll_prev & 0xF8) | (ppu->scroll_prev2 & 7)) & 0x3FF);
  ppu->scroll_prev = value;
  ppu->scroll_prev2 = value;
}

static void write_vofs(Ppu* ppu, int layer, uint8_t value) {
  ppu->regs.vofs[layer] = (uint16_t)(((value << 8) | ppu->scroll_prev) & 0x3FF);
  ppu->scroll_prev = value;
}

static uint16_t m7_word(Ppu* ppu, uint8_t value) {
  uint16_t w = (uint16_t)(value << 8 | ppu->m7_prev);
  ppu->m7_prev = value;
  return w;
}

// The literal form: one switch over the register, every write offered to
// the write log and the raster recorder, each filtering for itself.
static void write_literal(Ppu* ppu, uint8_t reg, uint8_t value) {
  if (reg <= 0x33 && reg != 0x04 && reg != 0x18 && reg != 0x19 && reg != 0x22)
    ppu_wlog_note_reg((uint16_t)(0x2100 + reg), value);
  if (ppu == g_ppu) ppu_rasterRecord((uint16_t)(0x2100 + reg), ppu_link_beam_line(), value);

  PpuRegs& r = ppu->regs;
  switch (reg) {
    case 0x00: r.inidisp = value; break;
    case 0x01: r.obsel = value; break;
    case 0x02:
      r.oamaddl = value;
      ppu->oam_adr = value;
      ppu->oam_second_table = r.oamaddh & 1;
      ppu->oam_second_write = 0;
      break;
    case 0x03:
      r.oamaddh = value;
      ppu->oam_second_table = value & 1;
      ppu->oam_adr = r.oamaddl;
      ppu->oam_second_write = 0;
      break;
    case 0x04: oam_port_write(ppu, value); break;
    case 0x05: r.bgmode = value; break;
    case 0x06:
      r.mosaic = value;
      ppu->mosaic_start_line = 0;
      break;
    case 0x07: case 0x08: case 0x09: case 0x0A: r.bgsc[reg - 0x07] = value; break;
    case 0x0B: r.bg12nba = value; break;
    case 0x0C: r.bg34nba = value; break;
    case 0x0D:
      r.m7hofs = m7_word(ppu, value) & 0x1FFF;
      write_hofs(ppu, 0, value);
      break;
    case 0x0E:
      r.m7vofs = m7_word(ppu, value) & 0x1FFF;
      write_vofs(ppu, 0, value);
      break;
    case 0x0F: case 0x11: case 0x13: write_hofs(ppu, (reg - 0x0D) >> 1, value); break;
    case 0x10: case 0x12: case 0x14: write_vofs(ppu, (reg - 0x0E) >> 1, value); break;
    case 0x15: {
      static const uint8_t kIncr[4] = {1, 32, 128, 128};
      ppu->vram_increment = kIncr[value & 3];
      ppu->vram_incr_on_high = (value >> 7) & 1;
      ppu->vram_remap_mode = (value >> 2) & 3;
      break;
    }
    case 0x16:
      ppu->vram_pointer = (uint16_t)((ppu->vram_pointer & 0xFF00) | value);
      ppu->vram_read_buffer = ppu->vram[vram_remap(ppu)];
      break;
    case 0x17:
      ppu->vram_pointer = (uint16_t)((ppu->vram_pointer & 0x00FF) | (value << 8));
      ppu->vram_read_buffer = ppu->vram[vram_remap(ppu)];
      break;
    case 0x18: vram_port_write(ppu, false, value); break;
    case 0x19: vram_port_write(ppu, true, value); break;
    case 0x1A: r.m7sel = value; break;
    case 0x1B: case 0x1C: case 0x1D: case 0x1E: r.m7matrix[reg - 0x1B] = (int16_t)m7_word(ppu, value); break;
    case 0x1F: r.m7x = m7_word(ppu, value) & 0x1FFF; break;
    case 0x20: r.m7y = m7_word(ppu, value) & 0x1FFF; break;
    case 0x21:
      ppu->cgram_pointer = value;
      ppu->cgram_second_write = 0;
      break;
    case 0x22:
      if (!ppu->cgram_second_write) {
        ppu->cgram_buffer = value;
      } else {
        ppu->cgram[ppu->cgram_pointer] = (uint16_t)(value << 8 | ppu->cgram_buffer);
        ppu->cgram_pointer++;
      }
      ppu->cgram_second_write ^= 1;
      break;
    case 0x23: r.w12sel = value; break;
    case 0x24: r.w34sel = value; break;
    case 0x25: r.wobjsel = value; break;
    case 0x26: case 0x27: case 0x28: case 0x29: r.wh[reg - 0x26] = value; break;
    case 0x2A: r.wbglog = value; break;
    case 0x2B: r.wobjlog = value; break;
    case 0x2C: r.tm = value; break;
    case 0x2D: r.ts = value; break;
    case 0x2E: r.tmw = value; break;
    case 0x2F: r.tsw = value; break;
    case 0x30: r.cgwsel = value; break;
    case 0x31: r.cgadsub = value; break;
    case 0x32: {
      uint16_t c = r.fixed_color;
      if (value & 0x80) c = (uint16_t)((c & ~0x7C00) | ((value & 0x1F) << 10));
      if (value & 0x40) c = (uint16_t)((c & ~0x03E0) | ((value & 0x1F) << 5));
      if (value & 0x20) c = (uint16_t)((c & ~0x001F) | (value & 0x1F));
      r.fixed_color = c;
      break;
    }
    case 0x33: r.setini = value; break;
    default: break;
  }
}


// ---- Fast register writes ----
//
// A writer per register: its effect, then the write log and the raster
// recorder only where they keep that register (the same filters as
// theirs). The literal form stays behind ppu_set_write_fast(false).

namespace {

using RegWriteFn = void (*)(Ppu*, uint8_t);

enum : uint8_t { kNotLogged = 0, kLogged = 1, kLoggedRecorded = 3 };

// The recorder reads nothing of the PPU, so it may hear of the write after
// the effect: its call is then the writer's last act.
template <uint8_t R, uint8_t Keep, void (*Effect)(Ppu*, uint8_t)>
void reg_writer(Ppu* p, uint8_t v) {
  Effect(p, v);
  if constexpr ((Keep & kLogged) != 0) wlog_note((uint16_t)(0x2100 + R), v);
  if constexpr ((Keep & 2) != 0) {
    if (p == g_ppu) ppu_rasterRecordWrite((uint16_t)(0x2100 + R), v);
  }
}

template <size_t Off>
void e_byte(Ppu* p, uint8_t v) { reinterpret_cast<uint8_t*>(&p->regs)[Off] = v; }

void e_oamaddl(Ppu* p, uint8_t v) {
  p->regs.oamaddl = v;
  p->oam_adr = v;
  p->oam_second_table = p->regs.oamaddh & 1;
  p->oam_second_write = 0;
}
void e_oamaddh(Ppu* p, uint8_t v) {
  p->regs.oamaddh = v;
  p->oam_second_table = v & 1;
  p->oam_adr = p->regs.oamaddl;
  p->oam_second_write = 0;
}
void e_oamdata(Ppu* p, uint8_t v) { oam_port_write(p, v); }
void e_mosaic(Ppu* p, uint8_t v) {
  p->regs.mosaic = v;
  p->mosaic_start_line = 0;
}
void e_m7hofs(Ppu* p, uint8_t v) {
  p->regs.m7hofs = m7_word(p, v) & 0x1FFF;
  write_hofs(p, 0, v);
}
void e_m7vofs(Ppu* p, uint8_t v) {
  p->regs.m7vofs = m7_word(p, v) & 0x1FFF;
  write_vofs(p, 0, v);
}
template <int L>
void e_hofs(Ppu* p, uint8_t v) { write_hofs(p, L, v); }
template <int L>
void e_vofs(Ppu* p, uint8_t v) { write_vofs(p, L, v); }
void e_vmain(Ppu* p, uint8_t v) {
  static const uint8_t kIncr[4] = {1, 32, 128, 128};
  p->vram_increment = kIncr[v & 3];
  p->vram_incr_on_high = (v >> 7) & 1;
  p->vram_remap_mode = (v >> 2) & 3;
}
void e_vmaddl(Ppu* p, uint8_t v) {
  p->vram_pointer = (uint16_t)((p->vram_pointer & 0xFF00) | v);
  p->vram_read_buffer = p->vram[vram_remap(p)];
}
void e_vmaddh(Ppu* p, uint8_t v) {
  p->vram_pointer = (uint16_t)((p->vram_pointer & 0x00FF) | (v << 8));
  p->vram_read_buffer = p->vram[vram_remap(p)];
}
void e_vmdatal(Ppu* p, uint8_t v) { vram_port_write(p, false, v); }
void e_vmdatah(Ppu* p, uint8_t v) { vram_port_write(p, true, v); }
template <int I>
void e_m7matrix(Ppu* p, uint8_t v) { p->regs.m7matrix[I] = (int16_t)m7_word(p, v); }
void e_m7x(Ppu* p, uint8_t v) { p->regs.m7x = m7_word(p, v) & 0x1FFF; }
void e_m7y(Ppu* p, uint8_t v) { p->regs.m7y = m7_word(p, v) & 0x1FFF; }
void e_cgadd(Ppu* p, uint8_t v) {
  p->cgram_pointer = v;
  p->cgram_second_write = 0;
}
void e_cgdata(Ppu* p, uint8_t v) {
  if (!p->cgram_second_write) {
    p->cgram_buffer = v;
  } else {
    p->cgram[p->cgram_pointer] = (uint16_t)(v << 8 | p->cgram_buffer);
    p->cgram_pointer++;
  }
  p->cgram_second_write ^= 1;
}
void e_coldata(Ppu* p, uint8_t v) {
  uint16_t c = p->regs.fixed_color;
  if (v & 0x80) c = (uint16_t)((c & ~0x7C00) | ((v & 0x1F) << 10));
  if (v & 0x40) c = (uint16_t)((c & ~0x03E0) | ((v & 0x1F) << 5));
  if (v & 0x20) c = (uint16_t)((c & ~0x001F) | (v & 0x1F));
  p->regs.fixed_color = c;
}

#define PPU_PLAIN(R, field) reg_writer<R, kLoggedRecorded, e_byte<offsetof(PpuRegs, field)>>
#define PPU_PLAIN_AT(R, field, i) reg_writer<R, kLoggedRecorded, e_byte<offsetof(PpuRegs, field) + i>>
constexpr RegWriteFn kRegWriters[0x34] = {
    PPU_PLAIN(0x00, inidisp),
    PPU_PLAIN(0x01, obsel),
    reg_writer<0x02, kLoggedRecorded, e_oamaddl>,
    reg_writer<0x03, kLoggedRecorded, e_oamaddh>,
    reg_writer<0x04, kNotLogged, e_oamdata>,
    PPU_PLAIN(0x05, bgmode),
    reg_writer<0x06, kLoggedRecorded, e_mosaic>,
    PPU_PLAIN_AT(0x07, bgsc, 0),
    PPU_PLAIN_AT(0x08, bgsc, 1),
    PPU_PLAIN_AT(0x09, bgsc, 2),
    PPU_PLAIN_AT(0x0A, bgsc, 3),
    PPU_PLAIN(0x0B, bg12nba),
    PPU_PLAIN(0x0C, bg34nba),
    reg_writer<0x0D, kLoggedRecorded, e_m7hofs>,
    reg_writer<0x0E, kLoggedRecorded, e_m7vofs>,
    reg_writer<0x0F, kLoggedRecorded, e_hofs<1>>,
    reg_writer<0x10, kLoggedRecorded, e_vofs<1>>,
    reg_writer<0x11, kLoggedRecorded, e_hofs<2>>,
    reg_writer<0x12, kLoggedRecorded, e_vofs<2>>,
    reg_writer<0x13, kLoggedRecorded, e_hofs<3>>,
    reg_writer<0x14, kLoggedRecorded, e_vofs<3>>,
    reg_writer<0x15, kLogged, e_vmain>,
    reg_writer<0x16, kLogged, e_vmaddl>,
    reg_writer<0x17, kLogged, e_vmaddh>,
    reg_writer<0x18, kNotLogged, e_vmdatal>,
    reg_writer<0x19, kNotLogged, e_vmdatah>,
    PPU_PLAIN(0x1A, m7sel),
    reg_writer<0x1B, kLoggedRecorded, e_m7matrix<0>>,
    reg_writer<0x1C, kLoggedRecorded, e_m7matrix<1>>,
    reg_writer<0x1D, kLoggedRecorded, e_m7matrix<2>>,
    reg_writer<0x1E, kLoggedRecorded, e_m7matrix<3>>,
    reg_writer<0x1F, kLoggedRecorded, e_m7x>,
    reg_writer<0x20, kLoggedRecorded, e_m7y>,
    reg_writer<0x21, kLogged, e_cgadd>,
    reg_writer<0x22, kNotLogged, e_cgdata>,
    PPU_PLAIN(0x23, w12sel),
    PPU_PLAIN(0x24, w34sel),
    PPU_PLAIN(0x25, wobjsel),
    PPU_PLAIN_AT(0x26, wh, 0),
    PPU_PLAIN_AT(0x27, wh, 1),
    PPU_PLAIN_AT(0x28, wh, 2),
    PPU_PLAIN_AT(0x29, wh, 3),
    PPU_PLAIN(0x2A, wbglog),
    PPU_PLAIN(0x2B, wobjlog),
    PPU_PLAIN(0x2C, tm),
    PPU_PLAIN(0x2D, ts),
    PPU_PLAIN(0x2E, tmw),
    PPU_PLAIN(0x2F, tsw),
    PPU_PLAIN(0x30, cgwsel),
    PPU_PLAIN(0x31, cgadsub),
    reg_writer<0x32, kLoggedRecorded, e_coldata>,
    PPU_PLAIN(0x33, setini),
};
#undef PPU_PLAIN
#undef PPU_PLAIN_AT

bool s_write_fast = true;

// Everything the writers do not take: no PPU, the literal form, and
// $2134-$21FF (read-only or beyond the PPU, kept by neither log).
[[gnu::noinline]] void write_other(Ppu* ppu, uint8_t reg, uint8_t value) {
  if (ppu && !s_write_fast) write_literal(ppu, reg, value);
}

}  // namespace

void ppu_set_write_fast(bool on) { s_write_fast = on; }
bool ppu_write_fast_enabled() { return s_write_fast; }

void ppu_write(Ppu* ppu, uint8_t reg, uint8_t value) {
  if (!ppu || !s_write_fast || reg >= 0x34) [[unlikely]]
    return write_other(ppu, reg, value);
  kRegWriters[reg](ppu, value);
}

uint8_t ppu_read(Ppu* ppu, uint8_t reg) {
  if (!ppu) return 0;
  switch (reg) {
    case 0x34: case 0x35: case 0x36: {
      int32_t prod = (int32_t)ppu->regs.m7matrix[0] * (int8_t)(ppu->regs.m7matrix[1] >> 8);
      return (uint8_t)((uint32_t)prod >> (8 * (reg - 0x34)));
    }
    case 0x37:
      ppu->h_count = (uint16_t)(ppu_link_beam_cycle() / 4);
      ppu->v_count = (uint16_t)ppu_link_beam_line();
      ppu->h_count_second = 0;
      ppu->v_count_second = 0;
      ppu->counters_latched = 1;
      return 0;
    case 0x38: return oam_port_read(ppu);
    case 0x39: {
      uint8_t v = ppu->vram_read_buffer & 0xFF;
      if (!ppu->vram_incr_on_high) vram_prefetch_and_advance(ppu);
      return v;
    }
    case 0x3A: {
      uint8_t v = ppu->vram_read_buffer >> 8;
      if (ppu->vram_incr_on_high) vram_prefetch_and_advance(ppu);
      return v;
    }
    case 0x3B: {
      uint8_t v;
      if (!ppu->cgram_second_write) {
        v = ppu->cgram[ppu->cgram_pointer] & 0xFF;
      } else {
        v = (ppu->cgram[ppu->cgram_pointer] >> 8) & 0x7F;
        ppu->cgram_pointer++;
      }
      ppu->cgram_second_write ^= 1;
      return v;
    }
    case 0x3C: {
      uint8_t v = ppu->h_count_second ? (ppu->h_count >> 8) & 1 : ppu->h_count & 0xFF;
      ppu->h_count_second ^= 1;
      return v;
    }
    case 0x3D: {
      uint8_t v = ppu->v_count_second ? (ppu->v_count >> 8) & 1 : ppu->v_count & 0xFF;
      ppu->v_count_second ^= 1;
      return v;
    }
    case 0x3E: return (uint8_t)(ppu->time_over << 7 | ppu->range_over << 6 | 1);
    case 0x3F: {
      uint8_t v = (uint8_t)((ppu->even_frame & 1) << 7 | (ppu->counters_latched & 1) << 6 | 3);
      ppu->counters_latched = 0;
      ppu->h_count_second = 0;
      ppu->v_count_second = 0;
      return v;
    }
    default: return 0;
  }
}
