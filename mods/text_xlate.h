// In-game text translation: a translation table (a line-oriented TOML
// subset) says which game text bytes in the cartridge image, work RAM and
// video RAM to replace with another language's bytes; the runtime writes them
// once per frame wherever memory still holds text the table knows.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace text_xlate {

struct Glyph {
  std::string text;  // one UTF-8 character
  std::vector<uint8_t> bytes;
};

struct Patch {
  std::string kind;
  uint32_t address = 0;
  std::vector<uint8_t> source;
  std::map<std::string, std::vector<uint8_t>> translated_bytes;
  std::map<std::string, std::string> translated_text;
  uint32_t guard_address = 0;
  std::vector<uint8_t> guard;
};

struct State {
  std::string table;
  std::string default_lang = "en";
  std::string language = "off";
  std::map<std::string, std::string> language_fallbacks;
  std::string last_error;
  std::vector<Glyph> glyphs;
  std::vector<Patch> rom_patches, ram_patches, vram_patches;
  bool enabled = false;
  bool rom_dirty = true;
  bool vram_dirty = true;
  uint64_t ram_applies = 0, rom_applies = 0, vram_applies = 0;
};

// The process-wide state, created on first use.
State& state();

std::string trim(const std::string& text);
bool parse_u32(const std::string& text, uint32_t* out);
bool parse_string(const std::string& text, std::string* out);
bool parse_hex(const std::string& text, std::vector<uint8_t>* out);
// Reads a table into state(); on false `error` holds the message.
bool parse_table(const std::string& path, std::string* error);

std::vector<std::string> language_chain(const std::string& language);
bool encode_text(const std::string& text, std::vector<uint8_t>* out, std::string* error);

}  // namespace text_xlate

bool snes_text_xlate_init_c(const char* table_path, const char* language);
void snes_text_xlate_shutdown_c();
void snes_text_xlate_set_language_c(const char* language);
void snes_text_xlate_identity_c(char* buffer, int capacity);
const char* snes_text_xlate_last_error_c();
// Called by the PPU after every write through $2118/$2119.
void snes_text_xlate_on_vram_write_c(uint32_t vram_word_address);
void snes_text_xlate_on_frame_c();
int snes_text_xlate_debug_json_c(const char* command, char* buffer, int capacity);
