// World-tile shadow maps, fed by tilemap writes and the frame capture, and
// the margin lookup of the background renderers.
#include "snes/video/ws_shadow.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "snes/video/ppu.h"
#include "snes/video/ppu_internal.h"

namespace {

enum { kCells = kWsShadowCols * kWsShadowRows };

struct PeriodEntry { uint8_t valid, start, period; };

struct WsLayer {
  uint8_t requested, active, wide, periodic, world_set;
  int32_t dir;
  uint8_t shift;  // 0: not yet recorded
  int32_t world_x, world_y, scroll_x, scroll_y;
  uint16_t map_base;
  uint16_t* map;
  uint8_t* valid;
  uint8_t* prefilled;
  uint8_t* stamp;
  uint32_t blank;  // tile + 1, 0 = none
  uint8_t retain;
  uint32_t capture_cols;
  uint32_t west_keep, east_keep;
  uint32_t respect_age;
  uint8_t reject_east;
  PeriodEntry period[32];
  uint64_t stats[kWsStatCount];
  // Frame step working state.
  int32_t last_dy;      // vertical alignment of the last capture (tile rows)
  int32_t last_wy;      // world Y (tile rows) of the last capture
};

WsLayer s_layers[2];

}  // namespace

static WsLayer* layer_of(int layer) { return layer == 0 || layer == 1 ? &s_layers[layer] : nullptr; }

static inline bool bit_get(const uint8_t* b, uint32_t i) { return (b[i >> 3] >> (i & 7)) & 1; }
static inline void bit_set(uint8_t* b, uint32_t i, bool v) {
  if (v) b[i >> 3] |= (uint8_t)(1 << (i & 7));
  else b[i >> 3] &= (uint8_t)~(1 << (i & 7));
}
static inline bool cell_ok(int c, int r) { return c >= 0 && c < kWsShadowCols && r >= 0 && r < kWsShadowRows; }
static inline uint32_t cell(int c, int r) { return (uint32_t)c + (uint32_t)r * kWsShadowCols; }
static inline uint8_t frame_low() { return (uint8_t)ppu_link_frame_counter(); }

static void release(WsLayer& l) {
  std::free(l.map);
  std::free(l.valid);
  std::free(l.prefilled);
  std::free(l.stamp);
  l = WsLayer{};
}

static void clear_contents(WsLayer& l) {
  if (l.map) std::memset(l.map, 0, sizeof(uint16_t) * kCells);
  if (l.valid) std::memset(l.valid, 0, kCells / 8);
  if (l.prefilled) std::memset(l.prefilled, 0, kCells / 8);
  if (l.stamp) std::memset(l.stamp, 0, kCells);
}

void WsShadowSetWorld(int layer, int32_t world_x, int32_t world_y) {
  WsLayer* l = layer_of(layer);
  if (!l) return;
  if (!l->map) {
    l->map = static_cast<uint16_t*>(std::calloc(kCells, sizeof(uint16_t)));
    l->valid = static_cast<uint8_t*>(std::calloc(kCells / 8, 1));
    l->prefilled = static_cast<uint8_t*>(std::calloc(kCells / 8, 1));
    l->stamp = static_cast<uint8_t*>(std::calloc(kCells, 1));
    if (!l->map || !l->valid || !l->prefilled || !l->stamp) {
      release(*l);
      return;
    }
  }
  l->requested = 1;
  l->world_set = 1;
  if (world_x != l->world_x) l->dir = world_x > l->world_x ? 1 : -1;
  l->world_x = l->scroll_x = world_x;
  l->world_y = l->scroll_y = world_y;
}

void WsShadowSetPeriodicFold(int layer) {
  if (WsLayer* l = layer_of(layer)) l->requested = l->periodic = 1;
}
void WsShadowSetScroll(int layer, int32_t x, int32_t y) {
  if (WsLayer* l = layer_of(layer)) {
    l->scroll_x = x;
    l->scroll_y = y;
  }
}
void WsShadowSetBlankTile(int layer, uint32_t tile) {
  if (WsLayer* l = layer_of(layer)) l->blank = tile < 65536 ? tile + 1 : 0;
}
void WsShadowSetRetainHistory(int layer, int flag) {
  if (WsLayer* l = layer_of(layer)) l->retain = flag ? 1 : 0;
}
void WsShadowSetRejectEastEcho(int layer, int flag) {
  if (WsLayer* l = layer_of(layer)) l->reject_east = flag ? 1 : 0;
}
void WsShadowSetCaptureCols(int layer, uint32_t n) {
  if (WsLayer* l = layer_of(layer)) l->capture_cols = n;
}
static uint32_t clamp_u(int v, int hi) { return v < 0 ? 0u : v > hi ? (uint32_t)hi : (uint32_t)v; }
void WsShadowSetWestKeep(int layer, int n) {
  if (WsLayer* l = layer_of(layer)) l->west_keep = clamp_u(n, 32);
}
void WsShadowSetEastKeep(int layer, int n) {
  if (WsLayer* l = layer_of(layer)) l->east_keep = clamp_u(n, 32);
}
void WsShadowSetRespectGameWrites(int layer, int frames) {
  if (WsLayer* l = layer_of(layer)) l->respect_age = clamp_u(frames, 250);
}

void WsShadowReset() {
  for (WsLayer& l : s_layers) {
    clear_contents(l);
    WsLayer keep{};
    keep.map = l.map;
    keep.valid = l.valid;
    keep.prefilled = l.prefilled;
    keep.stamp = l.stamp;
    l = keep;
  }
}

void WsShadowOnVramWrite(uint16_t word_addr, uint16_t word) {
  for (WsLayer& l : s_layers) {
    if (!l.active || !l.map) continue;
    uint16_t d = (uint16_t)(word_addr - l.map_base);
    if (d >= (l.wide ? 2048 : 1024)) continue;
    int col = d & 31, half = (d >> 10) & 1;
    int row = (d >> 5) & 31;
    int shift = l.shift ? l.shift : 3;
    int p = l.world_x >> (shift + 5);
    int wc;
    if (!l.wide || (p & 1) == half) wc = p * 32 + col;
    else wc = (l.dir > 0 ? p + 1 : p - 1) * 32 + col;
    int base_row = l.world_y >> shift;
    int wr = base_row + ((row - base_row) & 31);
    if (!cell_ok(wc, wr)) continue;
    uint32_t i = cell(wc, wr);
    l.map[i] = word;
    bit_set(l.valid, i, true);
    bit_set(l.prefilled, i, false);
    if (l.respect_age) l.stamp[i] = frame_low();
  }
}

static bool may_hint(const WsLayer* l) { return l && l->map && (l->active || l->requested); }

void WsShadowPrefillTile(int layer, int column, int row, uint16_t entry) {
  WsLayer* l = layer_of(layer);
  if (!may_hint(l) || l->retain) return;
  if (!cell_ok(column, row)) {
    l->stats[kWsStatNewPrefill]++;
    return;
  }
  uint32_t i = cell(column, row);
  if (!bit_get(l->valid, i)) {
    l->map[i] = entry;
    bit_set(l->valid, i, true);
    bit_set(l->prefilled, i, true);
    l->stats[kWsStatNewPrefill]++;
  } else if (bit_get(l->prefilled, i) && l->map[i] != entry) {
    l->map[i] = entry;
    l->stats[kWsStatPrefillOverwrite]++;
  }
}

void WsShadowForceTile(int layer, int column, int row, uint16_t entry) {
  WsLayer* l = layer_of(layer);
  if (!may_hint(l) || l->retain || !cell_ok(column, row)) return;
  uint32_t i = cell(column, row);
  if (l->respect_age && l->stamp[i] && (uint8_t)(frame_low() - l->stamp[i]) <= l->respect_age) return;
  l->map[i] = entry;
  bit_set(l->valid, i, true);
  bit_set(l->prefilled, i, false);
}

static void west_viewport(int layer, int column, int row, uint16_t entry, bool only_empty) {
  WsLayer* l = layer_of(layer);
  if (!l || !l->map || !l->retain || !cell_ok(column, row)) return;
  int shift = l->shift ? l->shift : 3;
  if (column >= (l->world_x >> shift) || row >= (shift == 4 ? 16 : 29)) return;
  uint32_t i = cell(column, row);
  if (only_empty && bit_get(l->valid, i)) return;
  l->map[i] = entry;
  bit_set(l->valid, i, true);
  bit_set(l->prefilled, i, false);
}
void WsShadowForceWestViewportTile(int layer, int column, int row, uint16_t entry) {
  west_viewport(layer, column, row, entry, false);
}
void WsShadowPrefillWestViewportTile(int layer, int column, int row, uint16_t entry) {
  west_viewport(layer, column, row, entry, true);
}

void WsShadowInvalidateTile(int layer, int column, int row) {
  WsLayer* l = layer_of(layer);
  if (l && l->map && cell_ok(column, row)) bit_set(l->valid, cell(column, row), false);
}

int WsShadowLookupWorldTile(int layer, int column, int row, uint16_t* entry) {
  WsLayer* l = layer_of(layer);
  if (!l || !l->map || !cell_ok(column, row) || !bit_get(l->valid, cell(column, row))) return 0;
  if (entry) *entry = l->map[cell(column, row)];
  return 1;
}

int WsShadowDebugCell(int layer, int column, int row, uint16_t* entry) {
  WsLayer* l = layer_of(layer);
  if (!l || !l->map || !cell_ok(column, row)) return 0;
  uint32_t i = cell(column, row);
  if (!bit_get(l->valid, i)) return 0;
  if (entry) *entry = l->map[i];
  return 1 + (bit_get(l->prefilled, i) ? 1 : 0);
}

void WsShadowGetMarginStats(int layer, uint64_t out[kWsStatCount]) {
  if (!out) return;
  WsLayer* l = layer_of(layer);
  for (int i = 0; i < kWsStatCount; i++) out[i] = l ? l->stats[i] : 0;
}

int WsShadowLayerActive(int layer) {
  WsLayer* l = layer_of(layer);
  if (!l || !l->active) return 0;
  if (l->periodic) return 1;
  return l->map != nullptr;
}

int32_t WsShadowWorldX(int layer) { WsLayer* l = layer_of(layer); return l ? l->world_x : 0; }
int32_t WsShadowWorldY(int layer) { WsLayer* l = layer_of(layer); return l ? l->world_y : 0; }
int32_t WsShadowScrollX(int layer) { WsLayer* l = layer_of(layer); return l ? l->scroll_x : 0; }
int32_t WsShadowScrollY(int layer) { WsLayer* l = layer_of(layer); return l ? l->scroll_y : 0; }
int32_t WsShadowPresentWorldY(int layer) {
  WsLayer* l = layer_of(layer);
  return l ? (l->retain ? l->scroll_y : l->world_y) : 0;
}

// Live tilemap entry of tile column c (0-63) in tilemap row r.
static uint16_t live_entry(const Ppu* ppu, const WsLayer& l, int c, int r) {
  if (!ppu) return 0;
  c &= l.wide ? 63 : 31;
  uint32_t a = l.map_base + (uint32_t)((c >> 5) * 1024 + (r & 31) * 32 + (c & 31));
  return ppu->vram[a & 0x7FFF];
}

// Smallest period (4, 8 or 16 tiles) that repeats the whole 32-tile row.
static int find_period(WsLayer& l, int row, int start) {
  PeriodEntry& pe = l.period[row & 31];
  if (pe.valid && pe.start == start) return pe.period;
  int found = 0;
  static const int kPeriods[3] = {4, 8, 16};
  for (int p : kPeriods) {
    bool fits = true;
    for (int k = 0; k < 32 && fits; k++)
      fits = live_entry(g_ppu, l, (start + k) & 63, row) == live_entry(g_ppu, l, (start + k + p) & 63, row);
    if (fits) {
      found = p;
      break;
    }
  }
  pe = PeriodEntry{1, (uint8_t)start, (uint8_t)found};
  return found;
}

uint16_t WsShadowTile(int layer, int x, int y, int hscroll, uint16_t map_word_addr, uint16_t fallback) {
  WsLayer* l = layer_of(layer);
  if (!l || !WsShadowLayerActive(layer)) return fallback;
  int shift = l->shift;
  bool margin;
  if (!shift) {
    shift = 3;
    margin = x >= 249;
  } else {
    margin = x < 0 || x + (1 << shift) > 256;
  }
  if (!margin) return fallback;
  const bool left = x < 0;
  if (l->map) {
    int col = (x + l->world_x) >> shift;
    int yoff = l->retain ? (l->scroll_y & ((1 << shift) - 1)) : l->world_y;
    int row = (((y - l->scroll_y) & 1023) + yoff) >> shift;
    if (cell_ok(col, row) && bit_get(l->valid, cell(col, row))) {
      l->stats[left ? kWsStatHitLeft : kWsStatHitRight]++;
      return l->map[cell(col, row)];
    }
  }
  l->stats[left ? kWsStatMissLeft : kWsStatMissRight]++;
  if (l->periodic) {
    int trow = ((uint16_t)(map_word_addr - l->map_base) >> 5) & 31;
    int start = (hscroll >> shift) & 63;
    int period = find_period(*l, trow, start);
    if (period) {
      int column = (x + hscroll) >> shift;
      int dist = column - start;
      if (dist >= 32) {
        l->stats[left ? kWsStatPeriodicLeft : kWsStatPeriodicRight]++;
        return live_entry(g_ppu, *l, (start + dist % period) & 63, trow);
      }
      l->stats[left ? kWsStatFallbackLeft : kWsStatFallbackRight]++;
      return fallback;
    }
  }
  if (l->blank) {
    l->stats[left ? kWsStatBlankLeft : kWsStatBlankRight]++;
    return (uint16_t)(l->blank - 1);
  }
  l->stats[left ? kWsStatFallbackLeft : kWsStatFallbackRight]++;
  return fallback;
}

void WsShadowExtendEdges() {}
void WsShadowExtendSolidEdges() {}
void WsShadowContinueSeam() {}

static bool empty_entry(uint16_t e) { return e == 0 || e == 0x200 || e == 0xDAE; }

namespace {
struct Capture {
  const Ppu* ppu;
  const WsLayer* l;
  int rows, cols, sx, sy, wx, wy;
  uint16_t live(int c, int r) const { return live_entry(ppu, *l, (sx + c) & 63, (sy + r) & 31); }
};
}  // namespace

// Score of a vertical shift dy (tile rows) of the live window against the
// stored world rows: 2 per matching non-empty pair, 1 per differing pair;
// no score (INT32_MIN) with fewer than 16 cells holding anything.
static int ScoreLiveViewportDy(const Capture& k, int dy, int* mass) {
  int counted = 0, score = 0;
  for (int r = 0; r < k.rows; r++)
    for (int c = 0; c < k.cols; c++) {
      int wc = k.wx + c, wr = k.wy + r + dy;
      if (!cell_ok(wc, wr)) continue;
      uint32_t i = cell(wc, wr);
      uint16_t live = k.live(c, r);
      bool ln = !empty_entry(live);
      bool sn = bit_get(k.l->valid, i) && !empty_entry(k.l->map[i]);
      if (ln || sn) counted++;
      if (ln && sn) score += k.l->map[i] == live ? 2 : 1;
    }
  if (mass) *mass = counted;
  return counted < 16 ? INT32_MIN : score;
}

// Row offset (0-11) that best lines the live columns west of the viewport
// up with what the map already holds there.
static int align_west(const Capture& k, int keep, int* best_score) {
  int best = 0, best_s = INT32_MIN;
  for (int o = 0; o < 12; o++) {
    int sc = 0;
    for (int kk = 1; kk <= keep; kk++)
      for (int r = 0; r < k.rows; r++) {
        int wc = k.wx - kk, wr = k.wy + r + o;
        if (!cell_ok(wc, wr)) continue;
        uint32_t i = cell(wc, wr);
        if (!bit_get(k.l->valid, i) || empty_entry(k.l->map[i])) continue;
        sc += empty_entry(k.live(-kk, r)) ? -1 : 2;
      }
    if (sc > best_s) {
      best_s = sc;
      best = o;
    }
  }
  *best_score = best_s;
  return best;
}

static bool ylog_on() {
  static int on = -1;
  if (on < 0) {
    const char* v = std::getenv("RERIRERIRU_WS_YLOG");
    on = (v && v[0] == '1') ? 1 : 0;
  }
  return on == 1;
}

static void store_cell(WsLayer& l, int c, int r, uint16_t e) {
  if (empty_entry(e) || !cell_ok(c, r)) return;
  uint32_t i = cell(c, r);
  l.map[i] = e;
  bit_set(l.valid, i, true);
  bit_set(l.prefilled, i, false);
}

void WsShadowFrame(Ppu* ppu) {
  if (!ppu) return;
  static int ylog_lines = 0;
  for (int li = 0; li < 2; li++) {
    WsLayer& l = s_layers[li];
    l.active = l.requested;
    l.requested = 0;
    if (!l.active) continue;
    uint8_t sc = ppu->regs.bgsc[li];
    l.wide = sc & 1;
    l.shift = ((ppu->regs.bgmode >> (4 + li)) & 1) ? 4 : 3;
    uint16_t base = (uint16_t)((sc & 0xFC) << 8);
    if (l.retain && base != l.map_base) {
      if (l.valid) std::memset(l.valid, 0, kCells / 8);
      if (l.prefilled) std::memset(l.prefilled, 0, kCells / 8);
      if (l.stamp) std::memset(l.stamp, 0, kCells);
    }
    l.map_base = base;
    std::memset(l.period, 0, sizeof l.period);
    if (!l.map) continue;
    Capture k{ppu, &l, l.shift == 4 ? 16 : 29, l.shift == 4 ? 20 : 33, l.scroll_x >> l.shift,
              l.scroll_y >> l.shift, l.world_x >> l.shift, l.world_y >> l.shift};
    if (l.periodic) k.cols = l.wide ? 64 : 32;
    if (l.capture_cols && (int)l.capture_cols < k.cols) k.cols = (int)l.capture_cols;

    int dy = 0, mass = 0, best = INT32_MIN, west_off = 0, west_score = 0;
    const int keep = l.west_keep ? (int)l.west_keep : 12;
    if (l.retain) {
      static const int kOrder[9] = {0, -1, 1, -2, 2, -3, 3, -4, 4};
      for (int cand : kOrder) {
        int m = 0;
        int sc2 = ScoreLiveViewportDy(k, cand, &m);
        if (sc2 > best) {
          best = sc2;
          dy = cand;
          mass = m;
        }
      }
      west_off = align_west(k, keep, &west_score);
      if (west_score > 0)
        for (int kk = 1; kk <= keep; kk++)
          for (int r = 0; r < k.rows; r++) store_cell(l, k.wx - kk, k.wy + r + west_off, k.live(-kk, r));
    }
    for (int r = 0; r < k.rows; r++)
      for (int c = 0; c < k.cols; c++) {
        // The east echo: the column beyond the viewport repeats the first
        // one in a 32-wide tilemap; leave it to the game's own writes.
        if (l.reject_east && !l.wide && c >= 32) continue;
        store_cell(l, k.wx + c, k.wy + r + dy, k.live(c, r));
      }
    if (l.retain && ylog_on() && ylog_lines < 200) {
      ylog_lines++;
      std::fprintf(stderr,
                   "[ws_ylog] est=%d mass=%d reveal=%d deck_d=%d world_dty=%d apply=%d ldeck=%d best=%d id=%d "
                   "wy=%u sy=%u wrap=%d\n",
                   dy, mass, 0, west_off, k.wy - l.last_wy, dy != 0 ? 1 : 0, keep, best == INT32_MIN ? -1 : best, li,
                   (unsigned)l.world_y, (unsigned)l.scroll_y, k.sy + k.rows > 32 ? 1 : 0);
    }
    l.last_dy = dy;
    l.last_wy = k.wy;
  }
}
