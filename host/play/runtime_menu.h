// The in-game settings menu, host side: the item table and the model, the
// callbacks that answer it from the settings and the running machine, and the
// frozen menu loop that feeds it keys, pad and mouse.
#pragma once

#include <cstddef>
#include <cstdint>

#include "launcher/menu/trovik_runtime_ui.h"

constexpr int kRtMaxItems = 64;
constexpr int kRtHostHintItems = 7;
constexpr int kRtMaxTitleItems = 56;

extern TrovikRuntimeUi* g_rtui;
extern TrovikRuntimeUiItem g_rt_items[kRtMaxItems];
extern uint64_t g_rt_item_count;
extern int32_t g_rt_state_slot;   // 1..10
extern uint64_t g_rt_quit_armed;  // ms of the first "Close game" press; 0 = not armed

// Creates the drawing surface and the model on first use; 1 when the menu
// exists, 0 when it could not be made (the next opening tries again).
int RtEnsureMenu();
// The model alone, without a surface (also what RtEnsureMenu builds on).
int host_rtmenu_build_model();
// Runs the frozen menu until it closes or a quit clears *running.
void RunRuntimeMenuLoop(bool* running);
// The two pad gestures that open the menu (Select + left stick click, and
// the guide button). Set when the main loop starts, so a pad can open the
// menu before anything else has, and again with the menu.
void host_rtmenu_configure_gestures();
// Frees the model and the surface (shut-down).
void host_rtmenu_shutdown();

// The model's callbacks (user data unused).
int RtGetValue(void* user, const TrovikRuntimeUiItem* item, int32_t* value);
int RtSetValue(void* user, const TrovikRuntimeUiItem* item, int32_t value);
int RtRunAction(void* user, const TrovikRuntimeUiItem* item);
int RtIsEnabled(void* user, const TrovikRuntimeUiItem* item);
void RtSave(void* user);
void RtVisibility(void* user, int shown);

// The millisecond clock of the quit confirmation and the pad repeat; null
// puts SDL's tick counter back.
void host_rtmenu_set_clock(uint64_t (*now_ms)());

// Pad navigation: newly held directions act at once, held ones repeat after
// 350 ms every 90 ms; A accepts and B goes back on a new press only.
struct RtPadRepeat {
  uint32_t previous;
  uint64_t pressed_at[4];
  uint64_t repeated_at[4];
};
// Feeds the inputs for the held bits at `now` through `feed(input, repeat)`.
void host_rtmenu_pad_step(RtPadRepeat* r, uint32_t held, uint64_t now, void (*feed)(void* user, int input, int repeat),
                          void* user);
// The menu input of a script token ("down", "up", "left", "right", "accept",
// "back"), or -1 for none.
int host_rtmenu_script_input(const char* token);
// The script token for pump i (tokens separated by ','), copied into out;
// false when none is due (only every 4th pump below 256).
bool host_rtmenu_script_token(const char* script, unsigned pump, char* out, size_t size);
// The menu picture over the frozen frame (nearest sampling; black without
// one) as 0x00RRGGBB, for the picture dump.
void host_rtmenu_composite(const uint32_t* menu, int w, int h, const uint32_t* frozen, int fw, int fh,
                           uint32_t* out);
