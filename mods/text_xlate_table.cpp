// Reader of translation tables.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "base/player_files.h"
#include "base/text_lines.h"
#include "mods/mod_runtime.h"
#include "mods/text_xlate.h"

namespace text_xlate {

std::string trim(const std::string& s) { return std::string(text_trim(s)); }

static int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool parse_u32(const std::string& text, uint32_t* out) {
  std::string t = trim(text);
  uint64_t v = 0;
  size_t i = 0;
  int base = 10;
  if (t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    base = 16;
    i = 2;
  }
  if (i >= t.size()) return false;
  for (; i < t.size(); ++i) {
    int d = base == 16 ? hex_digit(t[i]) : (t[i] >= '0' && t[i] <= '9' ? t[i] - '0' : -1);
    if (d < 0) return false;
    v = v * base + (uint64_t)d;
    if (v > 0xFFFFFFFFull) return false;
  }
  *out = (uint32_t)v;
  return true;
}

bool parse_string(const std::string& text, std::string* out) {
  std::string t = trim(text);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return false;
  std::string r;
  size_t end = t.size() - 1;
  for (size_t i = 1; i < end; ++i) {
    char c = t[i];
    if (c != '\\') {
      r += c;
      continue;
    }
    if (i + 1 >= end) return false;  // a backslash right before the closing quote
    char n = t[++i];
    switch (n) {
      case '"': r += '"'; break;
      case '\\': r += '\\'; break;
      case 'n': r += '\n'; break;
      case 'r': r += '\r'; break;
      case 't': r += '\t'; break;
      default: return false;
    }
  }
  *out = r;
  return true;
}

bool parse_hex(const std::string& text, std::vector<uint8_t>* out) {
  std::string s;
  if (!parse_string(text, &s)) return false;
  std::string digits;
  for (char c : s) {
    if (kTextSpace.find(c) != std::string_view::npos || c == '-' || c == ':' || c == '_') continue;
    if (hex_digit(c) < 0) return false;
    digits += c;
  }
  if (digits.size() % 2) return false;
  std::vector<uint8_t> r;
  for (size_t i = 0; i < digits.size(); i += 2) r.push_back((uint8_t)(hex_digit(digits[i]) << 4 | hex_digit(digits[i + 1])));
  *out = r;
  return true;
}

static bool ends_with(const std::string& s, const char* suffix) {
  size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

static void patch_key(Patch& p, const std::string& key, const std::string& value) {
  uint32_t n;
  std::vector<uint8_t> bytes;
  std::string text;
  if ((key == "address" || key == "addr") && parse_u32(value, &n)) {
    p.address = n;
  } else if ((key == "src_hex" || key == "source_hex") && parse_hex(value, &bytes)) {
    p.source = bytes;
  } else if (key == "guard_address" && parse_u32(value, &n)) {
    p.guard_address = n;
  } else if (key == "guard_hex" && parse_hex(value, &bytes)) {
    p.guard = bytes;
  } else if (key.size() >= 5 && ends_with(key, "_hex") && parse_hex(value, &bytes)) {
    p.translated_bytes[key.substr(0, key.size() - 4)] = bytes;
  } else if (parse_string(value, &text)) {
    p.translated_text[key] = text;
  }
}

constexpr size_t kTableFileMaxBytes = 16u << 20;

bool parse_table(const std::string& path, std::string* error) {
  State& st = state();
  // A regular file only, opened without waiting, of a bounded size.
  std::string why;
  size_t size = 0;
  char* bytes = ReadPlayerFile(path.c_str(), kTableFileMaxBytes, &size, &why);
  if (!bytes) {
    if (error) {
      *error = "cannot open translation table: " + path;
      if (access(path.c_str(), F_OK) == 0) *error += " (" + why + ")";
    }
    return false;
  }
  std::istringstream in(std::string(bytes, size));
  std::free(bytes);
  std::string line, section;
  Patch* patch = nullptr;
  Glyph* glyph = nullptr;
  uint64_t line_no = 0;
  while (std::getline(in, line)) {
    ++line_no;
    std::string t = RERIReriru::clean_line(line);  // the mod files' line grammar
    if (t.empty()) continue;
    if (t.size() >= 4 && t.compare(0, 2, "[[") == 0 && ends_with(t, "]]")) {
      section = trim(t.substr(2, t.size() - 4));
      patch = nullptr;
      glyph = nullptr;
      if (section == "glyph") {
        st.glyphs.emplace_back();
        glyph = &st.glyphs.back();
      } else if (section == "rom_patch" || section == "ram_patch" || section == "entry" ||
                 section == "glyph_label" || section == "vram_patch") {
        std::vector<Patch>& list = section == "rom_patch"    ? st.rom_patches
                                   : section == "vram_patch" ? st.vram_patches
                                                             : st.ram_patches;
        list.emplace_back();
        patch = &list.back();
        patch->kind = section;
      }
      continue;
    }
    std::string_view k, v;
    if (!text_split_key_value(t, &k, &v)) {
      if (error) *error = "invalid translation line " + std::to_string(line_no);
      return false;
    }
    std::string key(k), value(v);
    std::string text;
    std::vector<uint8_t> bytes;
    if (section.empty()) {
      if (key == "default_lang") {
        if (parse_string(value, &text)) st.default_lang = text;
      } else if (key.compare(0, 9, "fallback_") == 0) {
        if (parse_string(value, &text)) st.language_fallbacks[key.substr(9)] = text;
      } else if (key.size() > 9 && ends_with(key, "_fallback")) {
        if (parse_string(value, &text)) st.language_fallbacks[key.substr(0, key.size() - 9)] = text;
      }
    } else if (glyph) {
      if ((key == "char" || key == "utf8") && parse_string(value, &text)) glyph->text = text;
      else if ((key == "hex" || key == "bytes_hex") && parse_hex(value, &bytes)) glyph->bytes = bytes;
    } else if (patch) {
      patch_key(*patch, key, value);
    }
  }
  std::vector<Glyph> kept;
  for (Glyph& g : st.glyphs)
    if (!g.text.empty() && !g.bytes.empty()) kept.push_back(std::move(g));
  st.glyphs = std::move(kept);
  return true;
}

}  // namespace text_xlate
