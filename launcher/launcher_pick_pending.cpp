// The desktop dialogs alone, until the built-in browser lands.
#include "launcher/launcher_pick.h"

#include "launcher/launcher_pickers.h"

bool g_native_picker_failed = false;

void ui_pick(LauncherModel*, PickRequest request) {
  static char buf[512];
  std::vector<const char*> pats;
  for (const std::string& p : request.patterns) pats.push_back(p.c_str());
  const char* title = request.title.empty() ? nullptr : request.title.c_str();
  const char* label = request.filter_label.empty() ? nullptr : request.filter_label.c_str();
  int r = -1;
  if (request.kind == 0) r = launcher_try_pick_file(title, pats.data(), static_cast<int>(pats.size()), label, buf, sizeof buf);
  if (request.kind == 1)
    r = launcher_try_pick_save_file(title, pats.data(), static_cast<int>(pats.size()), label, buf, sizeof buf);
  if (request.kind == 2) r = launcher_try_pick_folder(title, buf, sizeof buf);
  if (r != 1 && r != 0) g_native_picker_failed = true;
  if (request.on_pick) request.on_pick(r == 1 ? buf : nullptr);
}

void ui_pick_file(LauncherModel* m, const char* title, std::vector<std::string> patterns, const char* filter_label,
                  std::function<void(const char*)> on_pick) {
  PickRequest r;
  r.title = title ? title : "";
  r.patterns = std::move(patterns);
  if (filter_label) r.filter_label = filter_label;
  r.on_pick = std::move(on_pick);
  ui_pick(m, std::move(r));
}

void ui_pick_folder(LauncherModel* m, const char* title, std::function<void(const char*)> on_pick) {
  PickRequest r;
  r.kind = 2;
  r.title = title ? title : "";
  r.on_pick = std::move(on_pick);
  ui_pick(m, std::move(r));
}
