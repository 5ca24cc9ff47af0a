// The collection's cheats (applied after every frame) and the work-RAM trace.
#pragma once

#include <cstdint>

// Flags in the order lives, time, health, power (0 or 1).
extern uint8_t g_kavo_cheats[4];
enum KavoCheat { kCheatLives = 0, kCheatTime = 1, kCheatHealth = 2, kCheatPower = 3 };

void KavoCheatsApplyAfterFrame();
// Forgets the cheat engine's memory and the switches read (tests).
void kavo_cheats_reset();
