// Drawing pieces the sibling consoles' panels and controller cards share,
// and the entry points the controller configuration view calls for them.
#pragma once

#include <cstddef>

#include "launcher/widgets/imgui_compat.h"
#include "launcher/widgets/launcher_theme.h"

struct LauncherModel;

inline ImVec4 sib_col(const LauncherTheme& t, int i) {
  return ImVec4(t.colours[i][0], t.colours[i][1], t.colours[i][2], t.colours[i][3]);
}

// BIOS file request (also used inline by the first-run setup).
void request_bios_picker(LauncherModel* m, const char* title, bool inline_setup);
void draw_system_controls(LauncherModel* m, const LauncherTheme* theme);
// Controller paks: the kind chooser, one port's card and the Transfer Pak body.
void pak_kind_picker(LauncherModel* m, int port, float width);
void draw_pak_card(LauncherModel* m, const LauncherTheme* theme, int port, float width);
void pak_body_transfer(LauncherModel* m, const LauncherTheme* theme, int port);
// Takes the cartridge out of a port's Transfer Pak; the pak stays in.
void pak_remove_cartridge(LauncherModel* m, int port);
// Columns of Transfer Pak cards in a width: trunc((w + 16) / 316), 1..cards.
int launcher_tpak_columns(float width, int cards);

// The controller configuration view's cards for the other consoles, each
// drawn only when its facility is offered for the configured player:
// before the bindings card the pak, mouse, motion and 3D camera cards;
// after it the Zapper card and the assist shortcuts card. The PlayStation
// profile's bindings card replaces the generic one.
void controller_config_cards_before_binds(LauncherModel* m, const LauncherTheme* theme);
bool controller_config_psx_binds(LauncherModel* m, const LauncherTheme* theme);  // true when drawn
// The names of the buttons of player p (0-7) that hold the key label of
// (button, slot) elsewhere, joined by ", " up to 159 characters.
void psx_also_bound(const LauncherModel* m, int p, int button, int slot, const char* label, char* out, size_t size);
void controller_config_cards_after_binds(LauncherModel* m, const LauncherTheme* theme);

// Assist tools (view 5) and the configuration view's shortcuts card.
void draw_assist_tools(LauncherModel* m, const LauncherTheme* theme);
void draw_assist_shortcuts_card(LauncherModel* m, const LauncherTheme* theme);
bool assist_pad_column_available(const LauncherModel* m);
void draw_assist_pad_chord_hint(LauncherModel* m, const LauncherTheme* theme);
