// The title's game-info record and its frame routines.
#pragma once

#include <cstdint>

struct GameInfo;
struct GameHost;
struct Interp816;

extern const GameInfo kGameInfo;
extern const GameHost kGameHost;

void GameRunOneFrame();
void GameDrawPpuFrame();
void GameSessionReset();
// KAVO_EXCLUDE's hexadecimal addresses (commas between, runs skipped), at most max.
// The main CPU's pre-opcode patch: PEA $C2AE clears Y first.
void kavo_pea_patch(void* ctx, Interp816* cpu, uint8_t opcode);
int kavo_parse_exclusions(const char* text, uint32_t* list, int max);
