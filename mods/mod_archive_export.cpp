// Package export: a stored ZIP of a version folder in a fixed order with no
// timestamps, so that equal content always gives equal bytes and digest.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "base/crc32.h"
#include "base/sha256.h"
#include "base/zip_directory.h"
#include "mods/mod_archive.h"
#include "mods/mod_archive_internal.h"

namespace fs = std::filesystem;

namespace RERIReriru {

void put16(std::vector<uint8_t>& bytes, uint16_t value) {
  bytes.push_back(static_cast<uint8_t>(value));
  bytes.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& bytes, uint32_t value) {
  put16(bytes, static_cast<uint16_t>(value));
  put16(bytes, static_cast<uint16_t>(value >> 16));
}

namespace {

bool fail(std::string* error, std::string message) {
  if (error) *error = std::move(message);
  return false;
}

// UTF-16 code units of a UTF-8 component; a byte that is not part of a valid
// sequence becomes the unit 0xDC00 + byte, so every name has one order.
std::u16string utf16_units(const std::string& s) {
  std::u16string out;
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    uint32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    bool ok = n != 0 && i + n <= s.size();
    for (size_t k = 1; ok && k < n; ++k) {
      unsigned char d = static_cast<unsigned char>(s[i + k]);
      ok = (d >> 6) == 2;
      cp = (cp << 6) | (d & 0x3F);
    }
    static const uint32_t kMin[5] = {0, 0, 0x80, 0x800, 0x10000};
    ok = ok && cp >= kMin[n] && cp <= 0x10FFFF && !(cp >= 0xD800 && cp <= 0xDFFF);
    if (!ok) {
      out.push_back(static_cast<char16_t>(0xDC00 + c));
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n;
  }
  return out;
}

std::vector<std::u16string> sort_key(const fs::path& path) {
  std::vector<std::u16string> key;
  for (const auto& part : path) key.push_back(utf16_units(part.native()));
  return key;
}

bool walk(const fs::path& folder, std::vector<fs::path>& files, std::string* error) {
  std::error_code ec;
  fs::recursive_directory_iterator it(folder, fs::directory_options::none, ec), end;
  if (ec) return fail(error, "cannot walk the package: " + ec.message());
  for (; it != end; it.increment(ec)) {
    std::error_code q;
    fs::file_status st = it->symlink_status(q);
    if (q || st.type() == fs::file_type::none || fs::is_symlink(st)) st = it->status(q);
    if (fs::is_regular_file(st)) files.push_back(it->path());
  }
  if (ec) return fail(error, "cannot walk the package: " + ec.message());
  return true;
}

// The name relative to the package folder. Only the folder and the file's
// parent are resolved: a linked file keeps its own name.
bool entry_name(const fs::path& base, const fs::path& file, std::string& name) {
  std::error_code ec;
  fs::path parent = fs::canonical(file.parent_path(), ec);
  if (ec) return false;
  fs::path rel = parent.lexically_relative(base);
  if (rel.empty()) return false;
  rel = (rel / file.filename()).lexically_normal();
  name = rel.generic_string();
  return !name.empty();
}

}  // namespace

bool zip_store_tree(const fs::path& folder, std::vector<uint8_t>& bytes, std::string* error) {
  std::vector<fs::path> files;
  if (!walk(folder, files, error)) return false;
  if (files.empty()) return fail(error, "package directory is empty");
  std::vector<std::pair<std::vector<std::u16string>, fs::path>> keyed;
  keyed.reserve(files.size());
  for (fs::path& f : files) keyed.emplace_back(sort_key(f), std::move(f));
  std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  if (keyed.size() > kArchiveMaxEntries) return fail(error, "package has too many files");
  std::error_code ec;
  fs::path base = fs::canonical(folder, ec);
  if (ec) return fail(error, "cannot relativize " + folder.string());
  struct Written {
    std::string name;
    uint32_t crc, size, offset;
  };
  std::vector<Written> written;
  for (const auto& entry : keyed) {
    const fs::path& path = entry.second;
    std::string name;
    if (!entry_name(base, path, name)) return fail(error, "cannot relativize " + path.string());
    if (!safe_archive_name(name)) return fail(error, "unsafe path in package: " + name);
    std::vector<uint8_t> data;
    if (!read_file(path, data, error)) return false;
    if (bytes.size() + data.size() > kModReadFileLimit) return fail(error, "package exceeds the archive size limit");
    Written w{name, crc32_compute(data.data(), data.size()), static_cast<uint32_t>(data.size()),
              static_cast<uint32_t>(bytes.size())};
    put32(bytes, kZipLocalSignature);
    put16(bytes, 20);
    for (int i = 0; i < 4; ++i) put16(bytes, 0);  // flags, method, time, date
    put32(bytes, w.crc);
    put32(bytes, w.size);
    put32(bytes, w.size);
    put16(bytes, static_cast<uint16_t>(name.size()));
    put16(bytes, 0);
    bytes.insert(bytes.end(), name.begin(), name.end());
    bytes.insert(bytes.end(), data.begin(), data.end());
    written.push_back(std::move(w));
  }
  uint32_t cd_offset = static_cast<uint32_t>(bytes.size());
  for (const Written& w : written) {
    put32(bytes, kZipCentralSignature);
    put16(bytes, 20);
    put16(bytes, 20);
    for (int i = 0; i < 4; ++i) put16(bytes, 0);  // flags, method, time, date
    put32(bytes, w.crc);
    put32(bytes, w.size);
    put32(bytes, w.size);
    put16(bytes, static_cast<uint16_t>(w.name.size()));
    for (int i = 0; i < 4; ++i) put16(bytes, 0);  // extra, comment, disk, internal attributes
    put32(bytes, 0);
    put32(bytes, w.offset);
    bytes.insert(bytes.end(), w.name.begin(), w.name.end());
  }
  uint32_t cd_size = static_cast<uint32_t>(bytes.size() - cd_offset);
  put32(bytes, kZipEndSignature);
  put16(bytes, 0);
  put16(bytes, 0);
  put16(bytes, static_cast<uint16_t>(written.size()));
  put16(bytes, static_cast<uint16_t>(written.size()));
  put32(bytes, cd_size);
  put32(bytes, cd_offset);
  put16(bytes, 0);
  return true;
}

static std::string archive_digest(const std::vector<uint8_t>& bytes) {
  uint8_t digest[32];
  sha256_compute(bytes.data(), bytes.size(), digest);
  return hex32(digest);
}

bool package_digest(Runtime& runtime, const std::string& package_id, const std::string& version, std::string& out) {
  std::pair<std::string, std::string> key{package_id, version};
  auto memo = runtime.digest_memo.find(key);
  if (memo != runtime.digest_memo.end()) {
    out = memo->second;
    return !out.empty();
  }
  runtime.digest_memo[key].clear();
  auto id = runtime.packages.find(package_id);
  if (id == runtime.packages.end()) return false;
  auto ver = id->second.find(version);
  if (ver == id->second.end()) return false;
  std::vector<uint8_t> bytes;
  if (!zip_store_tree(ver->second.directory, bytes, nullptr)) return false;
  out = archive_digest(bytes);
  runtime.digest_memo[key] = out;
  return true;
}

}  // namespace RERIReriru

using namespace RERIReriru;

int snes_mod_runtime_package_digest_c(const char* package_id, const char* version, char* buffer, uint32_t size) {
  clear_text(buffer, size);
  Runtime& rt = state();
  if (!package_id || !rt.initialized) return 0;
  std::string ver = version ? version : "";
  if (ver.empty()) {
    const Package* p = selected_package(rt, package_id);
    if (!p) return 0;
    ver = p->version;
  }
  std::string digest;
  if (!package_digest(rt, package_id, ver, digest)) return 0;
  if (!buffer || size == 0) return 1;
  if (size < 65) return 0;
  std::memcpy(buffer, digest.c_str(), 65);
  return 1;
}

int snes_mod_runtime_export_package_c(const char* package_id, const char* version, uint8_t** blob, int32_t* length,
                                      char* digest_buffer, uint32_t digest_size, char* error_buffer,
                                      uint32_t error_size) {
  if (blob) *blob = nullptr;
  if (length) *length = 0;
  clear_text(digest_buffer, digest_size);
  clear_text(error_buffer, error_size);
  auto refuse = [&](const std::string& message) {
    copy_text(error_buffer, error_size, message);
    return 0;
  };
  if (!package_id || !version || !blob || !length) return refuse("bad arguments");
  Runtime& rt = state();
  if (!rt.initialized) return refuse("mod runtime is not initialized");
  auto id = rt.packages.find(package_id);
  if (id == rt.packages.end()) return refuse(std::string("not installed: ") + package_id);
  auto ver = id->second.find(version);
  if (ver == id->second.end()) return refuse(std::string(package_id) + " is not installed at version " + version);
  std::vector<uint8_t> bytes;
  std::string error;
  if (!zip_store_tree(ver->second.directory, bytes, &error))
    return refuse(error.empty() ? "could not pack the package" : error);
  std::string digest = archive_digest(bytes);
  if (digest_buffer) {
    if (digest_size < 65) return refuse("digest buffer too small");
    std::memcpy(digest_buffer, digest.c_str(), 65);
  }
  auto* copy = static_cast<uint8_t*>(std::malloc(bytes.empty() ? 1 : bytes.size()));
  if (!copy) return refuse("out of memory packing the package");
  if (!bytes.empty()) std::memcpy(copy, bytes.data(), bytes.size());
  *blob = copy;
  *length = static_cast<int32_t>(bytes.size());
  return 1;
}

void snes_mod_runtime_free_blob_c(void* blob) { std::free(blob); }
