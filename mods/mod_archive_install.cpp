// ".snesmod" install: every ZIP structure is bounds-checked in 64-bit and
// every name tested before anything touches the disk; entries are unpacked
// into a fresh staging folder that becomes <root>/packages/<id>/<version> by
// one rename, or is deleted.
#include <cstdio>
#include <set>
#include <system_error>

#include "base/crc32.h"
#include "base/sha256.h"
#include "base/zip_directory.h"
#include "base/player_files.h"
#include "mods/mod_archive.h"
#include "mods/mod_archive_internal.h"
#include "mods/mod_internal.h"

namespace fs = std::filesystem;

namespace RERIReriru {

namespace {

const char kEngineOwnedId[] = "rerireriru.diagnostics.coverage";

struct ZipEntry {
  ZipDirEntry zip;    // as the central directory has it
  std::string name;   // with '\' read as '/'
  bool directory = false;
};

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// Control bytes are refused by the name test; show them harmlessly.
std::string printable(const std::string& name) {
  std::string out = name;
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

bool read_entries(const std::vector<uint8_t>& zip, std::vector<ZipEntry>& entries, std::string* error) {
  const uint64_t size = zip.size();
  if (size < 22) return fail(error, "not a ZIP archive");
  ZipEnd end;
  if (!zip_find_end(zip.data(), size, &end)) return fail(error, "ZIP end record is missing");
  if (end.entries > kArchiveMaxEntries || uint64_t(end.dir_offset) + end.dir_size > size)
    return fail(error, "ZIP central directory is invalid");
  uint64_t at = end.dir_offset, expanded = 0;
  // Two entries that land on one path would leave whichever came last: a
  // second manifest.toml could stand in for the one a reader checked.
  std::set<std::string> seen;
  for (uint64_t i = 0; i < end.entries; ++i) {
    ZipDirEntry d;
    const int status = zip_dir_entry(zip.data(), size, at, &d);
    if (status == kZipDirBadHeader) return fail(error, "ZIP entry record is invalid");
    if (d.flags & 1) return fail(error, "encrypted ZIP entries are not supported");
    if (d.method != 0 && d.method != 8) return fail(error, "ZIP compression method is not supported");
    if (status == kZipDirCutOff) return fail(error, "ZIP entry name is truncated");
    ZipEntry e;
    e.zip = d;
    e.name.assign(d.name);
    for (char& c : e.name)
      if (c == '\\') c = '/';
    e.directory = !e.name.empty() && e.name.back() == '/';
    std::string_view tested(e.name);
    if (e.directory) tested.remove_suffix(1);
    if (!safe_archive_name(tested)) return fail(error, "unsafe ZIP path: " + printable(e.name));
    if (!seen.insert(fs::path(tested).lexically_normal().generic_string()).second)
      return fail(error, "duplicate ZIP entry: " + printable(e.name));
    expanded += e.zip.uncompressed;
    if (expanded > kArchiveMaxExpanded) return fail(error, "expanded archive exceeds the size limit");
    entries.push_back(std::move(e));
    at = d.next;
  }
  return true;
}

bool write_file(const fs::path& path, const uint8_t* data, size_t size) {
  std::FILE* f = CreatePlayerFile(path.c_str(), nullptr);
  if (!f) return false;
  bool ok = size == 0 || std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

bool unpack_entry(const std::vector<uint8_t>& zip, const ZipEntry& e, const fs::path& staging, std::string* error) {
  fs::path dest = staging / fs::path(e.name).lexically_normal();
  std::error_code ec;
  if (e.directory) {
    fs::create_directories(dest, ec);
    return ec ? fail(error, "cannot create archive directory: " + ec.message()) : true;
  }
  const uint8_t* bytes = nullptr;
  switch (zip_entry_data(zip.data(), zip.size(), e.zip.local_offset, e.zip.compressed, &bytes)) {
    case kZipDataBadLocal: return fail(error, "ZIP local entry is invalid");
    case kZipDataBadPayload: return fail(error, "ZIP entry payload is invalid");
    default: break;
  }
  std::vector<uint8_t> inflated;
  if (e.zip.method == 0) {
    if (e.zip.compressed != e.zip.uncompressed) return fail(error, "stored ZIP entry has inconsistent size");
  } else {
    if (!inflate_deflate(bytes, e.zip.compressed, e.zip.uncompressed, inflated))
      return fail(error, "cannot inflate ZIP entry: " + e.name);
    bytes = inflated.data();
  }
  if (crc32_compute(bytes, e.zip.uncompressed) != e.zip.crc) return fail(error, "ZIP entry checksum failed: " + e.name);
  fs::create_directories(dest.parent_path(), ec);
  if (ec) return fail(error, "cannot create archive parent directory: " + ec.message());
  if (!write_file(dest, bytes, e.zip.uncompressed)) return fail(error, "cannot extract archive entry: " + e.name);
  return true;
}

// A folder name under root that did not exist before this call.
bool create_exclusive(const fs::path& root, const char* prefix, fs::path& out, std::error_code& ec) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    out = root / (prefix + clock_count() + (attempt ? "-" + std::to_string(attempt) : std::string()));
    if (fs::create_directory(out, ec)) return true;
    if (ec) return false;
  }
  ec = std::make_error_code(std::errc::file_exists);
  return false;
}

// Renames the installed target aside, publishes the staging folder, and
// deletes the old copy; on failure the old copy goes back in place.
bool publish(const fs::path& root, const fs::path& staging, const fs::path& target, bool exists, std::string* error) {
  std::error_code ec;
  fs::path aside;
  if (exists) {
    for (int attempt = 0; attempt < 64; ++attempt) {
      aside = root / (".replaced-" + clock_count() + "-" + std::to_string(attempt));
      if (!fs::exists(fs::symlink_status(aside, ec))) break;
    }
    fs::rename(target, aside, ec);
    if (ec) return fail(error, "cannot replace the installed package: " + ec.message());
  }
  const bool had_parent = fs::exists(fs::symlink_status(target.parent_path(), ec));
  fs::create_directories(target.parent_path(), ec);
  if (!ec) fs::rename(staging, target, ec);
  if (ec) {
    std::error_code ignored;
    if (exists) fs::rename(aside, target, ignored);
    else if (!had_parent) fs::remove(target.parent_path(), ignored);  // only the empty folder made above
    return fail(error, "cannot publish installed package: " + ec.message());
  }
  if (exists) fs::remove_all(aside, ec);
  return true;
}

// Code points that show as nothing, or as a break, yet make a name read as
// another: format characters (right-to-left overrides, joiners, tags and the
// like), the other default-ignorable marks, the line and paragraph
// separators, and the C1 controls.
bool invisible_code_point(uint32_t cp) {
  static const uint32_t kRanges[][2] = {
      {0x0080, 0x009F},   {0x00AD, 0x00AD},   {0x034F, 0x034F},   {0x0600, 0x0605},   {0x061C, 0x061C},
      {0x06DD, 0x06DD},   {0x070F, 0x070F},   {0x0890, 0x0891},   {0x08E2, 0x08E2},   {0x115F, 0x1160},
      {0x17B4, 0x17B5},   {0x180B, 0x180F},   {0x200B, 0x200F},   {0x2028, 0x202E},   {0x2060, 0x206F},
      {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0},   {0xFFF0, 0xFFFB},
      {0x110BD, 0x110BD}, {0x110CD, 0x110CD}, {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A},
      {0xE0000, 0xE0FFF}};
  for (const auto& r : kRanges)
    if (cp >= r[0] && cp <= r[1]) return true;
  return false;
}

// The blanks of every script: a name that begins or ends with one reads as
// the name without it.
bool blank_code_point(uint32_t cp) {
  return cp == 0x20 || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// Why a manifest's version cannot name its folder on every system the
// package may travel to, or null when it can: one path component that no
// file system cuts, changes, reserves or shows as something else.
const char* version_folder_problem(const std::string& v) {
  constexpr size_t kMaxVersionBytes = 64;
  if (!safe_archive_name(v) || v.find_first_of("/\\") != std::string::npos) return "it is not one folder name";
  if (v.size() > kMaxVersionBytes) return "it is longer than 64 bytes";
  if (v.front() == ' ' || v.back() == ' ' || v.front() == '.' || v.back() == '.')
    return "it begins or ends with a blank or a dot";
  if (v.find_first_of("<>:\"|?*") != std::string::npos) return "it holds one of < > : \" | ? *";
  // UTF-8, without the invisible marks that make a name read as another.
  uint32_t first = 0, last = 0;
  for (size_t i = 0; i < v.size();) {
    const unsigned char c = static_cast<unsigned char>(v[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xE ? 3 : (c >> 3) == 0x1E ? 4 : 0;
    if (!n || i + n > v.size()) return "it is not UTF-8 text";
    uint32_t cp = n == 1 ? c : c & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
      const unsigned char t = static_cast<unsigned char>(v[i + k]);
      if ((t & 0xC0) != 0x80) return "it is not UTF-8 text";
      cp = cp << 6 | (t & 0x3F);
    }
    // The shortest form only, and no surrogate halves: a name another
    // system decodes otherwise is another name there.
    static const uint32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[n] || (cp >= 0xD800 && cp <= 0xDFFF) || cp > 0x10FFFF) return "it is not UTF-8 text";
    if (invisible_code_point(cp)) return "it holds an invisible formatting character";
    if (i == 0) first = cp;
    last = cp;
    i += n;
  }
  if (blank_code_point(first) || blank_code_point(last)) return "it begins or ends with a blank or a dot";
  // Names Windows keeps for devices, alone or before a dot, whatever blanks
  // follow them ("AUX  .1" opens the device too).
  std::string stem = v.substr(0, v.find('.'));
  while (!stem.empty() && stem.back() == ' ') stem.pop_back();
  for (char& c : stem)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  static const char* const kDevices[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
  for (const char* d : kDevices)
    if (stem == d) return "it is a name Windows keeps for a device";
  // COM and LPT with a digit 0-9 or a superscript one, two or three.
  if (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) {
    const std::string port = stem.substr(3);
    if ((port.size() == 1 && port[0] >= '0' && port[0] <= '9') || port == "\xC2\xB9" || port == "\xC2\xB2" ||
        port == "\xC2\xB3")
      return "it is a name Windows keeps for a device";
  }
  return nullptr;
}

bool unpack_and_publish(Runtime& runtime, const std::vector<uint8_t>& zip, const std::vector<ZipEntry>& entries,
                        const fs::path& staging, std::string& package_id, std::string& version, std::string* error,
                        bool replace, const std::string* replace_digest) {
  for (const ZipEntry& e : entries)
    if (!unpack_entry(zip, e, staging, error)) return false;
  Package pkg;
  if (!read_manifest(staging / "manifest.toml", pkg, error)) return false;
  if (const char* why = version_folder_problem(pkg.version))
    return fail(error, "package version cannot be used as a folder name: \"" + shown_text(pkg.version) + "\" (" + why +
                           ")");
  // The catalog refuses this id, and would then refuse every other package.
  if (pkg.id == kEngineOwnedId)
    return fail(error, "Coverage Capture is an engine-owned mod; it cannot be replaced by a package.");
  fs::path target = runtime.root / "packages" / pkg.id / pkg.version;
  std::error_code ec;
  bool exists = fs::exists(fs::symlink_status(target, ec));
  if (exists && !replace) return fail(error, pkg.id + " " + pkg.version + " is already installed");
  if (exists && replace_digest) {
    std::vector<uint8_t> current;
    uint8_t digest[32];
    bool same = zip_store_tree(target, current, nullptr);
    if (same) {
      sha256_compute(current.data(), current.size(), digest);
      same = hex32(digest) == *replace_digest;
    }
    if (!same)
      return fail(error, "a different copy of " + pkg.id + " " + pkg.version +
                             " is already installed; it was kept and nothing was installed");
  }
  if (!publish(runtime.root, staging, target, exists, error)) return false;
  runtime.digest_memo.erase({pkg.id, pkg.version});
  package_id = pkg.id;
  version = pkg.version;
  return true;
}

}  // namespace

bool install_archive(Runtime& runtime, const fs::path& archive, std::string& package_id, std::string& version,
                     std::string* error, bool replace, const std::string* replace_digest) {
  if (archive.extension().native() != ".snesmod")
    return fail(error, "SNES mod archives must use the .snesmod extension");
  std::vector<uint8_t> zip;
  if (!read_file(archive, zip, error)) return false;
  std::vector<ZipEntry> entries;
  if (!read_entries(zip, entries, error)) return false;
  bool has_manifest = false;
  for (const ZipEntry& e : entries) has_manifest = has_manifest || (!e.directory && e.name == "manifest.toml");
  if (!has_manifest) return fail(error, "archive has no root manifest.toml");
  std::error_code ec;
  fs::create_directories(runtime.root, ec);
  fs::path staging;
  if (!create_exclusive(runtime.root, ".staging-", staging, ec))
    return fail(error, "cannot create staging directory: " + ec.message());
  bool ok = unpack_and_publish(runtime, zip, entries, staging, package_id, version, error, replace, replace_digest);
  if (!ok) fs::remove_all(staging, ec);
  return ok;
}

static void select_installed(Runtime& runtime, const std::string& id, const std::string& version) {
  runtime.selections[id].version = version;
  refresh_validation();
}

int provider_install(void*, const char* path) {
  if (!path) return 0;
  Runtime& rt = state();
  std::string id, version, error;
  if (!install_archive(rt, path, id, version, &error, false) || !scan(rt, &error)) {
    rt.last_error = error;
    return 0;
  }
  select_installed(rt, id, version);
  rt.last_error.clear();
  return 1;
}

}  // namespace RERIReriru

using namespace RERIReriru;

int snes_mod_runtime_install_blob_c(const uint8_t* data, uint32_t size, const char* expected_digest, char* id_buffer,
                                    uint32_t id_size, char* version_buffer, uint32_t version_size, char* error_buffer,
                                    uint32_t error_size) {
  clear_text(id_buffer, id_size);
  clear_text(version_buffer, version_size);
  clear_text(error_buffer, error_size);
  auto refuse = [&](const std::string& message) {
    copy_text(error_buffer, error_size, message);
    return 0;
  };
  if (!data || size == 0) return refuse("nothing was received");
  if (!expected_digest || !*expected_digest) return refuse("refusing to install without a digest to check against");
  Runtime& rt = state();
  if (!rt.initialized) return refuse("mod runtime is not initialized");
  uint8_t digest[32];
  sha256_compute(data, size, digest);
  std::string expected(expected_digest);
  for (char& c : expected)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  std::string actual = hex32(digest);
  if (actual != expected)
    return refuse("the package that arrived is not the one the host sent (digest mismatch); nothing was installed");
  std::error_code ec;
  fs::create_directories(rt.root, ec);
  fs::path incoming;
  std::FILE* f = nullptr;
  for (int attempt = 0; attempt < 64 && !f; ++attempt) {
    incoming = rt.root / (".incoming-" + clock_count() + (attempt ? "-" + std::to_string(attempt) : "") + ".snesmod");
    f = std::fopen(incoming.c_str(), "wbx");  // never over an existing file
  }
  if (!f) return refuse("cannot write the incoming package");
  bool written = std::fwrite(data, 1, size, f) == size;
  if (std::fclose(f) != 0 || !written) {
    fs::remove(incoming, ec);
    return refuse("cannot write the incoming package");
  }
  std::string id, version, error;
  bool installed = install_archive(rt, incoming, id, version, &error, true, &actual);
  fs::remove(incoming, ec);
  if (!installed) return refuse(error.empty() ? "the package could not be installed" : error);
  error.clear();
  if (!scan(rt, &error)) return refuse(error.empty() ? "installed, but the mod catalog could not be re-read" : error);
  select_installed(rt, id, version);
  copy_text(id_buffer, id_size, id);
  copy_text(version_buffer, version_size, version);
  return 1;
}
