// The emulated picture processing unit: register file, video memories and
// their ports, the raster recorder that replays a frame's register writes
// line by line, and the line renderers that turn one scan line into 32-bit
// pixels of the host's frame surface. Emulation thread only; no locks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

struct StateStream;
struct Ppu;

// Line buffers cover screen X from -272 to 527; entry 272 is column 0.
// The save-state block is 66,664 bytes ("PPU0", length, registers, memories).
enum {
  kPpuLineWidth = 800,
  kPpuLineOrigin = 272,
  kPpuMaxExtra = 272,
  kPpuSaveBlockSize = 66664,
};

// Render flags passed with the frame binding.
constexpr uint32_t kPpuRenderFast = 1u << 0;      // span renderer; clear: per-pixel reference renderer
constexpr uint32_t kPpuRenderNoLimits = 1u << 3;  // lift the 32-sprite / 34-tile line limits

// The 64-byte register file: the block save states carry and the snapshot
// the raster recorder keeps. Layout is fixed (little-endian host).
struct PpuRegs {
  uint8_t inidisp;      // $2100
  uint8_t obsel;        // $2101
  uint8_t oamaddl;      // $2102
  uint8_t oamaddh;      // $2103
  uint8_t bgmode;       // $2105
  uint8_t mosaic;       // $2106
  uint8_t bgsc[4];      // $2107-$210A
  uint8_t bg12nba;      // $210B
  uint8_t bg34nba;      // $210C
  uint8_t m7sel;        // $211A
  uint8_t setini;       // $2133
  uint16_t hofs[4];     // BG1-BG4 horizontal offset (10 bits)
  uint16_t vofs[4];     // BG1-BG4 vertical offset (10 bits)
  int16_t m7matrix[4];  // M7A-M7D
  uint16_t m7x;         // 13 bits
  uint16_t m7y;         // 13 bits
  uint16_t m7hofs;      // 13 bits
  uint16_t m7vofs;      // 13 bits
  uint16_t fixed_color; // BGR555
  uint8_t w12sel;       // $2123
  uint8_t w34sel;       // $2124
  uint8_t wobjsel;      // $2125
  uint8_t reserved;     // always 0
  uint8_t wh[4];        // $2126-$2129
  uint8_t wbglog;       // $212A
  uint8_t wobjlog;      // $212B
  uint8_t tm;           // $212C
  uint8_t ts;           // $212D
  uint8_t tmw;          // $212E
  uint8_t tsw;          // $212F
  uint8_t cgadsub;      // $2131 (stored before CGWSEL; states depend on it)
  uint8_t cgwsel;       // $2130
};
static_assert(sizeof(PpuRegs) == 64, "register file is 64 bytes");

// Window span list: span i runs from edges[i] to edges[i + 1] (exclusive);
// mask bit i set = span i lies inside the combined window.
struct PpuWindows {
  int16_t edges[8];
  uint8_t nr;    // span count, 1-7
  uint8_t bits;  // inside mask
};

// An object the host composes into the OBJ line (widescreen extras).
struct PpuExtraObject {
  int32_t x;            // screen X of the left edge
  int32_t y;            // surface row of the top row (line - 1)
  uint16_t width;
  uint16_t height;
  uint16_t stride;      // in pixels
  uint8_t priority;     // 0-3
  uint8_t color_math;
  int8_t order;         // 0-127: the sprite number it competes as
  uint32_t key;         // non-zero
  const uint16_t* pixels;  // bit 15 opaque, bits 0-14 BGR555
};

typedef void (*PpuLineEnhancer)(Ppu* ppu, int line, int screen, void* user);

struct PpuAnchorBand { uint8_t first, end, left, right; };
struct PpuWorldMirrorBand { uint8_t first, end; uint16_t lo, hi; };
struct PpuElasticSegment { int16_t src_start, src_end, dst_start, dst_end; };
struct PpuElasticBand { uint8_t first, end, count; PpuElasticSegment seg[8]; };
struct PpuOverlayRect {
  int16_t left, right, top, bottom;
  uint8_t option;     // bit 0: cut the captured pixels out of the picture
  uint8_t oam_start;
  uint8_t oam_count;
};

struct Ppu {
  // 1. Register file.
  PpuRegs regs;

  // 2. Ports and latches.
  uint16_t vram_pointer;        // VMADD as written (not masked)
  uint8_t vram_incr_on_high;    // VMAIN bit 7
  uint8_t vram_remap_mode;      // VMAIN bits 2-3
  uint8_t vram_increment;       // 1, 32 or 128
  uint16_t vram_read_buffer;    // prefetched word for $2139/$213A
  uint8_t cgram_pointer;
  uint8_t cgram_second_write;   // byte phase
  uint8_t cgram_buffer;         // low-byte latch
  uint8_t oam_adr;              // OAM word address
  uint8_t oam_second_table;     // high-table select, 0 or 1
  uint8_t oam_second_write;     // byte phase
  uint8_t oam_buffer;           // low-byte latch
  uint8_t time_over;            // STAT77 bit 7
  uint8_t range_over;           // STAT77 bit 6
  uint8_t scroll_prev;          // background offset latch
  uint8_t scroll_prev2;         // background horizontal latch
  uint8_t mosaic_start_line;
  uint8_t m7_prev;              // mode 7 latch
  int32_t m7_start_x;           // reference renderer, per line
  int32_t m7_start_y;
  uint8_t even_frame;           // interlace field (STAT78 bit 7)
  uint8_t overscan;             // SETINI bit 2 latched at frame start
  uint8_t frame_interlace;      // SETINI bit 0 latched at V-blank
  uint16_t h_count;             // latched H counter (dots)
  uint16_t v_count;             // latched V counter (lines)
  uint8_t h_count_second;
  uint8_t v_count_second;
  uint8_t counters_latched;     // STAT78 bit 6
  int16_t last_drawn_line;      // new-frame detection of the line driver (-1: none)

  // 3. Widescreen settings.
  uint16_t extra_left;
  uint16_t extra_right;
  uint16_t extra;               // per side, at most 272
  uint8_t extra_inset;          // at most 16
  uint8_t hud_split;            // bits 0-6 HUD line count, bit 7 always visible
  uint8_t hud_left_x;
  uint8_t hud_right_x;
  uint8_t oam_shift_first;
  uint8_t oam_shift_count;
  uint8_t hud_oam_band;
  uint8_t oam_shift2_first;
  uint8_t oam_shift2_count;
  uint8_t bg3_widen;
  uint8_t ws_layer_mask;        // low 4 bits
  uint8_t mode2_capture;        // 0 off, 1 BG1, 2 BG2

  // 4. Mode 2 capture planes.
  uint8_t capture_index[224 * 256];
  uint8_t capture_palette[224 * 256];

  // 5. Widescreen layer bands and options (cleared by PpuSetExtraSpace).
  uint8_t ws_clamp_mask;
  uint8_t ws_mirror_mask;
  uint8_t ws_repeat_mask;
  uint8_t ws_clamp_band[4][2];
  uint8_t ws_repeat_band[4][2];
  uint8_t ws_stretch_band[4][2];
  uint8_t ws_margin_gap[4][2];
  uint8_t ws_viewport_inset[4][2];
  PpuAnchorBand ws_anchor[4][2];
  PpuWorldMirrorBand ws_world_mirror[4][2];
  PpuElasticBand ws_elastic[4][6];
  uint8_t ws_window_expand_width;  // 6 bits
  uint8_t ws_window_expand_mode;   // 2 bits

  // 6. OAM history (widescreen edge data).
  uint8_t oam_hist_check;
  uint8_t oam_left_hints_on;
  uint8_t oam_left_hints[16];
  uint8_t oam_right_hints_on;
  uint8_t oam_right_hints[16];
  int16_t oam_hist_line;        // snapshot line, -1 = none yet
  int16_t oam_hist_x[128];
  uint32_t oam_hist_key[128];
  uint8_t oam_hist_seen[16];
  uint8_t oam_hist_motion[128];
  uint8_t mosaic_cached_size;
  uint8_t brightness_cached;
  uint8_t line_has_sprites;
  // Sprite evaluation cache (Y and size per sprite), rebuilt every frame and
  // whenever OBSEL or OAM changed.
  uint8_t obj_cache_valid;
  uint8_t obj_cache_obsel;
  uint32_t obj_cache_oam_changes;
  uint8_t obj_cache_y[128];
  uint8_t obj_cache_size[128];
  // With them, what the sprite line takes from each sprite's other OAM bits:
  // x (-256 to 255), line pixel code and its tile rows' first word.
  int16_t obj_cache_x[128];
  uint16_t obj_cache_code[128];
  uint32_t obj_cache_row0[128];
  // Per screen row, the sprites whose rows cover it (bit s of the pair),
  // made from the cache above at the interlace shift it was built with.
  uint8_t obj_rows_valid;
  uint8_t obj_rows_hshift;
  uint64_t obj_rows[256][2];

  // 7. Render flags (from the host each frame).
  int32_t render_flags;

  // 8. Line buffers, indexed by screen X + 272.
  uint16_t main_line[kPpuLineWidth];
  uint16_t sub_line[kPpuLineWidth];
  uint16_t obj_line[kPpuLineWidth];

  // 9. Extra objects.
  const PpuExtraObject* extra_objs;
  uint64_t extra_obj_count;
  uint16_t extra_color_line[kPpuLineWidth];
  uint64_t extra_key_line[kPpuLineWidth];

  // 10. Overlay line buffers (the fifth is the OAM capture) and rectangles.
  uint16_t overlay_line[5][kPpuLineWidth];
  PpuOverlayRect overlay_rect[5];

  // 11. Host frame binding.
  int32_t render_pitch;         // bytes
  uint8_t* render_buffer;

  // 12. Mode 7 HD surface binding.
  uint8_t* m7hd_pixels;
  uint64_t m7hd_pitch;
  uint32_t m7hd_width;
  uint32_t m7hd_height;
  uint32_t m7hd_scale;

  // 13. Alternative VRAM view (renderers read tile data through it when set).
  const uint16_t* vram_view;

  // 14. Overlay surface bindings.
  uint32_t overlay_pitch[5];
  uint8_t* overlay_pixels[5];

  // 15. Colour tables.
  uint8_t brightness_lut[127];
  uint8_t mosaic_lut[256];
  // Full-colour output of every CGRAM entry, with the CGRAM words and
  // brightness entries it was made from (checked before each line).
  uint8_t out_color_valid;
  uint8_t out_color_lut[32];
  uint16_t out_color_cgram[256];
  uint32_t out_color[256];
  // Window spans without extra columns per layer (0-5, bit per layer in
  // win_cache_valid) for the window registers in win_cache_regs.
  uint8_t win_cache_valid;
  uint8_t win_cache_regs[10];
  PpuWindows win_cache[6];

  // 16. Line enhancer.
  PpuLineEnhancer line_enhancer;
  void* line_enhancer_user;

  // 17. Change counters (observers only).
  uint32_t vram_changes;
  uint32_t oam_changes;

  // 18-21. Video memories.
  uint16_t cgram[256];
  uint16_t oam[256];
  uint8_t high_oam[32];
  uint16_t vram[0x8000];
};

// PPU state the save-state block does not carry, for rollback snapshots.
struct PpuRollbackResidue {
  uint8_t bytes[920];
};

// The machine's PPU record (set by the machine's construction); register
// writes to this record feed the raster recorder.
extern Ppu* g_ppu;

// Machine-side facts the PPU reads. The modules that own them install them
// as defaults where they are part of the program (the machine its beam
// position and last HDMAEN, the frame step its frame counter); neutral
// values (0) otherwise. A link installed by ppu_set_machine_link overrides
// the defaults member by member (used where no machine exists, e.g. tests);
// null goes back to the defaults.
struct PpuMachineLink {
  int (*beam_line)();                  // current line (vPos)
  int (*beam_cycle)();                 // master cycle within the line (hPos)
  int32_t (*frame_counter)();          // snes_frame_counter
  uint8_t (*last_hdmaen)();            // last value written to $420C
};
void ppu_set_machine_link(const PpuMachineLink* link);
// Each non-null member replaces that default.
void ppu_set_machine_defaults(const PpuMachineLink* link);
// Called after each write through the VRAM data ports with the word address
// written; the mod runtime's text translation installs it (null: nothing).
void ppu_set_vram_write_notify(void (*notify)(uint32_t vram_word_address));

// ---- Record, registers and ports ----
Ppu* ppu_init();
void ppu_free(Ppu* ppu);
void ppu_reset(Ppu* ppu);
void ppu_saveload(Ppu* ppu, StateStream* s);
// The port and latch block of newer save states (VRAM/CGRAM/OAM addresses
// and latches, scroll and mode 7 latches, counters, field and STAT77 flags).
void ppu_saveload_ports(Ppu* ppu, StateStream* s);
uint32_t ppu_ports_block_size();
void ppu_write(Ppu* ppu, uint8_t reg, uint8_t value);
// Register writes through a slot per register (on by default); off, every
// write takes the literal switch, so that the two can be compared.
void ppu_set_write_fast(bool on);
bool ppu_write_fast_enabled();
// The line renderer's caches (sprite rows, CGRAM output colours; on by
// default); off, every line takes the literal loops, so that the two can be
// compared.
void ppu_set_line_fast(bool on);
bool ppu_line_fast_enabled();
uint8_t ppu_read(Ppu* ppu, uint8_t reg);
void ppu_checkOverscan(Ppu* ppu);
void ppu_handleVblank(Ppu* ppu);
void ppu_set_vram_write_log_hook(void (*hook)(uint32_t byte_addr, uint8_t value));
void PpuResetWidescreenOamHistory(Ppu* ppu);
void ppu_rb_residue_get(const Ppu* ppu, PpuRollbackResidue* out);
void ppu_rb_residue_set(Ppu* ppu, const PpuRollbackResidue* in);

// PPU write-source tag (0 CPU, 1 DMA, 2 HDMA, 3 raster replay); the DMA
// engine sets it around its transfers.
extern uint8_t g_ppu_wlog_src;

// ---- Raster recorder (process-wide) ----
void ppu_rasterBegin(Ppu* ppu);
void ppu_rasterReset();
void ppu_rasterRecord(uint16_t addr, int line, uint8_t value);
void ppu_rasterFieldBoundary();
void ppu_rasterRenderBegin(Ppu* ppu);
void ppu_rasterApplyLine(Ppu* ppu, int line);
int ppu_rasterTakeHdmaen(uint8_t* value);
void ppu_rasterRenderEnd(Ppu* ppu);
size_t ppu_rasterDebugDump(char* buf, size_t size);

// Read-only view of one field log, for diagnostics and tests.
struct PpuRasterEntry { uint16_t stamp; uint16_t addr; uint8_t value; };
// One field of the raster recorder: register snapshot at the field start,
// the three latches, the last HDMAEN, and the recorded writes.
// A field log records 4,096 writes; past that it merges writes (which keeps
// every line exact) and keeps what it cannot merge in a reserve.
enum { kPpuRasterFieldCap = 4096, kPpuRasterFieldReserve = 4096 };
struct PpuRasterField {
  PpuRegs regs;
  uint8_t scroll_prev, scroll_prev2, m7_prev;
  uint8_t last_hdmaen;
  int32_t count;
  uint32_t dropped;     // writes lost: log and reserve full, nothing to merge with
  uint32_t overflowed;  // writes that arrived after the log held 4,096
  PpuRasterEntry entries[kPpuRasterFieldCap + kPpuRasterFieldReserve];
};
// Writes the field as one JSON member "name":{...}; never more than size
// bytes (NUL included); returns the characters produced.
size_t raster_dump_field(char* buf, size_t size, const char* name, const PpuRasterField* field);
struct PpuRasterFieldInfo { int32_t count; uint32_t dropped; const PpuRasterEntry* entries; uint32_t overflowed; };
PpuRasterFieldInfo ppu_rasterFieldInfo(int recording);  // 1: field being recorded, 0: completed

// ---- PPU write log (ring of 131,072) ----
struct PpuWriteLogEntry {
  uint32_t frame;
  int16_t line;
  uint16_t addr;
  uint8_t value;
  uint8_t source;
};
enum { kPpuWriteLogSize = 131072 };
void ppu_wlog_note_reg(uint16_t addr, uint8_t value);
uint32_t ppu_wlog_position(uint32_t* frame, int16_t* line);
size_t ppu_wlog_collect(uint32_t frame, PpuWriteLogEntry* out, size_t capacity, int* wrapped);

// ---- Line render driver ----
void ppu_runLine(Ppu* ppu, int line);
int PpuSetExtraObjects(Ppu* ppu, const PpuExtraObject* objs, size_t count);
int PpuComposeExtraObjects(const PpuExtraObject* objs, size_t count, int row, int x_origin, int width,
                           int rotation_base, uint16_t* obj_line, uint16_t* color_line, uint64_t* key_line);

// ---- Reference renderer ----
void ppu_draw_whole_line_legacy(Ppu* ppu, int line);
int ppu_window_contains(Ppu* ppu, int layer, int x);
uint16_t ppu_read_offset(Ppu* ppu, int column, int row);

// ---- Fast renderer stages ----
void PpuDrawBackgrounds(Ppu* ppu, int line, int which);
void PpuDrawSprites(Ppu* ppu, int line, int which, bool copy);
void PpuDrawMode7HdLine(Ppu* ppu, int line);
void PpuWindows_CalcWithExtra(PpuWindows* win, Ppu* ppu, int layer, int line, int extra_left, int extra_right);
void PpuWindows_Clear(PpuWindows* win, Ppu* ppu, int layer, int line);

// ---- Frame hand-over, present and dumps ----
extern uint8_t g_snes_ppu_dbg_layer_mask;  // bits 0-3 BG1-BG4, bit 4 sprites
void PpuBeginDrawing(Ppu* ppu, uint8_t* pixels, size_t pitch, uint32_t render_flags);
void PpuSetExtraSpace(Ppu* ppu, uint32_t extra);
void RtlWidescreenPresent(void* dst, int dst_pitch, const void* src, int width, int height);
// Writes a 32-bit top-down BMP of width x height pixels (rows packed); false
// when the file cannot be written.
bool PpuWriteBmp(const char* path, const uint32_t* pixels, int width, int height);

// Trace hooks: empty in this system.
struct PpuDmaEvent { uint32_t frame; uint8_t channel, a, b, reserved; };
void ppudma_record_dma(int channel, int direction, uint8_t bank, uint16_t address, uint8_t breg, uint32_t count);
void ppudma_frame_snapshot(int32_t frame);
void ppudma_note_interrupt();
void ppudma_set_frame_phase();
int ppudma_frame_at();
int ppudma_frame_count();
int ppudma_dma_at();
int ppudma_dma_count();
size_t ppudma_dma_collect(uint32_t frame, PpuDmaEvent* out, size_t capacity, int* wrapped);
void ppudma_dump_json(std::FILE* f);
