// One record for every file or folder the launcher asks the player for: the
// desktop dialog first, the built-in browser when that cannot run.
#pragma once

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
