// The process-wide runtime record and the identifier rule.
#include "mods/mod_runtime.h"

#include "base/sha256.h"
#include "base/hex_text.h"

namespace RERIReriru {

Runtime& state() {
  static Runtime s_runtime;  // thread-safe on first use, destroyed at exit
  return s_runtime;
}

bool valid_id(std::string_view text) {
  if (text.empty() || text.size() > 96) return false;
  if (text.front() == '.' || text.back() == '.') return false;
  for (char c : text) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' || c == '-';
    if (!ok) return false;
  }
  return true;
}

bool is_lower_hex(std::string_view text, size_t digits) {
  if (text.size() != digits) return false;
  for (char c : text)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string sha256_hex(const uint8_t* data, size_t length) {
  uint8_t digest[32];
  sha256_compute(data, length, digest);
  return hex_string(digest, 32);
}

}  // namespace RERIReriru
