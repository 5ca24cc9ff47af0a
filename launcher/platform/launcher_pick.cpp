// ui_pick: the desktop dialog first; when it cannot run, the built-in
// browser takes the same request for the rest of the pick. Also the game
// image's open request, which the shell and the lobby share.
#include "launcher/platform/launcher_pick.h"

#include <cstdlib>
#include <system_error>

#include "launcher/model/launcher_model.h"
#include "launcher/platform/launcher_pickers.h"

bool g_native_picker_failed = false;

namespace {

char g_pick_buf[kPickPathMax + 1];

bool regular_file(const char* path) {
  std::error_code ec;
  return path && path[0] && std::filesystem::is_regular_file(path, ec);
}

}  // namespace

void ui_pick(LauncherModel* m, PickRequest request) {
  if (!launcher_native_file_picker_available()) {
    open_builtin_picker(m, request);
    return;
  }
  std::vector<const char*> pats;
  for (const std::string& p : request.patterns) pats.push_back(p.c_str());
  const char* title = request.title.empty() ? nullptr : request.title.c_str();
  const char* label = request.filter_label.empty() ? nullptr : request.filter_label.c_str();
  int count = static_cast<int>(pats.size());
  int r = -1;
  g_pick_buf[0] = 0;
  switch (request.kind) {
    case 0:
      r = launcher_try_pick_file(title, pats.data(), count, label, g_pick_buf, sizeof g_pick_buf);
      break;
    case 1:
      r = launcher_try_pick_save_file(title, pats.data(), count, label, g_pick_buf, sizeof g_pick_buf);
      break;
    case 2:
      r = launcher_try_pick_folder(title, g_pick_buf, sizeof g_pick_buf);
      break;
    default:
      break;  // an unknown kind counts as a dialog that could not run
  }
  if (r == 1 || r == 0) {
    // A path that does not fit the buffer is refused by the dialog layer
    // (with its own message) and arrives here as a cancel.
    if (request.on_pick) request.on_pick(r == 1 ? g_pick_buf : nullptr);
    return;
  }
  g_native_picker_failed = true;
  open_builtin_picker(m, request);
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

PickRequest rom_pick_request(LauncherModel* m, const char* title, const char* const* patterns, int count,
                             const char* filter_label, bool inline_setup) {
  PickRequest r;
  r.kind = 0;
  r.title = title && title[0] ? title : "Select game file";
  if (count > 0 && patterns)
    for (int i = 0; i < count; ++i)
      if (patterns[i]) r.patterns.push_back(patterns[i]);
  if (filter_label) r.filter_label = filter_label;
  r.inline_setup = inline_setup;
  const char* hint = std::getenv("TROVIK_DISC_HINT");
  if (m && regular_file(m->rom_path))
    r.default_path = m->rom_path;
  else if (regular_file(hint))
    r.default_path = hint;
  return r;
}

void request_rom_picker(LauncherModel* m, const char* title, const char* const* patterns, int count,
                        const char* filter_label, bool inline_setup) {
  PickRequest r = rom_pick_request(m, title, patterns, count, filter_label, inline_setup);
  r.on_pick = [m](const char* path) { launcher_model_pick_rom(m, path); };
  ui_pick(m, std::move(r));
}
