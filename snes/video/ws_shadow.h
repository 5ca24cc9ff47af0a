// World-tile shadow: for up to two background layers (0 = BG1, 1 = BG2), a
// 4,096 x 512 tile map of the game world, fed by the tilemap writes the
// game makes and by a per-frame capture of the visible tilemap, so that
// widescreen margins can show the tiles beyond the live tilemap. A layer is
// active only for a frame in which the title stated its world position.
#pragma once

#include <cstdint>

struct Ppu;

enum { kWsShadowCols = 4096, kWsShadowRows = 512 };

// Margin statistics, in this order.
enum {
  kWsStatHitLeft, kWsStatMissLeft, kWsStatHitRight, kWsStatMissRight, kWsStatNewPrefill, kWsStatPrefillOverwrite,
  kWsStatPeriodicLeft, kWsStatPeriodicRight, kWsStatBlankLeft, kWsStatBlankRight, kWsStatFallbackLeft,
  kWsStatFallbackRight, kWsStatCount
};

void WsShadowSetWorld(int layer, int32_t world_x, int32_t world_y);
void WsShadowSetPeriodicFold(int layer);
void WsShadowSetScroll(int layer, int32_t x, int32_t y);
void WsShadowSetBlankTile(int layer, uint32_t tile);
void WsShadowSetRetainHistory(int layer, int flag);
void WsShadowSetRejectEastEcho(int layer, int flag);
void WsShadowSetCaptureCols(int layer, uint32_t n);
void WsShadowSetWestKeep(int layer, int n);
void WsShadowSetEastKeep(int layer, int n);
void WsShadowSetRespectGameWrites(int layer, int frames);
void WsShadowReset();

void WsShadowOnVramWrite(uint16_t word_addr, uint16_t word);
void WsShadowPrefillTile(int layer, int column, int row, uint16_t entry);
void WsShadowForceTile(int layer, int column, int row, uint16_t entry);
void WsShadowForceWestViewportTile(int layer, int column, int row, uint16_t entry);
void WsShadowPrefillWestViewportTile(int layer, int column, int row, uint16_t entry);
void WsShadowInvalidateTile(int layer, int column, int row);
int WsShadowLookupWorldTile(int layer, int column, int row, uint16_t* entry);
int WsShadowDebugCell(int layer, int column, int row, uint16_t* entry);
void WsShadowGetMarginStats(int layer, uint64_t out[kWsStatCount]);
int WsShadowLayerActive(int layer);
int32_t WsShadowWorldX(int layer);
int32_t WsShadowWorldY(int layer);
int32_t WsShadowScrollX(int layer);
int32_t WsShadowScrollY(int layer);
int32_t WsShadowPresentWorldY(int layer);

// Margin lookup for a background renderer: the map entry for screen X,
// plane line y, or the fallback (the live tilemap entry).
uint16_t WsShadowTile(int layer, int screen_x, int y, int hscroll, uint16_t map_word_addr, uint16_t fallback);

void WsShadowExtendEdges();
void WsShadowExtendSolidEdges();
void WsShadowContinueSeam();

// Per-frame capture step: requested layers become active for the frame.
void WsShadowFrame(Ppu* ppu);
