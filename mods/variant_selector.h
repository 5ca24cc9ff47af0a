// The variant selector: a small in-game banner that lets the player pick
// another content variant of the active one's selector group and a save
// profile with pad 1, while a work-RAM byte says the game shows a screen
// where switching makes sense.
#pragma once

#include <cstdint>

struct VariantSlot;

// Pad bits 0-11 in the controller's serial order; higher bits pass through.
uint32_t snes_variant_selector_filter_input(uint32_t pad, const uint8_t* wram);
void snes_variant_selector_draw(uint32_t* pixels, int pitch_bytes, int width, int height);
int snes_variant_selector_take_switch(VariantSlot** variant, int* profile);
void snes_variant_selector_sync();
int snes_variant_selector_visible();
int snes_variant_selector_highlight_index();
int snes_variant_selector_highlight_profile();
