#include "launcher/binds/launcher_binds_gb.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/model/launcher_ini_writer.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

const char* const kGbActionName[8] = {"up", "down", "left", "right", "a", "b", "start", "select"};
const int kGbDefaults[8][2] = {{82, 26}, {81, 22}, {80, 4}, {79, 7}, {29, 13}, {27, 14}, {40, 0}, {42, 229}};

int s_gb_binds[8][2];
bool s_gb_binds_init;

std::string slot_key(int b, int s) { return std::string("keyboard.") + kGbActionName[b] + "." + std::to_string(s); }

void gb_load_prefs(const char* path) {
  FILE* f = OpenPlayerFileStream(path, kSettingsFileMaxBytes, nullptr);
  if (!f) return;
  char buf[256];
  while (ReadPlayerFileLine(f, buf, sizeof buf)) {
    std::string_view line = text_trim_left(buf, kTextBlanks);
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    std::string_view k, v;
    if (!text_split_key_value(line, &k, &v, kTextLineBlanks)) continue;
    std::string key(k), val(v);
    for (int b = 0; b < 8; ++b)
      for (int s = 0; s < 2; ++s) {
        if (key != slot_key(b, s)) continue;
        if (val.rfind("key:", 0) == 0)
          s_gb_binds[b][s] = (int)std::strtol(val.c_str() + 4, nullptr, 10);
        else if (val == "none")
          s_gb_binds[b][s] = 0;
      }
  }
  std::fclose(f);
}

// Rank of a slot keeping a shared key: a user choice first, then slot 0,
// then the earlier button.
int keep_rank(int b, int s) { return (s_gb_binds[b][s] == kGbDefaults[b][s] ? 100 : 0) + s * 10 + b; }

void remove_duplicates() {
  for (int b = 0; b < 8; ++b)
    for (int s = 0; s < 2; ++s) {
      int code = s_gb_binds[b][s];
      if (!code) continue;
      int best_b = b, best_s = s;
      for (int ob = 0; ob < 8; ++ob)
        for (int os = 0; os < 2; ++os)
          if (s_gb_binds[ob][os] == code && keep_rank(ob, os) < keep_rank(best_b, best_s)) best_b = ob, best_s = os;
      for (int ob = 0; ob < 8; ++ob)
        for (int os = 0; os < 2; ++os)
          if (s_gb_binds[ob][os] == code && (ob != best_b || os != best_s)) s_gb_binds[ob][os] = 0;
    }
}

void gb_write_prefs(const char* path) {
  if (!path) return;
  LauncherIniDoc doc;
  if (!launcher_ini_doc_read(path, &doc)) return;
  for (int b = 0; b < 8; ++b)
    for (int s = 0; s < 2; ++s) {
      std::string key = slot_key(b, s);
      std::string text = key + "=" + (s_gb_binds[b][s] ? "key:" + std::to_string(s_gb_binds[b][s]) : "none");
      bool placed = false;
      for (std::string& line : doc.lines)
        if (launcher_ini_line_sets(line, key)) {
          line = text;
          placed = true;
          break;
        }
      if (!placed) doc.lines.push_back(text);
    }
  std::string out = launcher_ini_doc_text(doc);
  launcher_file_replace(path, out.data(), out.size());
}

void ensure(const char* path) {
  if (!s_gb_binds_init) vui_gb_binds_init(path);
}

bool in_range(int b, int s) { return b >= 0 && b < 8 && s >= 0 && s < 2; }

}  // namespace

void vui_gb_binds_init(const char* path) {
  std::memcpy(s_gb_binds, kGbDefaults, sizeof s_gb_binds);
  if (path) gb_load_prefs(path);
  remove_duplicates();
  s_gb_binds_init = true;
}

int vui_gb_binds_get_slot(const char* path, int button, int slot) {
  ensure(path);
  return in_range(button, slot) ? s_gb_binds[button][slot] : 0;
}

void vui_gb_binds_set_slot(const char* path, int button, int slot, int code) {
  ensure(path);
  if (!in_range(button, slot) || code < 0 || code >= 512) return;
  if (code)
    for (auto& b : s_gb_binds)
      for (int& c : b)
        if (c == code) c = 0;
  s_gb_binds[button][slot] = code;
  gb_write_prefs(path);
}

int vui_gb_binds_get(const char* path, int button) { return vui_gb_binds_get_slot(path, button, 0); }
void vui_gb_binds_set(const char* path, int button, int code) { vui_gb_binds_set_slot(path, button, 0, code); }

void vui_gb_binds_reset(const char* path) {
  ensure(path);
  std::memcpy(s_gb_binds, kGbDefaults, sizeof s_gb_binds);
  gb_write_prefs(path);
}

void vui_gb_binds_forget() { s_gb_binds_init = false; }
