// Helpers shared by the archive, provider and mod-set sources.
#pragma once

#include <cstdint>
#include <string>

namespace RERIReriru {

// Nanoseconds since 1970 in decimal, for unique work names.
std::string clock_count();
// The text cut to size - 1 bytes plus a NUL; nothing for a null or empty buffer.
void copy_text(char* buffer, uint32_t size, const std::string& text);
void clear_text(char* buffer, uint32_t size);

}  // namespace RERIReriru
