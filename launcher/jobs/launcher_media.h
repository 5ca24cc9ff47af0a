// Disc sets, the console BIOS and the first-run setup window's media step:
// disc choice and sibling-disc autofill, BIOS verification with its
// confirmation and provisional change, the rules that enable Finish and
// Play, and the setup sidecars ("rom.cfg", "disc.cfg", "bios.cfg").
#pragma once

#include "launcher/model/launcher_model.h"

// Disc accessors; a null model or an index out of range gives the default.
int launcher_model_disc_count(const LauncherModel* m);
int launcher_model_disc_selected(const LauncherModel* m);
int launcher_model_disc_number(const LauncherModel* m, int i);
const char* launcher_model_disc_label(LauncherModel* m, int i);
const char* launcher_model_disc_path(const LauncherModel* m, int i);
const char* launcher_model_disc_suggested_name(const LauncherModel* m, int i);
bool launcher_model_disc_ready(const LauncherModel* m, int i);
int launcher_model_discs_ready_count(const LauncherModel* m);
void launcher_model_select_disc(LauncherModel* m, int i);
void launcher_model_set_disc_path(LauncherModel* m, int i, const char* path);
// Finds the other discs of a set beside the first one that opens ("Disc 1"
// -> "Disc 2"); returns the number of slots filled.
int launcher_model_autofill_sibling_discs(LauncherModel* m);

// BIOS.
void launcher_model_refresh_bios_status(LauncherModel* m);
void launcher_model_set_bios_path(LauncherModel* m, const char* path);
void launcher_model_request_bios_path(LauncherModel* m, const char* path);
void launcher_model_bios_confirm_accept(LauncherModel* m);
void launcher_model_bios_confirm_cancel(LauncherModel* m);
bool launcher_model_bios_applies(const LauncherModel* m);
bool launcher_model_bios_missing(const LauncherModel* m);
bool launcher_model_bios_blocks_play(const LauncherModel* m);
void launcher_model_bios_play_prompt(LauncherModel* m);
void launcher_model_bios_play_use_openbios(LauncherModel* m);
void launcher_model_bios_play_cancel(LauncherModel* m);
void launcher_model_bios_play_generate(LauncherModel* m);

// Setup-window rules and Play.
bool launcher_model_setup_media_confirm_only(const LauncherModel* m);
bool launcher_model_setup_needs_bios_regen(const LauncherModel* m);
bool launcher_model_bios_prepare_available(const LauncherModel* m);
// Why a rebuild with the chosen BIOS cannot start from the BIOS prompts, or
// null: it needs the image and the source tree's generate and rebuild hooks.
const char* launcher_model_bios_generate_blocker(const LauncherModel* m);
const char* launcher_model_bios_prepare_title(const LauncherModel* m);
const char* launcher_model_bios_prepare_note(const LauncherModel* m);
const char* launcher_model_bios_prepare_button(const LauncherModel* m);
const char* launcher_model_setup_bios_regen_blocker(const LauncherModel* m);
bool launcher_model_can_start_bios_regen(const LauncherModel* m);
void launcher_model_setup_start_bios_regen(LauncherModel* m);
bool launcher_model_can_finish_setup(const LauncherModel* m);
void launcher_model_finish_setup(LauncherModel* m);
bool launcher_model_can_launch(const LauncherModel* m);
bool launcher_model_netplay_disc_ok(const LauncherModel* m);
// Writes (or, for empty values, removes) the three sidecars in the working
// folder, the executable's folder and the prepared output's folder, then
// calls the descriptor's setup callback; returns its answer or 0. A null
// model removes the files from the first two folders.
int lm_persist_setup_sidecars(const LauncherModel* m);

// Init steps: the disc set and the device offers from the descriptor (after
// the settings are copied), then what needs the selected image.
void lm_media_init_descriptor(LauncherModel* m);
void lm_media_init_finish(LauncherModel* m);
