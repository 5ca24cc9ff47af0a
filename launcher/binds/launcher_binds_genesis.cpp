#include "launcher/binds/launcher_binds_genesis.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "launcher/model/launcher_ini_writer.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

const char* const kGenKeyName[12] = {"Up", "Down", "Left", "Right", "A", "B", "C", "Start", "X", "Y", "Z", "Mode"};
const int kGenDefaultKeyP1[12] = {82, 81, 80, 79, 29, 27, 6, 40, 4, 22, 7, 42};
const int kGenDefaultKeyP2[12] = {12, 14, 13, 15, 17, 16, 54, 229, 24, 18, 19, 56};
const int kGenDefaultPad[12] = {11, 12, 13, 14, 1, 0, 2, 6, 3, 9, 10, 4};

struct PadBind {
  int kind, code, sign;
};

int s_key[4][12];
PadBind s_pad[4][12];
bool s_init;

void defaults_for(int p) {
  for (int b = 0; b < 12; ++b) {
    s_key[p][b] = p == 0 ? kGenDefaultKeyP1[b] : p == 1 ? kGenDefaultKeyP2[b] : 0;
    s_pad[p][b] = {1, kGenDefaultPad[b], 0};
  }
}

void gen_load_ini(const char* path) {
  FILE* f = path ? OpenPlayerFileStream(path, kSettingsFileMaxBytes, nullptr) : nullptr;
  if (!f) return;
  char buf[512];
  int player = -1;
  while (ReadPlayerFileLine(f, buf, sizeof buf)) {
    std::string line(text_trim(buf, kTextLineBlanks));
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      size_t close = line.find(']');
      if (close == std::string::npos) continue;
      std::string name = line.substr(1, close - 1);
      player = -1;
      for (int p = 0; p < 4; ++p)
        if (name == "input.p" + std::to_string(p + 1)) player = p;
      continue;
    }
    std::string_view k, v;
    if (!text_split_key_value(line, &k, &v, kTextBlanks) || player < 0) continue;
    std::string key(k), val(v);
    for (int b = 0; b < 12; ++b) {
      if (key == std::string("key.") + kGenKeyName[b]) s_key[player][b] = (int)std::strtol(val.c_str(), nullptr, 10);
      if (key != std::string("pad.") + kGenKeyName[b]) continue;
      PadBind& pb = s_pad[player][b];
      pb = {0, 0, 0};
      if (val.rfind("button:", 0) == 0) {
        pb = {1, (int)std::strtol(val.c_str() + 7, nullptr, 10), 0};
      } else if (val.rfind("axis:", 0) == 0) {
        size_t last = val.rfind(':');
        pb = {2, (int)std::strtol(val.c_str() + 5, nullptr, 10), last + 1 < val.size() && val[last + 1] == '-' ? -1 : 1};
      }
    }
  }
  std::fclose(f);
}

bool starts_after_blanks(const std::string& line, const std::string& prefix) {
  size_t a = line.find_first_not_of(" \t");
  return a != std::string::npos && !line.compare(a, prefix.size(), prefix);
}

void gen_write_player(const char* path, int p) {
  if (!path) return;
  LauncherIniDoc doc;
  if (!launcher_ini_doc_read(path, &doc)) return;
  std::vector<std::string>& lines = doc.lines;
  std::string header = "[input.p" + std::to_string(p + 1) + "]";
  std::vector<std::pair<std::string, std::string>> store;
  for (int b = 0; b < 12; ++b) store.push_back({std::string("key.") + kGenKeyName[b], std::to_string(s_key[p][b])});
  for (int b = 0; b < 12; ++b) {
    const PadBind& pb = s_pad[p][b];
    std::string v = pb.kind == 1   ? "button:" + std::to_string(pb.code)
                    : pb.kind == 2 ? "axis:" + std::to_string(pb.code) + ":" + (pb.sign < 0 ? "-" : "+")
                                   : "none";
    store.push_back({std::string("pad.") + kGenKeyName[b], v});
  }
  size_t start = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (starts_after_blanks(lines[i], header)) {
      start = i;
      break;
    }
  if (start == lines.size()) {
    if (!lines.empty() && !lines.back().empty()) lines.push_back("");
    lines.push_back(header);
    for (auto& kv : store) lines.push_back(kv.first + " = " + kv.second);
  } else {
    for (auto& kv : store) {
      size_t end = start + 1;
      while (end < lines.size() && !starts_after_blanks(lines[end], "[")) ++end;
      std::string text = kv.first + " = " + kv.second;
      bool placed = false;
      size_t last = start;
      for (size_t i = start + 1; i < end && !placed; ++i) {
        if (launcher_ini_line_sets(lines[i], kv.first)) lines[i] = text, placed = true;
        if (lines[i].find_first_not_of(" \t") != std::string::npos) last = i;
      }
      if (!placed) {
        for (size_t i = start + 1; i < end; ++i)
          if (lines[i].find_first_not_of(" \t") != std::string::npos) last = i;
        lines.insert(lines.begin() + (long)last + 1, text);
      }
    }
  }
  std::string out = launcher_ini_doc_text(doc);
  launcher_file_replace(path, out.data(), out.size());
}

void ensure(const char* path) {
  if (!s_init) vui_genesis_binds_init(path);
}

bool in_range(int p, int b) { return p >= 0 && p < 4 && b >= 0 && b < 12; }

}  // namespace

void vui_genesis_binds_init(const char* path) {
  for (int p = 0; p < 4; ++p) defaults_for(p);
  gen_load_ini(path);
  s_init = true;
}

int vui_genesis_binds_get_key(const char* path, int player, int button) {
  ensure(path);
  return in_range(player, button) ? s_key[player][button] : 0;
}

void vui_genesis_binds_get_pad(const char* path, int player, int button, int* kind_out, int* code_out, int* sign_out) {
  ensure(path);
  PadBind pb = in_range(player, button) ? s_pad[player][button] : PadBind{0, 0, 0};
  if (kind_out) *kind_out = pb.kind;
  if (code_out) *code_out = pb.code;
  if (sign_out) *sign_out = pb.sign;
}

void vui_genesis_binds_set_key(const char* path, int player, int button, int code) {
  ensure(path);
  if (!in_range(player, button)) return;
  s_key[player][button] = code;
  gen_write_player(path, player);
}

void vui_genesis_binds_set_pad(const char* path, int player, int button, int kind, int code, int sign) {
  ensure(path);
  if (!in_range(player, button)) return;
  s_pad[player][button] = {kind, code, kind == 2 ? (sign < 0 ? -1 : 1) : 0};
  gen_write_player(path, player);
}

void vui_genesis_binds_reset(const char* path, int player) {
  ensure(path);
  if (player < 0 || player > 3) return;
  defaults_for(player);
  gen_write_player(path, player);
}

void vui_genesis_binds_forget() { s_init = false; }
