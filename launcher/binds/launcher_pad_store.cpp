#include "launcher/binds/launcher_pad_store.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "launcher/model/launcher_ini_writer.h"
#include "launcher/model/launcher_model_internal.h"
#include "base/player_files.h"
#include "base/text_lines.h"

namespace {

constexpr int kInputs = 24;
constexpr int kPads = 16;

struct PadBindsMap {
  char guid[40];
  char name[64];
  int name_custom;
  int deadzone;
  char values[kInputs][48];
  int in_use;
};

struct PadBindsStore {
  const PadBindsSpec* spec;
  char global[kInputs][48];
  PadBindsMap maps[kPads];
  int initialised;
  char path[1024];
};

PadBindsStore s_stores[VUI_PAD_MAX_STORES];

int input_count(const PadBindsSpec* s) { return s->count < 0 ? 0 : (s->count > kInputs ? kInputs : s->count); }

const char* def_of(const PadBindsSpec* s, int i) { return s->defaults && s->defaults[i] ? s->defaults[i] : ""; }

void copy(char* dst, size_t size, const char* src) { lm_copy_text(dst, size, src); }

void lower_in_place(char* s) {
  for (; *s; ++s) *s = (char)std::tolower((unsigned char)*s);
}

// A GUID names a section header and a key: it must be clean text.
bool guid_ok(const char* g) {
  if (!g || !g[0] || !launcher_ini_text_clean(g, false)) return false;
  return !std::strchr(g, ']') && !std::strchr(g, '=');
}

bool name_ok(const char* n) { return n && n[0] && launcher_ini_text_clean(n, false); }

PadBindsMap* find_map(PadBindsStore* st, const char* guid) {
  if (!guid || !guid[0]) return nullptr;
  for (PadBindsMap& m : st->maps)
    if (m.in_use && !std::strcmp(m.guid, guid)) return &m;
  return nullptr;
}

PadBindsMap* alloc_map(PadBindsStore* st, const char* guid) {
  if (PadBindsMap* m = find_map(st, guid)) return m;
  for (PadBindsMap& m : st->maps) {
    if (m.in_use) continue;
    std::memset(&m, 0, sizeof m);
    m.in_use = 1;
    m.deadzone = lm_clamp(st->spec->default_deadzone, 0, 100);
    copy(m.guid, sizeof m.guid, guid);
    for (int i = 0; i < input_count(st->spec); ++i)
      copy(m.values[i], 48, st->global[i][0] ? st->global[i] : def_of(st->spec, i));
    return &m;
  }
  return nullptr;
}

void parse_mapping_line(const PadBindsSpec* spec, char values[][48], const std::string& key_in, const std::string& val) {
  char key[32];
  copy(key, sizeof key, key_in.c_str());
  lower_in_place(key);
  int idx = -1;
  for (int i = 0; i < input_count(spec); ++i)
    if (!std::strcmp(spec->keys[i], key)) idx = i;
  if (idx < 0) return;
  std::string v = val.substr(0, 47);
  v = std::string(text_trim(std::string_view(v).substr(0, v.find(','))));
  for (char& c : v) c = (char)std::tolower((unsigned char)c);
  if (v == "none" || v == "disabled") v.clear();
  copy(values[idx], 48, v.c_str());
}

std::string section_name(const std::string& line) {
  std::string name = line.substr(1, 95);
  name = name.substr(0, name.find(']'));
  for (char& c : name) c = (char)std::tolower((unsigned char)c);
  return name;
}

void load_ini(PadBindsStore* st) {
  FILE* f = OpenPlayerFileStream(st->path, kSettingsFileMaxBytes, nullptr);
  if (!f) return;
  char buf[256];
  std::string section;
  while (ReadPlayerFileLine(f, buf, sizeof buf)) {
    std::string line(text_trim(buf));
    if (line.empty() || line[0] == '#' || line[0] == ';') continue;
    if (line[0] == '[') {
      section = section_name(line);
      if (section.rfind("mapping.", 0) == 0 && section.size() > 8) alloc_map(st, section.c_str() + 8);
      continue;
    }
    std::string_view k, v;
    if (!text_split_key_value(line, &k, &v)) continue;
    std::string key(k), val(v);
    if (section == "mapping") {
      parse_mapping_line(st->spec, st->global, key, val);
    } else if (section.rfind("mapping.", 0) == 0 && section.size() > 8) {
      PadBindsMap* m = find_map(st, section.c_str() + 8);
      if (!m) continue;
      std::string k = key.substr(0, 31);
      for (char& c : k) c = (char)std::tolower((unsigned char)c);
      if (k == "deadzone")
        m->deadzone = lm_clamp((int)std::strtol(val.c_str(), nullptr, 10), 0, 100);
      else if (k == "name_custom")
        m->name_custom = std::strtol(val.c_str(), nullptr, 10) != 0;
      else if (k == "name") {
        if (!m->name[0]) copy(m->name, sizeof m->name, val.c_str());
      } else
        parse_mapping_line(st->spec, m->values, key, val);
    } else if (section == "gamepads") {
      std::string g = key.substr(0, 39);
      for (char& c : g) c = (char)std::tolower((unsigned char)c);
      if (PadBindsMap* m = alloc_map(st, g.c_str())) copy(m->name, sizeof m->name, val.c_str());
    }
  }
  std::fclose(f);
}

int key_width(const PadBindsSpec* s) {
  if (s->key_width > 0) return s->key_width;
  int w = 11;
  for (int i = 0; i < input_count(s); ++i) w = std::max(w, (int)std::strlen(s->keys[i]));
  return w;
}

void add_line(std::string* out, int width, const char* key, const char* value) {
  char line[160];
  std::snprintf(line, sizeof line, "%-*s = %s\n", width, key, value);
  *out += line;
}

void write_ini(PadBindsStore* st) {
  const PadBindsSpec* spec = st->spec;
  std::string out;
  FILE* f = OpenPlayerFileStream(st->path, kSettingsFileMaxBytes, nullptr);
  if (f) {
    std::string text;
    char chunk[4096];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) text.append(chunk, n);
    std::fclose(f);
    bool owned = false;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t nl = text.find('\n', pos);
      std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
      pos = nl == std::string::npos ? text.size() : nl + 1;
      if (line.empty()) continue;
      size_t a = line.find_first_not_of(" \t");
      if (a != std::string::npos && line[a] == '[') {
        std::string name = section_name(line.substr(a));
        owned = name == "mapping" || name == "gamepads" || name.rfind("mapping.", 0) == 0;
      }
      if (owned) continue;
      out += line;
      out += '\n';
    }
  }
  if (out.empty() && spec->seed_text) out = spec->seed_text;
  int w = key_width(spec);
  bool any_name = false;
  for (const PadBindsMap& m : st->maps) any_name |= m.in_use && m.name[0];
  if (any_name) {
    out += "[gamepads]\n";
    for (const PadBindsMap& m : st->maps)
      if (m.in_use && m.name[0]) out += std::string(m.guid) + " = " + m.name + "\n";
    out += "\n";
  }
  out += "[mapping]\n";
  for (int i = 0; i < input_count(spec); ++i) add_line(&out, w, spec->keys[i], st->global[i][0] ? st->global[i] : "none");
  out += "\n";
  for (const PadBindsMap& m : st->maps) {
    if (!m.in_use) continue;
    out += "[mapping." + std::string(m.guid) + "]\n";
    add_line(&out, w, "deadzone", std::to_string(lm_clamp(m.deadzone, 0, 100)).c_str());
    add_line(&out, w, "name_custom", m.name_custom ? "1" : "0");
    for (int i = 0; i < input_count(spec); ++i) add_line(&out, w, spec->keys[i], m.values[i][0] ? m.values[i] : "none");
    out += "\n";
  }
  launcher_file_replace(st->path, out.data(), out.size());
}

bool heal_cardinals(const PadBindsSpec* s, char values[][48]) {
  int start = s->cardinal_start < 0 ? 0 : s->cardinal_start;
  int end = std::min(std::min(input_count(s), kInputs), start + s->cardinal_count);
  bool changed = false;
  for (int i = start; i < end; ++i) {
    if (!values[i][0] || !std::strcmp(values[i], def_of(s, i))) continue;
    for (int j = start; j < end; ++j) {
      if (j == i || std::strcmp(def_of(s, j), values[i]) || std::strcmp(values[j], def_of(s, j))) continue;
      copy(values[i], 48, def_of(s, i));
      changed = true;
      break;
    }
  }
  return changed;
}

bool has_probe_line(const PadBindsStore* st) {
  FILE* f = OpenPlayerFileStream(st->path, kSettingsFileMaxBytes, nullptr);
  if (!f) return false;
  char buf[256];
  bool found = false;
  while (!found && ReadPlayerFileLine(f, buf, sizeof buf)) {
    const char* p = text_trim_left_in_place(buf);
    for (const char* const* probe = st->spec->legacy_probes; *probe && !found; ++probe)
      found = !std::strncmp(p, *probe, std::strlen(*probe));
  }
  std::fclose(f);
  return found;
}

PadBindsStore* ensure_init(const PadBindsSpec* spec, const char* path) {
  if (!spec) return nullptr;
  PadBindsStore* st = nullptr;
  for (PadBindsStore& s : s_stores)
    if (s.spec == spec) st = &s;
  if (!st) {
    for (PadBindsStore& s : s_stores)
      if (!s.spec) {
        st = &s;
        break;
      }
    if (!st) {
      std::fprintf(stderr, "[pad_binds] no free store for spec %p — raise VUI_PAD_MAX_STORES\n", (const void*)spec);
      return nullptr;
    }
    std::memset(st, 0, sizeof *st);
    st->spec = spec;
  }
  if (st->initialised && path && st->path[0] && !std::strcmp(path, st->path)) return st;
  copy(st->path, sizeof st->path, path ? path : "input.ini");
  for (int i = 0; i < kInputs; ++i) copy(st->global[i], 48, i < input_count(spec) ? def_of(spec, i) : "");
  std::memset(st->maps, 0, sizeof st->maps);
  load_ini(st);
  bool healed = heal_cardinals(spec, st->global);
  for (PadBindsMap& m : st->maps)
    if (m.in_use) healed |= heal_cardinals(spec, m.values);
  // A file that is there but refused (a pipe, a device, too large) is not replaced.
  bool missing = PlayerFileMissing(st->path);
  bool readable = !missing && PlayerFileReadable(st->path, kSettingsFileMaxBytes);
  if (missing || (readable && (healed || (spec->legacy_probes && !has_probe_line(st))))) write_ini(st);
  st->initialised = 1;
  return st;
}

bool index_ok(const PadBindsSpec* s, int i) { return i >= 0 && i < input_count(s); }

}  // namespace

void vui_pad_binds_init(const PadBindsSpec* spec, const char* path) {
  for (PadBindsStore& s : s_stores)
    if (spec && s.spec == spec) s.initialised = 0;
  ensure_init(spec, path);
}

void vui_pad_binds_set(const PadBindsSpec* spec, const char* path, const char* guid, int index, int kind, int code,
                       int sign) {
  PadBindsStore* st = ensure_init(spec, path);
  if (!st || !guid_ok(guid) || !index_ok(spec, index)) return;
  PadBindsMap* m = alloc_map(st, guid);
  if (!m) return;
  m->values[index][0] = 0;
  if (kind == 1) {
    const char* n = SDL_GetGamepadStringForButton((SDL_GamepadButton)code);
    copy(m->values[index], 48, n ? n : "");
  } else if (kind == 2) {
    const char* n = SDL_GetGamepadStringForAxis((SDL_GamepadAxis)code);
    char text[32];
    std::snprintf(text, sizeof text, "%s%c", n ? n : "axis", sign < 0 ? '-' : '+');
    copy(m->values[index], 48, text);
  }
  write_ini(st);
}

void vui_pad_binds_reset(const PadBindsSpec* spec, const char* path, const char* guid) {
  PadBindsStore* st = ensure_init(spec, path);
  if (!st || !guid_ok(guid)) return;
  PadBindsMap* m = alloc_map(st, guid);
  if (!m) return;
  for (int i = 0; i < input_count(spec); ++i) copy(m->values[i], 48, def_of(spec, i));
  write_ini(st);
}

void vui_pad_binds_remember(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                            int deadzone) {
  PadBindsStore* st = ensure_init(spec, path);
  if (!st || !guid_ok(guid)) return;
  PadBindsMap* m = alloc_map(st, guid);
  if (!m) return;
  if (name_ok(name) && std::strcmp(name, "Gamepad") && (!m->name_custom || !m->name[0]))
    copy(m->name, sizeof m->name, name);
  if (deadzone >= 0) m->deadzone = deadzone > 100 ? 100 : deadzone;
  write_ini(st);
}

void vui_pad_binds_save_profile(const PadBindsSpec* spec, const char* path, const char* guid, const char* name,
                                int custom, int deadzone) {
  PadBindsStore* st = ensure_init(spec, path);
  if (!st || !guid_ok(guid)) return;
  PadBindsMap* m = alloc_map(st, guid);
  if (!m) return;
  if (name_ok(name)) copy(m->name, sizeof m->name, name);
  m->name_custom = custom != 0;
  m->deadzone = lm_clamp(deadzone < 0 ? spec->default_deadzone : deadzone, 0, 100);
  write_ini(st);
}

void vui_pad_binds_rename(const PadBindsSpec* spec, const char* path, const char* guid, const char* name) {
  PadBindsStore* st = ensure_init(spec, path);
  if (!st || !guid_ok(guid) || !name_ok(name)) return;
  PadBindsMap* m = alloc_map(st, guid);
  if (!m) return;
  copy(m->name, sizeof m->name, name);
  m->name_custom = 1;
  write_ini(st);
}

void vui_pad_binds_delete(const PadBindsSpec* spec, const char* path, const char* guid) {
  PadBindsStore* st = ensure_init(spec, path);
  if (!st) return;
  PadBindsMap* m = find_map(st, guid);
  if (!m) return;
  std::memset(m, 0, sizeof *m);
  write_ini(st);
}

void vui_pad_binds_label(const PadBindsSpec* spec, const char* path, const char* guid, int index, char* dst,
                         int dst_size) {
  if (!dst || dst_size <= 0) return;
  dst[0] = 0;
  PadBindsStore* st = ensure_init(spec, path);
  const char* text = "";
  if (st && index_ok(spec, index)) {
    PadBindsMap* m = find_map(st, guid);
    if (m && m->values[index][0])
      text = m->values[index];
    else if (st->global[index][0])
      text = st->global[index];
    else
      text = def_of(spec, index);
  }
  copy(dst, (size_t)dst_size, text[0] ? text : "(unbound)");
}

int vui_pad_binds_known_count(const PadBindsSpec* spec, const char* path) {
  PadBindsStore* st = ensure_init(spec, path);
  int n = 0;
  if (st)
    for (const PadBindsMap& m : st->maps) n += m.in_use != 0;
  return n;
}

void vui_pad_binds_generated_name(const char* guid, char* dst, int dst_size) {
  if (!dst || dst_size <= 0) return;
  size_t n = guid ? std::strlen(guid) : 0;
  char text[64];
  if (n >= 8)
    std::snprintf(text, sizeof text, "Controller \u2026%s", guid + n - 8);
  else
    std::snprintf(text, sizeof text, "Controller");
  copy(dst, (size_t)dst_size, text);
}

int vui_pad_binds_known_at(const PadBindsSpec* spec, const char* path, int i, char* guid_out, int guid_size,
                           char* name_out, int name_size) {
  PadBindsStore* st = ensure_init(spec, path);
  if (!st || i < 0) return 0;
  for (const PadBindsMap& m : st->maps) {
    if (!m.in_use || i-- > 0) continue;
    if (guid_out && guid_size > 0) copy(guid_out, (size_t)guid_size, m.guid);
    if (name_out && name_size > 0) {
      if (m.name[0] && std::strcmp(m.name, "Gamepad"))
        copy(name_out, (size_t)name_size, m.name);
      else
        vui_pad_binds_generated_name(m.guid, name_out, name_size);
    }
    return 1;
  }
  return 0;
}

void vui_pad_binds_name(const PadBindsSpec* spec, const char* path, const char* guid, char* dst, int dst_size) {
  if (!dst || dst_size <= 0) return;
  dst[0] = 0;
  PadBindsStore* st = ensure_init(spec, path);
  if (PadBindsMap* m = st ? find_map(st, guid) : nullptr) copy(dst, (size_t)dst_size, m->name);
}

int vui_pad_binds_name_is_custom(const PadBindsSpec* spec, const char* path, const char* guid) {
  PadBindsStore* st = ensure_init(spec, path);
  PadBindsMap* m = st ? find_map(st, guid) : nullptr;
  return m ? m->name_custom : 0;
}

int vui_pad_binds_deadzone(const PadBindsSpec* spec, const char* path, const char* guid) {
  PadBindsStore* st = ensure_init(spec, path);
  PadBindsMap* m = st ? find_map(st, guid) : nullptr;
  return lm_clamp(m ? m->deadzone : (spec ? spec->default_deadzone : 0), 0, 100);
}

void vui_pad_binds_sibling_path(const char* ref_path, const char* file_name, char* dst, int dst_size) {
  if (!dst || dst_size <= 0) return;
  dst[0] = 0;
  if (!file_name || !file_name[0]) return;
  const char* a = ref_path ? std::strrchr(ref_path, '/') : nullptr;
  const char* b = ref_path ? std::strrchr(ref_path, '\\') : nullptr;
  const char* sep = a > b ? a : b;
  std::string out = sep ? std::string(ref_path, (size_t)(sep - ref_path + 1)) + file_name : std::string(file_name);
  copy(dst, (size_t)dst_size, out.c_str());
}

void vui_pad_binds_forget_all() { std::memset(s_stores, 0, sizeof s_stores); }
