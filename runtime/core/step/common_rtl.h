// The runtime library the host calls: game registration, machine start-up,
// reset, pad input and the frame step. The register dispatch and the memory
// helpers beneath it are in common_rtl_regs.h, included here for callers.
#pragma once

#include <cstdint>

#include "runtime/core/common_rtl_regs.h"
#include "runtime/core/game_info.h"

struct Snes;

extern const GameInfo* g_rtl_game_info;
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
// Frames run since start-up, console resets included (the frame counter
// starts again at 0 on each reset): the number frame dumps go by.
uint32_t RtlFrameSerial();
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
