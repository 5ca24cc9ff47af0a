// Raster recorder (per-field register-write logs replayed line by line
// while a frame is drawn).
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"

namespace {


using RasterField = PpuRasterField;

struct RasterRecorder {
  bool armed, completed, rendering;
  int rec;          // field being recorded
  int replay;       // field being replayed, -1 none
  int32_t pos;      // replay position
  uint8_t oam_saved[4];
  bool hdmaen_pending;
  uint8_t hdmaen_value;
  RasterField field[2];
};

RasterRecorder s_rr = {false, false, false, 0, -1, 0, {}, false, 0, {}};

}  // namespace

static int stamp_of(int line) { return line >= 225 ? line - 225 : line + 37; }

static bool is_port_reg(uint16_t addr) {
  switch (addr) {
    case 0x2104: case 0x2115: case 0x2116: case 0x2117:
    case 0x2118: case 0x2119: case 0x2121: case 0x2122:
      return true;
    default:
      return false;
  }
}

static void take_snapshot(RasterField& f, const Ppu* ppu) {
  f.regs = ppu->regs;
  f.scroll_prev = ppu->scroll_prev;
  f.scroll_prev2 = ppu->scroll_prev2;
  f.m7_prev = ppu->m7_prev;
  f.last_hdmaen = ppu_link_last_hdmaen();
  f.count = 0;
  f.dropped = 0;
  f.overflowed = 0;
}

static void replay_entry(Ppu* ppu, const PpuRasterEntry& e) {
  uint8_t saved = g_ppu_wlog_src;
  g_ppu_wlog_src = 3;
  ppu_write(ppu, (uint8_t)(e.addr & 0xFF), e.value);
  g_ppu_wlog_src = saved;
}

// Registers whose write reads or sets a latch shared with other writes
// (scroll, mode 7, OAM address); every other recorded write only sets its
// register.
static bool is_latch_reg(uint16_t addr) {
  return addr == 0x2102 || addr == 0x2103 || (addr >= 0x210D && addr <= 0x2114) || (addr >= 0x211B && addr <= 0x2120);
}

// A field log past its 4,096 entries keeps a line's outcome exact by merging: the renderer only
// sees the registers between lines, so within one line only the effect of
// the writes matters, not their number.
// - A write that continues a run repeating with period 1, 2 or 4 (what a
//   general DMA into PPU registers produces) drops the oldest entry of the
//   run's last two periods: that entry and everything that read the latches
//   it set are overwritten later in the run, so the line ends the same.
// - A plain register takes the new value in its latest entry of the line.
static bool fold_into(RasterField& f, const PpuRasterEntry& e) {
  PpuRasterEntry* t = f.entries;
  const int32_t n = f.count;
  for (int32_t p = 1; p <= 4; p *= 2) {
    if (n < 2 * p) break;
    bool run = t[n - p].addr == e.addr;
    for (int32_t i = n - 2 * p; run && i < n; i++) run = t[i].stamp == e.stamp && (i + p >= n || t[i].addr == t[i + p].addr);
    if (!run) continue;
    std::memmove(&t[n - 2 * p], &t[n - 2 * p + 1], sizeof(PpuRasterEntry) * (size_t)(2 * p - 1));
    t[n - 1] = e;
    return true;
  }
  if (is_latch_reg(e.addr)) return false;
  for (int32_t i = n - 1; i >= 0 && i >= n - 64 && t[i].stamp == e.stamp; i--) {
    if (t[i].addr != e.addr) continue;
    t[i].value = e.value;
    return true;
  }
  return false;
}

void ppu_rasterBegin(Ppu* ppu) {
  s_rr.rendering = false;
  if (s_rr.armed || !ppu) return;
  s_rr.armed = true;
  s_rr.rec = 0;
  s_rr.completed = false;
  take_snapshot(s_rr.field[0], ppu);
}

void ppu_rasterReset() {
  s_rr.armed = false;
  s_rr.completed = false;
  s_rr.rendering = false;
  s_rr.replay = -1;
  s_rr.pos = 0;
  s_rr.hdmaen_pending = false;
  s_rr.hdmaen_value = 0;
}

void ppu_rasterRecord(uint16_t addr, int line, uint8_t value) {
  if (!s_rr.armed || s_rr.rendering) return;
  if (addr != 0x420C && (addr < 0x2100 || addr > 0x2133 || is_port_reg(addr))) return;
  if (g_ppu_wlog_src == 3) return;
  RasterField& f = s_rr.field[s_rr.rec];
  PpuRasterEntry e{(uint16_t)stamp_of(line), addr, value};
  if (f.count >= kPpuRasterFieldCap) {
    f.overflowed++;
    if (fold_into(f, e)) return;
    if (f.count >= kPpuRasterFieldCap + kPpuRasterFieldReserve) {
      f.dropped++;
      return;
    }
  }
  f.entries[f.count++] = e;
}

void ppu_rasterRecordWrite(uint16_t addr, uint8_t value) {
  if (!s_rr.armed || s_rr.rendering || g_ppu_wlog_src == 3) return;
  ppu_rasterRecord(addr, ppu_link_beam_line(), value);
}

void ppu_rasterFieldBoundary() {
  Ppu* ppu = g_ppu;
  if (!ppu || !s_rr.armed) return;
  s_rr.rendering = false;
  s_rr.completed = true;
  s_rr.rec ^= 1;
  take_snapshot(s_rr.field[s_rr.rec], ppu);
}

void ppu_rasterRenderBegin(Ppu* ppu) {
  if (!s_rr.armed || !ppu) return;
  s_rr.replay = s_rr.completed ? s_rr.rec ^ 1 : s_rr.rec;
  s_rr.pos = 0;
  const RasterField& f = s_rr.field[s_rr.replay];
  ppu->regs = f.regs;
  s_rr.oam_saved[0] = ppu->oam_adr;
  s_rr.oam_saved[1] = ppu->oam_second_table;
  s_rr.oam_saved[2] = ppu->oam_second_write;
  s_rr.oam_saved[3] = ppu->oam_buffer;
  ppu->scroll_prev = f.scroll_prev;
  ppu->scroll_prev2 = f.scroll_prev2;
  ppu->m7_prev = f.m7_prev;
  s_rr.hdmaen_pending = false;
  s_rr.rendering = true;
}

void ppu_rasterApplyLine(Ppu* ppu, int line) {
  if (!s_rr.armed || s_rr.replay < 0 || line < 0 || !ppu) return;
  const RasterField& f = s_rr.field[s_rr.replay];
  int stamp = stamp_of(line);
  while (s_rr.pos < f.count && f.entries[s_rr.pos].stamp <= stamp) {
    const PpuRasterEntry& e = f.entries[s_rr.pos];
    if (e.addr == 0x420C) {
      s_rr.hdmaen_value = e.value;
      s_rr.hdmaen_pending = true;
    } else {
      replay_entry(ppu, e);
    }
    s_rr.pos++;
  }
}

int ppu_rasterTakeHdmaen(uint8_t* value) {
  if (!s_rr.hdmaen_pending) return 0;
  if (value) *value = s_rr.hdmaen_value;
  s_rr.hdmaen_pending = false;
  return 1;
}

void ppu_rasterRenderEnd(Ppu* ppu) {
  if (!s_rr.armed || !s_rr.rendering || !ppu) return;
  if (s_rr.replay >= 0) {
    const RasterField& f = s_rr.field[s_rr.replay];
    for (; s_rr.pos < f.count; s_rr.pos++)
      if (f.entries[s_rr.pos].addr != 0x420C) replay_entry(ppu, f.entries[s_rr.pos]);
  }
  s_rr.rendering = false;
  if (s_rr.completed) {
    // The register file now holds the recording field's snapshot; its
    // entries bring it forward to the live state.
    const RasterField& f = s_rr.field[s_rr.rec];
    for (int32_t i = 0; i < f.count; i++)
      if (f.entries[i].addr != 0x420C) replay_entry(ppu, f.entries[i]);
  }
  ppu->oam_adr = s_rr.oam_saved[0];
  ppu->oam_second_table = s_rr.oam_saved[1] ? 1 : 0;
  ppu->oam_second_write = s_rr.oam_saved[2] ? 1 : 0;
  ppu->oam_buffer = s_rr.oam_saved[3];
}

PpuRasterFieldInfo ppu_rasterFieldInfo(int recording) {
  const RasterField& f = s_rr.field[recording ? s_rr.rec : s_rr.rec ^ 1];
  return PpuRasterFieldInfo{f.count, f.dropped, f.entries, f.overflowed};
}

// ---- Field dump ----

namespace {
struct Out {
  char* buf;
  size_t size;
  size_t n;  // characters placed (never past size - 1)
};
}  // namespace

static void out_put(Out& o, const char* fmt, ...) __attribute__((format(printf, 2, 3)));
static void out_put(Out& o, const char* fmt, ...) {
  if (!o.buf || o.n + 1 >= o.size) return;
  va_list ap;
  va_start(ap, fmt);
  int k = std::vsnprintf(o.buf + o.n, o.size - o.n, fmt, ap);
  va_end(ap);
  if (k < 0) return;
  size_t room = o.size - o.n - 1;
  o.n += (size_t)k < room ? (size_t)k : room;
}

size_t raster_dump_field(char* buf, size_t size, const char* name, const PpuRasterField* field) {
  if (!field) return 0;
  const PpuRasterField& f = *field;
  Out o{buf, size, 0};
  out_put(o,
          "\"%s\":{\"count\":%d,\"dropped\":%u,\"base\":{\"inidisp\":\"0x%02X\",\"tm\":\"0x%02X\","
          "\"tmw\":\"0x%02X\",\"cgadsub\":\"0x%02X\",\"bg1h\":%u,\"bg1v\":%u},\"entries\":[",
          name, f.count, f.dropped, f.regs.inidisp, f.regs.tm, f.regs.tmw, f.regs.cgadsub, f.regs.hofs[0],
          f.regs.vofs[0]);
  for (int32_t i = 0; i < f.count && size > 64 && o.n < size - 64; i++) {
    const PpuRasterEntry& e = f.entries[i];
    unsigned l = e.stamp < 37 ? e.stamp + 225u : e.stamp - 37u;
    out_put(o, "%s{\"l\":%u,\"r\":\"0x%04X\",\"v\":\"0x%02X\"}", i ? "," : "", l, e.addr, e.value);
  }
  out_put(o, "]}");
  return o.n;
}

size_t ppu_rasterDebugDump(char* buf, size_t size) {
  Out o{buf, size, 0};
  out_put(o, "{\"armed\":%d,\"have_completed\":%d,", s_rr.armed ? 1 : 0, s_rr.completed ? 1 : 0);
  if (size < o.n || size - o.n < 264) return o.n;
  size_t rem = size - o.n;
  o.n += raster_dump_field(buf + o.n, rem / 2 - 4, "completed", &s_rr.field[s_rr.rec ^ 1]);
  out_put(o, ",");
  o.n += raster_dump_field(buf + o.n, size - o.n - 2, "recording", &s_rr.field[s_rr.rec]);
  out_put(o, "}");
  return o.n;
}
