// Archive fixtures for the mod archive tests: the system's zip tool, Python's
// zipfile for crafted names, and a raw ZIP builder for damaged structures.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "mods/mod_archive.h"
#include "tests/mods/mods_test_util.h"

inline std::string shell_quote(const std::string& s) {
  std::string out = "'";
  for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

// Runs a command inside dir with its output kept in log_dir (default dir); the
// exit status.
inline int run_quiet(const fs::path& dir, const std::string& command, const fs::path& log_dir = {}) {
  fs::path log = (log_dir.empty() ? dir : log_dir) / "cmd.log";
  std::string line = "cd " + shell_quote(dir.string()) + " && { " + command + " ; } >" + shell_quote(log.string()) +
                     " 2>&1";
  return std::system(line.c_str());
}

// Writes a Python script and runs it with the given arguments.
inline int run_python(const fs::path& dir, const std::string& script, const std::string& args = "") {
  fs::path file = dir / "fixture.py";
  write_bytes(file, script);
  return run_quiet(dir, "python3 " + shell_quote(file.string()) + " " + args);
}

// One entry of a hand-built ZIP.
struct RawEntry {
  std::string name;
  std::string data;  // the bytes stored in the archive
  uint16_t method = 0;
  uint16_t flags = 0;
  int64_t uncompressed = -1;  // -1: data's size
  int64_t crc = -1;           // -1: CRC of data
  int64_t local_offset = -1;  // -1: where the writer put it
};

inline void raw_put16(std::string& b, uint32_t v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
inline void raw_put32(std::string& b, uint32_t v) {
  raw_put16(b, v & 0xFFFF);
  raw_put16(b, v >> 16);
}

struct RawZip {
  std::vector<RawEntry> entries;
  std::string comment;
  int64_t count = -1, cd_offset = -1, cd_size = -1;  // -1: true values
};

inline std::string build_raw_zip(const RawZip& z) {
  std::string out;
  std::vector<uint32_t> offsets;
  for (const RawEntry& e : z.entries) {
    offsets.push_back(static_cast<uint32_t>(out.size()));
    raw_put32(out, 0x04034B50);
    raw_put16(out, 20);
    raw_put16(out, e.flags);
    raw_put16(out, e.method);
    raw_put32(out, 0);
    raw_put32(out, 0);  // the central directory's values rule
    raw_put32(out, 0);
    raw_put32(out, 0);
    raw_put16(out, static_cast<uint32_t>(e.name.size()));
    raw_put16(out, 0);
    out += e.name;
    out += e.data;
  }
  uint32_t cd = static_cast<uint32_t>(out.size());
  for (size_t i = 0; i < z.entries.size(); ++i) {
    const RawEntry& e = z.entries[i];
    raw_put32(out, 0x02014B50);
    raw_put16(out, 20);
    raw_put16(out, 20);
    raw_put16(out, e.flags);
    raw_put16(out, e.method);
    raw_put32(out, 0);
    raw_put32(out, e.crc >= 0 ? static_cast<uint32_t>(e.crc) : crc32_compute(e.data.data(), e.data.size()));
    raw_put32(out, static_cast<uint32_t>(e.data.size()));
    raw_put32(out, e.uncompressed >= 0 ? static_cast<uint32_t>(e.uncompressed) : static_cast<uint32_t>(e.data.size()));
    raw_put16(out, static_cast<uint32_t>(e.name.size()));
    raw_put32(out, 0);
    raw_put32(out, 0);
    raw_put32(out, 0);
    raw_put32(out, e.local_offset >= 0 ? static_cast<uint32_t>(e.local_offset) : offsets[i]);
    out += e.name;
  }
  uint32_t cd_size = static_cast<uint32_t>(out.size() - cd);
  raw_put32(out, 0x06054B50);
  raw_put32(out, 0);
  uint32_t n = z.count >= 0 ? static_cast<uint32_t>(z.count) : static_cast<uint32_t>(z.entries.size());
  raw_put16(out, n);
  raw_put16(out, n);
  raw_put32(out, z.cd_size >= 0 ? static_cast<uint32_t>(z.cd_size) : cd_size);
  raw_put32(out, z.cd_offset >= 0 ? static_cast<uint32_t>(z.cd_offset) : cd);
  raw_put16(out, static_cast<uint32_t>(z.comment.size()));
  out += z.comment;
  return out;
}

// Every path below a folder, relative, sorted; for "nothing else changed".
inline std::vector<std::string> tree_listing(const fs::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (fs::recursive_directory_iterator it(dir, ec), end; it != end; it.increment(ec))
    out.push_back(fs::relative(it->path(), dir, ec).generic_string());
  std::sort(out.begin(), out.end());
  return out;
}

// A scratch folder with an initialised runtime over <scratch>/mods.
struct RuntimeFixture : ::testing::Test {
  ScratchDir dir;
  fs::path root() const { return dir / "mods"; }
  void SetUp() override { init(); }
  void TearDown() override { RERIReriru::state() = RERIReriru::Runtime{}; }
  void init() {
    std::string error;
    ASSERT_TRUE(RERIReriru::mod_runtime_initialize(root(), kGameId, test_image_sha(), &error)) << error;
  }
  // Installs an archive file and returns the error text (empty on success).
  std::string install_file(const fs::path& archive, bool replace = false) {
    std::string id, version, error;
    bool ok = RERIReriru::install_archive(RERIReriru::state(), archive, id, version, &error, replace);
    if (ok && !error.empty()) return "success with an error text: " + error;
    return ok ? std::string() : (error.empty() ? "<failed without a message>" : error);
  }
  std::string install_bytes(const std::string& bytes, bool replace = false) {
    fs::path file = dir / "in.snesmod";
    write_bytes(file, bytes);
    return install_file(file, replace);
  }
  // Nothing but the mod root's own folders and installed packages remain.
  void expect_no_work_folders() {
    std::error_code ec;
    for (fs::directory_iterator it(root(), ec), end; it != end; it.increment(ec)) {
      std::string name = it->path().filename().string();
      EXPECT_NE(name.rfind(".staging-", 0), 0u) << name;
      EXPECT_NE(name.rfind(".incoming-", 0), 0u) << name;
      EXPECT_NE(name.rfind(".replaced-", 0), 0u) << name;
    }
  }
};

inline std::string to_hex(const std::string& s) {
  static const char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : s) {
    out += kHex[c >> 4];
    out += kHex[c & 15];
  }
  return out;
}

struct PyEntry {
  std::string name, data;
  bool deflate = true;
};

// A ZIP written by Python's zipfile with the names exactly as given.
inline int python_zip(const fs::path& dir, const fs::path& out, const std::vector<PyEntry>& entries) {
  std::string script = "import sys, zipfile\nz = zipfile.ZipFile(sys.argv[1], 'w')\n";
  for (const PyEntry& e : entries) {
    script += "i = zipfile.ZipInfo(bytes.fromhex('" + to_hex(e.name) + "').decode('ascii'))\n";
    script += std::string("i.compress_type = zipfile.") + (e.deflate ? "ZIP_DEFLATED" : "ZIP_STORED") + "\n";
    script += "z.writestr(i, bytes.fromhex('" + to_hex(e.data) + "'))\n";
  }
  script += "z.close()\n";
  return run_python(dir, script, shell_quote(out.string()));
}
