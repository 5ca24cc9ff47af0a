// Scratch folders, file helpers and manifest text for the mod runtime tests.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "mods/mod_runtime.h"
#include "tests/common/test_dir.h"

namespace fs = std::filesystem;

// A fresh folder named for the running test, removed at scope end.
struct ScratchDir {
  testdir::TempDir dir;
  fs::path path{dir.path};
  fs::path operator/(const std::string& name) const { return path / name; }
};

inline void write_bytes(const fs::path& path, const std::string& bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
}

inline std::string read_bytes(const fs::path& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return "<missing>";
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

// The shipped descriptor's image id (game/game_rtl.cpp): the test host hands
// the mod runtime the same, so a package written like these fixtures is one
// the real program takes.
inline const char kGameId[] = "kavoset-usa";
// Digest of the synthetic image made by test_image().
inline std::string test_image() { return std::string(4096, '\x5A'); }
inline std::string test_image_sha() {
  std::string img = test_image();
  return RERIReriru::sha256_hex(reinterpret_cast<const uint8_t*>(img.data()), img.size());
}

// The package keys, one target for the test identity and one feature.
inline std::string manifest_head(const std::string& id = "demo", const std::string& version = "1.0.0") {
  return "format_version = 1\nid = \"" + id + "\"\nversion = \"" + version + "\"\nname = \"Demo\"\n\n[[target]]\n" +
         "game_id = \"" + kGameId + "\"\nrom_sha256 = \"" + test_image_sha() + "\"\n\n[[feature]]\nid = \"f\"\n" +
         "name = \"Feature\"\n";
}

// Writes <root>/packages/<id>/<version>/manifest.toml.
inline fs::path install(const fs::path& root, const std::string& id, const std::string& version,
                        const std::string& text) {
  fs::path dir = root / "packages" / id / version;
  write_bytes(dir / "manifest.toml", text);
  return dir;
}

// Restores an environment variable at scope end.
struct EnvGuard {
  std::string name;
  bool had;
  std::string value;
  explicit EnvGuard(const char* n) : name(n) {
    const char* v = std::getenv(n);
    had = v != nullptr;
    if (v) value = v;
  }
  ~EnvGuard() {
    if (had) setenv(name.c_str(), value.c_str(), 1);
    else unsetenv(name.c_str());
  }
};
