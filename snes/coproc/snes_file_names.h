// Firmware and data file names are case-sensitive here: a name is tried as
// given, then with its file part in lower and in upper case.
#pragma once

#include <cctype>
#include <string>

// Calls try_one(path) for each distinct spelling until it returns non-zero;
// returns that result, or 0.
template <typename TryOne>
int snes_try_name_variants(const std::string& path, TryOne&& try_one) {
  if (int r = try_one(path)) return r;
  size_t cut = path.find_last_of("/\\");
  size_t base = cut == std::string::npos ? 0 : cut + 1;
  std::string lower = path, upper = path;
  for (size_t i = base; i < path.size(); i++) {
    lower[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(path[i])));
    upper[i] = static_cast<char>(std::toupper(static_cast<unsigned char>(path[i])));
  }
  if (lower != path)
    if (int r = try_one(lower)) return r;
  if (upper != path && upper != lower)
    if (int r = try_one(upper)) return r;
  return 0;
}
