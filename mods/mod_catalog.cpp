// The catalog of installed packages: <root>/packages/<id>/<version>/manifest.toml,
// plus the engine-owned coverage package. Also the capped whole-file reader and
// the image digest its neighbours share.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <system_error>

#include "base/rom_image.h"
#include "base/player_files.h"
#include "mods/mod_runtime.h"

namespace fs = std::filesystem;

namespace RERIReriru {

static const char kCoverageId[] = "rerireriru.diagnostics.coverage";

static bool fail_with(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

static Package coverage_package(const Runtime& runtime) {
  Package p;
  p.builtin = true;
  p.id = kCoverageId;
  p.version = "1.0.0";
  p.name = "Developer diagnostics";
  p.author = "rerireriru";
  p.description = "Local diagnostics shared by every SNES game.";
  p.targets.push_back({runtime.game_id, runtime.rom_sha256});
  Feature f;
  f.id = "capture";
  f.name = "Coverage Capture";
  f.description =
      "Record interpreted code and AOT candidates to local files. Checkpoints are saved automatically during play "
      "and on exit.";
  f.group = "Developer";
  p.features.push_back(f);
  return p;
}

bool scan(Runtime& runtime, std::string* error) {
  runtime.packages.clear();
  runtime.failed_file.clear();
  std::error_code ec;
  fs::path packages = runtime.root / "packages";
  fs::create_directories(packages, ec);
  auto folder_failed = [&](const std::string& message) {
    runtime.failed_file = "packages";
    return fail_with(error, message);
  };
  if (ec) return folder_failed("cannot create mods directory: " + ec.message());
  auto listing_failed = [&](const std::error_code& e) {
    return folder_failed("cannot scan mods directory: " + e.message());
  };
  fs::directory_iterator outer(packages, ec), end;
  if (ec) return listing_failed(ec);
  for (; outer != end; outer.increment(ec)) {
    std::error_code q;
    if (!outer->is_directory(q)) continue;
    fs::directory_iterator inner(outer->path(), ec);
    if (ec) return listing_failed(ec);
    for (; inner != end; inner.increment(ec)) {
      if (!inner->is_directory(q)) continue;
      fs::path manifest = inner->path() / "manifest.toml";
      if (!fs::is_regular_file(manifest, q)) continue;
      Package pkg;
      runtime.failed_file = manifest.lexically_relative(runtime.root).generic_string();
      if (!read_manifest(manifest, pkg, error)) return false;
      if (pkg.id != outer->path().filename().string() || pkg.version != inner->path().filename().string())
        return fail_with(error, "package directory does not match manifest: " + manifest.string());
      if (pkg.id == kCoverageId)
        return fail_with(error, "Coverage Capture is an engine-owned mod; it cannot be replaced by a package.");
      runtime.failed_file.clear();
      pkg.directory = inner->path();
      std::string id = pkg.id, version = pkg.version;
      runtime.packages[id][version] = std::move(pkg);
    }
    if (ec) return listing_failed(ec);
  }
  if (ec) return listing_failed(ec);
  runtime.packages[kCoverageId]["1.0.0"] = coverage_package(runtime);
  return true;
}

// Every file a package or the player brings is read here: only a regular
// file is opened (checked before the open, which never waits), up to the cap.
bool read_file(const fs::path& path, std::vector<uint8_t>& bytes, std::string* error) {
  std::string why;
  int fd = OpenPlayerFile(path.c_str(), &why);
  if (fd < 0) {
    std::error_code ec;
    if (!fs::exists(fs::symlink_status(path, ec))) return fail_with(error, "cannot open " + path.string());
    return fail_with(error, "cannot read " + path.string() + " (" + why + ")");
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    close(fd);
    return fail_with(error, "cannot read " + path.string());
  }
  if ((uint64_t)st.st_size > kModReadFileLimit) {
    close(fd);
    return fail_with(error, "archive is too large");
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = read(fd, bytes.data() + got, bytes.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += (size_t)n;
  }
  close(fd);
  if (got != bytes.size()) {
    bytes.clear();
    return fail_with(error, "cannot read " + path.string());
  }
  return true;
}

bool read_text_file(const fs::path& path, std::string& text, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!read_file(path, bytes, error)) return false;
  text.assign(bytes.begin(), bytes.end());
  return true;
}

bool sha256_file(const fs::path& path, std::string& hex, std::string* error) {
  std::vector<uint8_t> bytes;
  if (!read_file(path, bytes, error)) return false;
  size_t skip = static_cast<size_t>(rom_copier_header_bytes(bytes.size()));
  hex = sha256_hex(bytes.data() + skip, bytes.size() - skip);
  return true;
}

}  // namespace RERIReriru
