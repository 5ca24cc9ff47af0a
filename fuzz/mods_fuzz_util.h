// Helpers of the mod runtime's fuzz targets: text of the line grammar made
// from fuzz bytes, and one scratch folder per process.
#pragma once

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

// Each byte of 0x80 and above picks a token, so that headers, keys, strings
// and escapes come up often.

inline std::string mods_tokens_to_text(const uint8_t* data, size_t size) {
  static const char* const kTokens[] = {
      "\n", "\n", " ", "=", "\"", "\\", "#", ",", "[[", "]]", "[", "]", "\r\n", "\t",
      "[[target]]\n", "[[feature]]\n", "[[option]]\n", "[[option.choice]]\n", "[[plugin]]\n", "[[resource]]\n",
      "[[external_rom]]\n", "[[variant]]\n", "[[patch]]\n", "[[package]]\n", "[[shared_resource]]\n",
      "[feature.values]\n", "format_version = 1\n", "id = ", "version = ", "name = ", "feature = ", "package_id = ",
      "feature_id = ", "path = ", "enabled = ", "type = ", "default = ", "min = ", "max = ", "step = ", "value = ",
      "label = ", "size = ", "required = ", "module = ", "save_namespace = ", "source_rom = ", "patch = ",
      "file = ", "boot_pokes = ", "boot_entry = ", "selector_wram = ", "shared_key = ", "game_id = ",
      "rom_sha256 = ", "sha256 = ", "\"f\"", "\"a.b\"", "\"1.0.0\"", "\"\"", "\"x\\\"y\"", "\"\\n\\t\"", "true",
      "false", "0", "-1", "5", "0x8000", "9223372036854775807", "\"choice\"", "\"integer\"", "\"boolean\"",
      "\"0x10=1,0x20=2\"", "\"0x1FFFF=255\"", "\"../x\"", "\"folder\"",
      "\"5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a5a\""};
  constexpr size_t kCount = sizeof kTokens / sizeof kTokens[0];
  std::string text;
  for (size_t i = 0; i < size; ++i) {
    uint8_t b = data[i];
    if (b < 0x80 || b - 0x80u >= kCount) text.push_back(static_cast<char>(b & 0x7F ? b : '\n'));
    else text += kTokens[b - 0x80];
  }
  return text;
}

// One folder per process, kept in a pointer that outlives the exit handler.
inline const std::filesystem::path& mods_fuzz_scratch() {
  static const std::filesystem::path* dir = [] {
    std::string t = (std::filesystem::temp_directory_path() / "kavoset_fuzz_mods_XXXXXX").string();
    char* p = mkdtemp(t.data());
    if (!p) std::abort();
    auto* d = new std::filesystem::path(p);
    std::atexit([] {
      std::error_code ec;
      std::filesystem::remove_all(mods_fuzz_scratch(), ec);
    });
    return d;
  }();
  return *dir;
}

inline void mods_fuzz_write(const std::filesystem::path& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The input as text: raw bytes, or tokens when the first byte is odd.
inline std::string mods_fuzz_text(const uint8_t* data, size_t size) {
  return (data[0] & 1) ? mods_tokens_to_text(data + 1, size - 1)
                       : std::string(reinterpret_cast<const char*>(data + 1), size - 1);
}
