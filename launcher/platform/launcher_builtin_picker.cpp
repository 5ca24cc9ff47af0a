// The built-in file browser's state and rules: opening on a request, the
// pattern test, the listing kept per folder, Accept and finishing.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "launcher/model/launcher_model.h"
#include "launcher/model/launcher_model_internal.h"
#include "launcher/platform/launcher_pick.h"

namespace fs = std::filesystem;

BuiltinPickerState g_picker;

namespace {

// A folder's modification time is looked at once a second; the listing is
// made again when it moves, and every few seconds in any case (a change
// within the clock's granularity leaves the time unchanged).
constexpr double kCheckSeconds = 1.0;
constexpr double kRelistSeconds = 5.0;

std::string ascii_lower(std::string s) {
  for (char& c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

template <size_t N>
bool set_field(char (&dst)[N], const std::string& src) {
  if (src.size() >= N) return false;
  std::memcpy(dst, src.c_str(), src.size() + 1);
  return true;
}

template <size_t N>
void set_error(char (&dst)[N], const char* text) {
  lm_copy_text(dst, N, text);
}

bool is_file(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_regular_file(p, ec);
}

bool is_dir(const fs::path& p) {
  std::error_code ec;
  return !p.empty() && fs::is_directory(p, ec);
}

std::string current_dir() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

// Where a pick starts: a default that exists, the current game image, the
// bundle's folder, the home folder, or the working folder.
std::string start_path(const LauncherModel* m, const PickRequest& r) {
  std::error_code ec;
  if (!r.default_path.empty() && (is_file(r.default_path) || is_dir(r.default_path))) return r.default_path;
  if (m && m->rom_path[0] && is_file(m->rom_path)) return m->rom_path;
  if (const char* app = std::getenv("TROVIK_APPIMAGE_PATH")) {
    fs::path dir = fs::path(app).parent_path();
    if (is_dir(dir)) return dir.string();
  }
  if (const char* home = std::getenv("HOME")) return home;
  return current_dir();
}

void list_folder(PickerListing& l, const BuiltinPickerState& s, double now) {
  l.valid = true;
  l.failed = false;
  l.folder = s.folder;
  l.kind = s.kind;
  l.entries.clear();
  l.listed_at = l.checked_at = now;
  std::error_code ec;
  l.mtime = fs::last_write_time(l.folder, ec);
  if (ec) l.mtime = {};
  // A folder that may not be read fails here and says so; its entries are
  // not opened, so none of them can be refused later.
  fs::directory_iterator it(l.folder, ec);
  if (ec || l.folder.empty()) {
    l.failed = true;
    return;
  }
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) break;
    const fs::directory_entry& e = *it;
    std::error_code sec;
    fs::file_status st = e.symlink_status(sec);
    if (sec || st.type() == fs::file_type::symlink || st.type() == fs::file_type::unknown) {
      st = e.status(sec);  // follows the link
      if (sec) continue;
    }
    PickerEntry entry;
    entry.is_dir = fs::is_directory(st);
    if (s.kind == 2 && !entry.is_dir) continue;
    if (!entry.is_dir && !builtin_picker_matches(e.path())) continue;
    entry.path = e.path().string();
    entry.name = e.path().filename().string();
    l.entries.push_back(std::move(entry));
  }
  std::stable_sort(l.entries.begin(), l.entries.end(), picker_entry_before);
}

}  // namespace

bool picker_entry_before(const PickerEntry& a, const PickerEntry& b) {
  if (a.is_dir != b.is_dir) return a.is_dir;
  std::string x = ascii_lower(a.name), y = ascii_lower(b.name);
  return std::lexicographical_compare(x.begin(), x.end(), y.begin(), y.end(), [](char p, char q) {
    return (unsigned char)p < (unsigned char)q;
  });
}

bool builtin_picker_matches(const fs::path& path) {
  if (g_picker.patterns.empty()) return true;
  std::string name = ascii_lower(path.filename().string());
  for (const std::string& raw : g_picker.patterns) {
    std::string p = ascii_lower(raw);
    if (p.empty() || p == "*" || p == "*.*") return true;
    if (p[0] == '*') {
      std::string rest = p.substr(1);
      if (name.size() >= rest.size() && name.compare(name.size() - rest.size(), rest.size(), rest) == 0) return true;
    }
    if (name == p) return true;
  }
  return false;
}

void open_builtin_picker(LauncherModel* m, PickRequest& request) {
  g_picker = BuiltinPickerState{};
  BuiltinPickerState& s = g_picker;
  s.open = true;
  s.kind = request.kind;
  s.inline_setup = request.inline_setup;
  s.patterns = std::move(request.patterns);
  s.filter_label = std::move(request.filter_label);
  s.on_pick = std::move(request.on_pick);
  const char* title = !request.title.empty() ? request.title.c_str()
                      : s.kind == 2          ? "Select folder"
                      : s.kind == 1          ? "Save file"
                                             : "Select file";
  lm_copy_text(s.title, sizeof s.title, title);
  std::string start = start_path(m, request);
  if (is_file(start)) {
    // Only a name Accept would take goes into the field (the game image
    // stands for the folder of an import that wants another kind of file).
    if (s.kind != 2 && builtin_picker_matches(start)) set_field(s.selected, start);
    start = fs::path(start).parent_path().string();
  }
  if (start.empty() || !is_dir(start) || !set_field(s.folder, start)) set_field(s.folder, current_dir());
  s.focus_selected = true;
}

void builtin_picker_finish(const char* path) {
  // The path may live in the state that is about to be reset.
  std::string keep = path ? path : "";
  std::function<void(const char*)> cb = std::move(g_picker.on_pick);
  g_picker = BuiltinPickerState{};
  if (cb) cb(path ? keep.c_str() : nullptr);
}

bool builtin_picker_accept() {
  BuiltinPickerState& s = g_picker;
  std::error_code ec;
  std::string result;
  if (s.kind == 2) {
    if (!is_dir(s.folder)) {
      set_error(s.error, "Open an existing folder first.");
      return false;
    }
    result = s.folder;
  } else if (s.kind == 1) {
    fs::path name(s.selected);
    if (!s.selected[0] || !name.has_filename()) {
      set_error(s.error, "Type a file name to save as.");
      return false;
    }
    fs::path target = name.is_absolute() ? name : fs::path(s.folder) / name;
    fs::path parent = target.parent_path();
    if (parent.empty()) parent = s.folder;
    if (!is_dir(parent)) {
      set_error(s.error, "That folder does not exist.");
      return false;
    }
    fs::path full = fs::absolute(target, ec);
    if (ec) full = target;
    // The warning holds for the file it named; another target warns again.
    if (fs::exists(fs::symlink_status(target, ec)) && !(s.overwrite_armed && s.armed_target == full.string())) {
      s.overwrite_armed = true;
      s.armed_target = full.string();
      set_error(s.error, "That file already exists. Press Overwrite to replace it.");
      return false;
    }
    result = full.string();
  } else {
    // A typed name is looked for in the listed folder, like a clicked one.
    fs::path name(s.selected);
    fs::path target = name.is_absolute() ? name : fs::path(s.folder) / name;
    if (!s.selected[0] || !is_file(target) || !builtin_picker_matches(target)) {
      char text[256];
      if (!s.filter_label.empty())
        std::snprintf(text, sizeof text, "Select an existing file matching: %s", s.filter_label.c_str());
      set_error(s.error, s.filter_label.empty() ? "Select an existing file of the right type." : text);
      return false;
    }
    result = target.string();
  }
  if (result.size() > kPickPathMax) {
    char text[128];
    std::snprintf(text, sizeof text, "That path is too long for the launcher (at most %d characters).",
                  (int)kPickPathMax);
    set_error(s.error, text);
    return false;
  }
  builtin_picker_finish(result.c_str());
  return true;
}

const PickerListing& builtin_picker_listing(double now) {
  PickerListing& l = g_picker.listing;
  bool same = l.valid && l.folder == g_picker.folder && l.kind == g_picker.kind;
  if (same && now - l.checked_at < kCheckSeconds) return l;
  if (same && now - l.listed_at < kRelistSeconds) {
    l.checked_at = now;
    std::error_code ec;
    fs::file_time_type t = fs::last_write_time(l.folder, ec);
    if (ec ? l.failed : t == l.mtime) return l;
  }
  list_folder(l, g_picker, now);
  return l;
}

double builtin_picker_clock() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
