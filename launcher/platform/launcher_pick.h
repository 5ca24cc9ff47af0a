// One record for every file or folder the launcher asks the player for: the
// desktop dialog first, the built-in browser when that cannot run.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

struct LauncherModel;

struct PickRequest {
  int kind = 0;  // 0 open a file, 1 save a file, 2 choose a folder
  std::string title;
  std::vector<std::string> patterns;  // "*.sfc"; empty accepts any file
  std::string filter_label;
  std::string default_path;  // where the built-in browser starts
  bool inline_setup = false;  // drawn inside the first-run setup dialog
  std::function<void(const char* path)> on_pick;  // null path: cancelled or refused
};

// A desktop dialog failed during this launcher run (never cleared).
extern bool g_native_picker_failed;

// The result reaches on_pick before the call returns (desktop dialog) or in a
// later frame (built-in browser).
void ui_pick(LauncherModel* m, PickRequest request);
void ui_pick_file(LauncherModel* m, const char* title, std::vector<std::string> patterns, const char* filter_label,
                  std::function<void(const char* path)> on_pick);
void ui_pick_folder(LauncherModel* m, const char* title, std::function<void(const char* path)> on_pick);

// An open-file request for the game image, starting at the current image
// (or TROVIK_DISC_HINT); no callback.
PickRequest rom_pick_request(LauncherModel* m, const char* title, const char* const* patterns, int count,
                             const char* filter_label, bool inline_setup);
// The same request, its choice applied as the game image, through ui_pick.
void request_rom_picker(LauncherModel* m, const char* title, const char* const* patterns, int count,
                        const char* filter_label, bool inline_setup);

// ---- built-in browser ----

// The longest path a pick may deliver: the model's path fields hold 511
// characters, and a cut path could name another file.
constexpr size_t kPickPathMax = 511;

struct PickerEntry {
  std::string path;  // folder joined with the name
  std::string name;
  bool is_dir = false;
};

// Folders first, then by name in ASCII lower case, byte by byte.
bool picker_entry_before(const PickerEntry& a, const PickerEntry& b);

// The listing of one folder, kept between frames: listed again when the
// folder or the request changes, when the folder's modification time moves
// (looked at once a second) and every few seconds in any case.
struct PickerListing {
  bool valid = false;
  bool failed = false;  // the folder could not be opened
  std::string folder;
  int kind = 0;
  std::vector<PickerEntry> entries;
  std::filesystem::file_time_type mtime{};
  double listed_at = 0, checked_at = 0;
};

struct BuiltinPickerState {
  bool open = false;
  bool inline_setup = false;
  bool focus_selected = false;
  int kind = 0;
  char title[96] = "Select file";
  char folder[1024] = "";
  char selected[1024] = "";
  char error[256] = "";
  bool overwrite_armed = false;
  std::string armed_target;  // the file the overwrite warning was about
  std::vector<std::string> patterns;
  std::string filter_label;
  std::function<void(const char* path)> on_pick;
  PickerListing listing;
};

extern BuiltinPickerState g_picker;

// Replaces any pending built-in pick (its callback is dropped uncalled).
void open_builtin_picker(LauncherModel* m, PickRequest& request);
// Ends the pick (null path: cancelled) and then calls the callback.
void builtin_picker_finish(const char* path);
bool builtin_picker_matches(const std::filesystem::path& path);
// The Accept button: true when the pick finished, else g_picker.error says why.
bool builtin_picker_accept();
// g_picker's folder listed, from the cache while it is fresh; now in seconds.
const PickerListing& builtin_picker_listing(double now);
// Seconds on the clock builtin_picker_listing is given by the browser.
double builtin_picker_clock();
