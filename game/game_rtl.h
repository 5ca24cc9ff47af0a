// The title's game-info record and its frame routines.
#pragma once

struct GameInfo;
struct GameHost;

extern const GameInfo kGameInfo;
extern const GameHost kGameHost;

void GameRunOneFrame();
void GameDrawPpuFrame();
void GameSessionReset();
