// A file's SHA-256 in lowercase hex, as the program names images (by the
// system's sha256sum); empty when it cannot be taken.
#pragma once

#include <cstdio>
#include <cstring>
#include <string>

namespace testdir {

inline std::string file_sha256(const std::string& path) {
  std::string out;
  if (std::FILE* p = popen(("sha256sum '" + path + "'").c_str(), "r")) {
    char buf[80] = "";
    if (std::fgets(buf, sizeof buf, p)) out.assign(buf, strnlen(buf, 64));
    pclose(p);
  }
  return out;
}

}  // namespace testdir
