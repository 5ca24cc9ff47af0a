// Text translation runtime: applies the selected language's bytes once per frame.
#include "mods/text_xlate.h"

#include <cstdio>
#include <cstring>

#include "snes/machine/cart.h"
#include "snes/video/ppu.h"
#include "snes/machine/snes.h"

namespace text_xlate {

State& state() {
  static State s;
  return s;
}

static void reset_state() { state() = State{}; }

std::vector<std::string> language_chain(const std::string& language) {
  const State& st = state();
  std::vector<std::string> chain;
  std::string cur = language.empty() ? st.default_lang : language;
  for (int i = 0; i < 8; ++i) {
    if (cur.empty() || cur == "off") break;
    bool seen = false;
    for (const std::string& c : chain) seen = seen || c == cur;
    if (seen) break;
    chain.push_back(cur);
    auto it = st.language_fallbacks.find(cur);
    if (it == st.language_fallbacks.end()) break;
    cur = it->second;
  }
  return chain;
}

static size_t char_length(const std::string& text, size_t at) {
  uint8_t lead = (uint8_t)text[at];
  size_t n = 1;
  if ((lead & 0xE0) == 0xC0) n = 2;
  else if ((lead & 0xF0) == 0xE0) n = 3;
  else if ((lead & 0xF8) == 0xF0) n = 4;
  return at + n > text.size() ? 1 : n;
}

bool encode_text(const std::string& text, std::vector<uint8_t>* out, std::string* error) {
  const State& st = state();
  out->clear();
  for (size_t i = 0; i < text.size();) {
    size_t n = char_length(text, i);
    std::string ch = text.substr(i, n);
    const Glyph* g = nullptr;
    for (const Glyph& gl : st.glyphs)
      if (gl.text == ch) {
        g = &gl;
        break;
      }
    if (g) {
      out->insert(out->end(), g->bytes.begin(), g->bytes.end());
    } else if (n == 1 && (uint8_t)ch[0] < 0x80) {
      out->push_back((uint8_t)ch[0]);
    } else {
      if (error) *error = "missing glyph mapping for '" + ch + "'";
      return false;
    }
    i += n;
  }
  return true;
}

// The replacement bytes for `language`, or null when there are none.
static const std::vector<uint8_t>* patch_native_target(const Patch& p, const std::string& language,
                                                       std::vector<uint8_t>* scratch) {
  if (language.empty() || language == "off") return nullptr;
  for (const std::string& code : language_chain(language)) {
    auto b = p.translated_bytes.find(code);
    if (b != p.translated_bytes.end()) return &b->second;
    auto t = p.translated_text.find(code);
    if (t == p.translated_text.end()) continue;
    std::string err;
    if (encode_text(t->second, scratch, &err)) return scratch;
    state().last_error = err;
  }
  return nullptr;
}

static bool same(const std::vector<uint8_t>& v, const uint8_t* bytes, size_t length) {
  return v.size() == length && (length == 0 || std::memcmp(v.data(), bytes, length) == 0);
}

static bool patch_matches_any_target(const Patch& p, const uint8_t* bytes, size_t length) {
  if (same(p.source, bytes, length)) return true;
  for (const auto& [code, b] : p.translated_bytes)
    if (same(b, bytes, length)) return true;
  std::vector<uint8_t> enc;
  for (const auto& [code, t] : p.translated_text)
    if (encode_text(t, &enc, nullptr) && same(enc, bytes, length)) return true;
  return false;
}

// `length` bytes at `address` inside a target of `size` bytes, without wrap-around.
static bool fits(uint64_t address, uint64_t length, uint64_t size) { return length <= size && address <= size - length; }

static std::string effective_language() {
  const State& st = state();
  return st.language.empty() ? st.default_lang : st.language;
}

static void rom_pass(State& st, const std::string& lang) {
  std::vector<uint8_t> scratch;
  for (const Patch& p : st.rom_patches) {
    if (!g_snes) break;
    Cart* cart = g_snes->cart;
    if (!cart || !cart->rom || p.source.empty() || !fits(p.address, p.source.size(), cart->romSize)) continue;
    const std::vector<uint8_t>* target = patch_native_target(p, lang, &scratch);
    const std::vector<uint8_t>& bytes = target ? *target : p.source;  // "off" puts the game's own text back
    uint8_t* at = cart->rom + p.address;
    if (bytes.size() != p.source.size() || !patch_matches_any_target(p, at, bytes.size()) ||
        same(bytes, at, bytes.size()))
      continue;
    std::memcpy(at, bytes.data(), bytes.size());
    st.rom_applies++;
  }
  st.rom_dirty = false;
}

static void ram_pass(State& st, const std::string& lang) {
  std::vector<uint8_t> scratch;
  for (const Patch& p : st.ram_patches) {
    if (!g_snes) break;
    if (!g_snes->ram || p.source.empty()) continue;
    uint32_t off = (p.address >= 0x7E0000 && p.address <= 0x7FFFFF) ? p.address - 0x7E0000 : p.address;
    if (!fits(off, p.source.size(), 0x20000)) continue;
    const std::vector<uint8_t>* target = patch_native_target(p, lang, &scratch);
    if (!target || target->size() != p.source.size()) continue;
    uint8_t* at = g_snes->ram + off;
    if (!patch_matches_any_target(p, at, target->size()) || same(*target, at, target->size())) continue;
    std::memcpy(at, target->data(), target->size());
    st.ram_applies++;
  }
}

static uint8_t vram_byte(const Ppu* ppu, uint32_t a) {
  uint16_t w = ppu->vram[(a >> 1) & 0x7FFF];
  return (a & 1) ? (uint8_t)(w >> 8) : (uint8_t)w;
}

static void vram_pass(State& st, const std::string& lang) {
  std::vector<uint8_t> scratch, current;
  for (const Patch& p : st.vram_patches) {
    if (!g_ppu) break;
    if (p.source.empty() || !fits(p.address, p.source.size(), 0x10000)) continue;
    const std::vector<uint8_t>* target = patch_native_target(p, lang, &scratch);
    if (!target || target->size() != p.source.size()) continue;
    current.resize(p.source.size());
    for (size_t i = 0; i < current.size(); ++i) current[i] = vram_byte(g_ppu, p.address + (uint32_t)i);
    if (!p.guard.empty()) {
      if (!fits(p.guard_address, p.guard.size(), 0x10000)) continue;
      bool held = true;
      for (size_t i = 0; i < p.guard.size() && held; ++i) held = vram_byte(g_ppu, p.guard_address + (uint32_t)i) == p.guard[i];
      if (!held) continue;
    } else if (!patch_matches_any_target(p, current.data(), current.size())) {
      continue;
    }
    if (current == *target) continue;
    for (size_t i = 0; i < target->size(); ++i) {
      uint32_t a = p.address + (uint32_t)i;
      uint16_t& w = g_ppu->vram[(a >> 1) & 0x7FFF];
      w = (a & 1) ? (uint16_t)((w & 0x00FF) | (*target)[i] << 8) : (uint16_t)((w & 0xFF00) | (*target)[i]);
    }
    st.vram_applies++;
  }
  st.vram_dirty = false;
}

// JSON string contents: the short escapes, and \u00XX for the other control bytes.
static std::string json_escape(const std::string& s) {
  std::string r;
  for (char c : s) {
    switch (c) {
      case '\t': r += "\\t"; break;
      case '\n': r += "\\n"; break;
      case '\r': r += "\\r"; break;
      case '"': r += "\\\""; break;
      case '\\': r += "\\\\"; break;
      default:
        if ((uint8_t)c < 0x20 || c == 0x7F) {
          char buf[8];
          std::snprintf(buf, sizeof buf, "\\u%04X", (unsigned)(uint8_t)c);
          r += buf;
        } else {
          r += c;
        }
    }
  }
  return r;
}

}  // namespace text_xlate

using namespace text_xlate;

bool snes_text_xlate_init_c(const char* table_path, const char* language) {
  reset_state();
  State& st = state();
  if (!table_path || !table_path[0]) {
    st.last_error = "missing translation table path";
    return false;
  }
  st.table = table_path;
  st.language = (language && language[0]) ? language : "off";
  if (!parse_table(st.table, &st.last_error)) return false;
  st.enabled = true;
  st.vram_dirty = true;
  return true;
}

void snes_text_xlate_shutdown_c() { reset_state(); }

void snes_text_xlate_set_language_c(const char* language) {
  State& st = state();
  st.language = (language && language[0]) ? language : "off";
  st.rom_dirty = true;
  st.vram_dirty = true;
}

void snes_text_xlate_identity_c(char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return;
  const State& st = state();
  std::string id = (!st.enabled || st.language.empty()) ? "off" : st.language;
  std::snprintf(buffer, (size_t)capacity, "%s", id.c_str());
}

const char* snes_text_xlate_last_error_c() { return state().last_error.c_str(); }

void snes_text_xlate_on_vram_write_c(uint32_t) {
  State& st = state();
  if (st.enabled) st.vram_dirty = true;
}

// The PPU tells of every VRAM data port write wherever translation is part of the program.
[[maybe_unused]] static const bool s_vram_notify = (ppu_set_vram_write_notify(snes_text_xlate_on_vram_write_c), true);

void snes_text_xlate_on_frame_c() {
  State& st = state();
  if (!st.enabled) return;
  std::string lang = effective_language();
  if (st.rom_dirty) rom_pass(st, lang);
  ram_pass(st, lang);
  if (st.vram_dirty) vram_pass(st, lang);
}

int snes_text_xlate_debug_json_c(const char* command, char* buffer, int capacity) {
  if (!buffer || capacity <= 0) return 0;
  std::string out;
  if (!command || std::strcmp(command, "stats") == 0) {
    const State& st = state();
    std::vector<std::string> chain = language_chain(st.language);
    std::string eff = !chain.empty() ? chain.back() : (st.language.empty() ? st.default_lang : st.language);
    out = "{\"ok\":true,\"language\":\"" + json_escape(st.language) + "\",\"effective_language\":\"" +
          json_escape(eff) + "\",\"table\":\"" + json_escape(st.table) +
          "\",\"rom_patches\":" + std::to_string(st.rom_patches.size()) +
          ",\"ram_patches\":" + std::to_string(st.ram_patches.size()) +
          ",\"vram_patches\":" + std::to_string(st.vram_patches.size()) +
          ",\"glyphs\":" + std::to_string(st.glyphs.size()) +
          ",\"language_fallbacks\":" + std::to_string(st.language_fallbacks.size()) +
          ",\"rom_applies\":" + std::to_string(st.rom_applies) + ",\"ram_applies\":" + std::to_string(st.ram_applies) +
          ",\"vram_applies\":" + std::to_string(st.vram_applies) + "}";
  } else {
    out = "{\"ok\":false,\"error\":\"unsupported xlate command\"}";
  }
  std::snprintf(buffer, (size_t)capacity, "%s", out.c_str());
  return (int)out.size();
}
