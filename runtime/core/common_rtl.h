// The runtime library the host calls: machine start-up, reset, pad input
// and the frame step; plus the register dispatch and memory helpers that
// the guest accessors use for $2000-$5FFF and for host pointers.
#pragma once

#include <cstdint>

struct Snes;
struct Cpu;
struct Dma;
struct Ppu;
struct StateStream;

struct GameInfo {
  const char* id;
  void (*on_load)();
  void (*run_frame)();
  void (*draw_ppu_frame)();
  const void* unused;
  const char* save_prefix;
  void (*save_block)(StateStream* s);
  void (*load_block)(StateStream* s, int version);
  void (*after_load)(int version);
  void (*session_reset)();
  void (*reset_hook)();
  int32_t tier2_default;
  int32_t min_state_version;
  uint64_t (*rollback_size)();
  void (*rollback_save)(uint8_t* dst);
  void (*rollback_load)(const uint8_t* src);
  const uint8_t* (*snapshot_identity)();
  bool (*snapshot_check)(const uint8_t* data, uint64_t size);
  bool (*can_snapshot)();
  bool (*input_filter)(uint32_t* input);
  void (*after_frame)();
};

extern const GameInfo* g_rtl_game_info;
extern Cpu* g_snes_cpu;
extern Dma* g_dma;
extern Ppu* g_ppu;
extern int32_t snes_frame_counter;
extern uint32_t g_rtl_state_generation;  // raised by every reset and state load
// The host's SPC player object, when the title's descriptor makes one (null in
// this title); a reset resets it.
struct SpcPlayer;
extern SpcPlayer* g_spc_player;

void RtlRegisterGame(const GameInfo* info);
Snes* SnesInit(const uint8_t* image, int size);
// Frees the machine SnesInit made (at shut-down, after the audio device is
// closed); every pointer into it is cleared.
void SnesFree();
void RtlReset(int flags);
int RtlRunFrame(uint32_t input);
// Called once per non-speculative frame after the APU catch-up: the mod
// runtime installs its frame tick. Null (the default): nothing.
void rtl_set_frame_tick(void (*tick)());
void SnesEnterNativeMode();
const char* rtl_game_title();
void rtl_write_tier2_coverage_manifest();
void snes_beam_probe_for_audio_trace(int* out_line, int* out_dot);

void RtlSetPadState(int pad, uint16_t word);
uint16_t RtlGetPadState(int pad);
void RtlSetPadConnected(int pad, int on);
int RtlGetPadConnected(int pad);
void RtlSetMultitap(int port, int on);
int RtlGetMultitap(int port);
int RtlPlayerCount();

// ---- register dispatch ($2000-$5FFF of banks with bit 6 clear) ----
uint8_t ReadRegOpenBus(uint16_t addr, uint8_t open_bus);
uint8_t ReadReg(uint16_t addr);
uint16_t ReadRegWord(uint16_t addr);
void WriteReg(uint16_t addr, uint8_t value);
void WriteRegWord(uint16_t addr, uint16_t value);

// ---- host pointers into guest memory ----
// Never null once an image is loaded: unmapped addresses give the image's
// first byte (and one optional report per run).
const uint8_t* RomPtr(uint32_t addr24);
const uint8_t* SnesRomPtr(uint32_t addr24);
struct LongPtr {
  uint16_t addr;
  uint8_t bank;
};
const uint8_t* IndirPtrDB(uint16_t dp, uint16_t index);
const uint8_t* IndirPtr_Slow(LongPtr far_ptr, uint16_t index);
void MemCpy(void* dst, const void* src, int n);
int Unreachable();

// ---- simple HDMA of the generic frame driver's draw ----
struct SimpleHdma {
  const uint8_t* table;     // null = channel finished
  const uint8_t* indir_ptr;
  uint8_t rep_count;
  uint8_t mode;             // (indirect << 6) | transfer mode
  uint8_t ppu_addr;         // B-bus register
  uint8_t indir_bank;
};
void SimpleHdma_Init(SimpleHdma* c, int dma_channel);
void SimpleHdma_DoLine(SimpleHdma* c);
