// Widgets shared by the lobby list and the lobby room: the chat panel, the
// player menu on names, and the small country flag drawn before a name.
#pragma once

#include <cstdint>

#include "launcher/model/launcher_model.h"
#include "launcher/model/netplay_table.h"

struct LauncherTheme;

// Built by the caller each frame: the server chat or the room chat of the table.
struct ChatPanelIo {
  void* user_data;
  int32_t (*send)(void* user_data, const char* text);       // 0 = sent
  int32_t (*count)(void* user_data);
  int32_t (*get)(void* user_data, int32_t index, NetplayChatMessage* out);  // non-zero = filled
};

// input is the caller's 256-byte line; serial and focus are the caller's too.
void draw_chat_panel(LauncherModel* m, const LauncherTheme& theme, const ChatPanelIo& io, const char* id,
                     const char* title, const char* empty_text, const char* hint, const char* failure_text,
                     char* input, int* serial, bool* focus);

// Attaches the player menu to the last drawn item; message_id is null where
// there is no chat line (players list, seats).
void np_player_menu(LauncherModel* m, const LauncherTheme& theme, const char* account_id, const char* name,
                    const char* message_id);

// A flag for a two-letter country code, before a name on the same line.
void np_draw_country_flag(const LauncherTheme& theme, const char* code);
