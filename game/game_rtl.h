// The title's game-info record and its frame routines.
#pragma once

#include <cstdint>

struct GameInfo;
struct GameHost;

extern const GameInfo kGameInfo;
extern const GameHost kGameHost;

void GameRunOneFrame();
void GameDrawPpuFrame();
void GameSessionReset();
// KAVO_EXCLUDE's hexadecimal addresses (commas between, runs skipped), at most max.
int kavo_parse_exclusions(const char* text, uint32_t* list, int max);
