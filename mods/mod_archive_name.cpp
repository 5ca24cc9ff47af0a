// The entry-name safety test shared by the archive reader and the export,
// the digest text and the unique work names under the mod folder.
#include <chrono>

#include "mods/mod_archive.h"
#include "mods/mod_archive_internal.h"
#include "base/hex_text.h"

namespace RERIReriru {

bool safe_archive_name(std::string_view name) {
  if (name.empty() || name.size() > kArchiveMaxName) return false;
  if (name[0] == '/' || name[0] == '\\') return false;
  if (name.size() >= 2 && name[1] == ':' && ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z')))
    return false;
  // A NUL would make the checked name differ from the one the system opens.
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F) return false;
  std::filesystem::path normal = std::filesystem::path(std::string(name)).lexically_normal();
  for (const auto& part : normal) {
    const std::string& s = part.native();
    if (s.empty() || s == "." || s == ".." || s == "/") return false;
  }
  return !normal.empty();
}

std::string hex32(const uint8_t digest[32]) { return hex_string(digest, 32); }

std::string clock_count() {
  auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch());
  return std::to_string(ns.count());
}

void copy_text(char* buffer, uint32_t size, const std::string& text) {
  if (!buffer || size == 0) return;
  size_t n = text.size() < size - 1 ? text.size() : size - 1;
  text.copy(buffer, n);
  buffer[n] = 0;
}

void clear_text(char* buffer, uint32_t size) {
  if (buffer && size) buffer[0] = 0;
}

}  // namespace RERIReriru
