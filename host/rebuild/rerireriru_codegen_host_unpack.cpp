// Installing a toolchain archive: the digest is checked before anything is
// unpacked, every entry is checked before anything is written (no "..", no
// absolute names, no links or devices), the files go into a fresh folder that
// is swapped in by rename, and an old pack is deleted only after the swap and
// only when it carries this program's mark.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "base/crc32.h"
#include "host/rebuild/rerireriru_codegen_host_internal.h"
#include "base/sha256.h"
#include "base/zip_directory.h"
#include "base/hex_text.h"
#include "base/player_files.h"
#include "mods/mod_archive.h"

namespace fs = std::filesystem;

namespace {

constexpr uint64_t kMaxEntries = 200000;
constexpr uint64_t kMaxExpanded = 8ull << 30;

// A read-only view of a whole file.
struct Mapped {
  const uint8_t* data = nullptr;
  size_t size = 0;
  Mapped() = default;
  Mapped(const Mapped&) = delete;
  Mapped& operator=(const Mapped&) = delete;
  ~Mapped() {
    if (data && size) munmap(const_cast<uint8_t*>(data), size);
  }
  bool open(const std::string& path) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (ok && st.st_size > 0) {
      void* p = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
      ok = p != MAP_FAILED;
      if (ok) {
        data = static_cast<const uint8_t*>(p);
        size = static_cast<size_t>(st.st_size);
      }
    }
    ::close(fd);
    return ok;
  }
};

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'F') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

struct Entry {
  ZipDirEntry zip;  // as the central directory has it
  std::string name;
  bool dir = false, exec = false;
};

bool fail(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

std::string printable(const std::string& s) {
  std::string out = s.substr(0, 120);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
  return out;
}

// Relative, no empty, "." or ".." part, no drive, no control byte.
bool entry_name_ok(const std::string& name) {
  std::string_view tested(name);
  if (!tested.empty() && tested.back() == '/') tested.remove_suffix(1);
  if (!RERIReriru::safe_archive_name(tested)) return false;
  size_t at = 0;
  while (at <= tested.size()) {
    size_t end = tested.find('/', at);
    if (end == std::string_view::npos) end = tested.size();
    std::string_view part = tested.substr(at, end - at);
    if (part.empty() || part == "." || part == "..") return false;
    at = end + 1;
  }
  return true;
}

bool read_entries(const Mapped& zip, std::vector<Entry>& out, std::string* error) {
  const uint64_t size = zip.size;
  ZipEnd end;
  if (!zip_find_end(zip.data, size, &end)) return fail(error, "The toolchain zip is not a ZIP archive.");
  if (zip_end_is_zip64(end)) return fail(error, "ZIP64 toolchain archives are not supported.");
  if (end.entries > kMaxEntries || uint64_t(end.dir_offset) + end.dir_size > size)
    return fail(error, "The toolchain zip's directory is damaged.");
  uint64_t at = end.dir_offset, expanded = 0;
  for (uint64_t i = 0; i < end.entries; ++i) {
    ZipDirEntry d;
    if (zip_dir_entry(zip.data, size, at, &d) != kZipDirOk) return fail(error, "The toolchain zip's directory is damaged.");
    Entry e;
    e.zip = d;
    e.name.assign(d.name);
    if (d.flags & 1) return fail(error, "Encrypted toolchain archives are not supported.");
    if (e.zip.method != 0 && e.zip.method != 8) return fail(error, "Unsupported compression in the toolchain zip: " + printable(e.name));
    if (zip_entry_is_zip64(d)) return fail(error, "ZIP64 toolchain archives are not supported.");
    if (e.name.find('\\') != std::string::npos || !entry_name_ok(e.name))
      return fail(error, "Unsafe path in the toolchain zip: " + printable(e.name));
    e.dir = e.name.back() == '/';
    if ((d.made_by >> 8) == 3) {  // Unix attributes in the upper half
      uint32_t mode = d.attributes >> 16, type = mode & S_IFMT;
      if (type == S_IFLNK) return fail(error, "The toolchain zip holds a link: " + printable(e.name));
      if (type != 0 && type != S_IFREG && type != S_IFDIR)
        return fail(error, "The toolchain zip holds a special file: " + printable(e.name));
      if (type == S_IFDIR) e.dir = true;
      e.exec = (mode & 0111) != 0;
    }
    if (e.dir && e.zip.uncompressed) return fail(error, "The toolchain zip's directory is damaged.");
    expanded += e.zip.uncompressed;
    if (expanded > kMaxExpanded) return fail(error, "The toolchain zip expands beyond the size limit.");
    out.push_back(std::move(e));
    at = d.next;
  }
  return true;
}

// Creates every folder of rel under base; each must end up a real folder.
bool make_dirs(const std::string& base, const std::string& rel) {
  std::string at = base;
  size_t pos = 0;
  while (pos < rel.size()) {
    size_t end = rel.find('/', pos);
    if (end == std::string::npos) end = rel.size();
    at += "/" + rel.substr(pos, end - pos);
    if (mkdir(at.c_str(), 0755) != 0) {
      struct stat st;
      if (errno != EEXIST || lstat(at.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    }
    pos = end + 1;
  }
  return true;
}

bool write_entry(const Mapped& zip, const Entry& e, const std::string& staging, std::string* error) {
  std::string rel = e.dir ? e.name.substr(0, e.name.size() - 1) : e.name;
  if (e.dir) return make_dirs(staging, rel) || fail(error, "Cannot create " + printable(rel));
  size_t slash = rel.rfind('/');
  if (slash != std::string::npos && !make_dirs(staging, rel.substr(0, slash)))
    return fail(error, "Cannot create the folder of " + printable(rel));
  const uint8_t* bytes = nullptr;
  if (zip_entry_data(zip.data, zip.size, e.zip.local_offset, e.zip.compressed, &bytes) != kZipDataOk)
    return fail(error, "Damaged entry: " + printable(rel));
  std::vector<uint8_t> inflated;
  if (e.zip.method == 0) {
    if (e.zip.compressed != e.zip.uncompressed) return fail(error, "Damaged entry: " + printable(rel));
  } else {
    if (!RERIReriru::inflate_deflate(bytes, e.zip.compressed, e.zip.uncompressed, inflated)) return fail(error, "Damaged entry: " + printable(rel));
    bytes = inflated.data();
  }
  if (crc32_compute(bytes, e.zip.uncompressed) != e.zip.crc) return fail(error, "Checksum mismatch in the toolchain zip: " + printable(rel));
  std::string path = staging + "/" + rel;
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, e.exec ? 0755 : 0644);
  if (fd < 0) return fail(error, "Cannot write " + printable(rel) + ": " + std::strerror(errno));
  size_t done = 0;
  while (done < e.zip.uncompressed) {
    ssize_t n = ::write(fd, bytes + done, e.zip.uncompressed - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  bool ok = ::close(fd) == 0 && done == e.zip.uncompressed;
  return ok || fail(error, "Cannot write " + printable(rel));
}

// A fresh folder under parent named prefix + a number; "" when none could be made.
std::string fresh_folder(const std::string& parent, const char* prefix) {
  for (int i = 0; i < 1000; ++i) {
    std::string p = parent + "/" + prefix + std::to_string(getpid()) + "-" + std::to_string(i);
    if (mkdir(p.c_str(), 0755) == 0) return p;
    if (errno != EEXIST) break;
  }
  return std::string();
}

}  // namespace

bool host_sha256_file(const std::string& path, std::string* hex, std::string* error) {
  Mapped m;
  if (!m.open(path)) return fail(error, "Toolchain zip not found: " + path);
  uint8_t d[32];
  sha256_compute(m.data, m.size, d);
  *hex = hex_string(d, 32);
  return true;
}

bool host_install_archive(const std::string& zip_path, const std::string& expected_sha256, const std::string& cache,
                          const std::string& slot, std::string* error) {
  Mapped zip;
  if (!zip.open(zip_path)) return fail(error, "Toolchain zip not found: " + zip_path);
  uint8_t d[32];
  sha256_compute(zip.data, zip.size, d);
  std::string digest = hex_string(d, 32);
  if (!expected_sha256.empty() && lower(expected_sha256) != digest)
    return fail(error, "The toolchain zip's SHA-256 does not match the one this build expects (got " + digest + ").");
  std::vector<Entry> entries;
  if (!read_entries(zip, entries, error)) return false;

  std::error_code ec;
  fs::create_directories(cache, ec);
  std::string staging = fresh_folder(cache, ".unpack-");
  if (staging.empty()) return fail(error, "Cannot create a folder in the toolchain cache.");
  auto drop = [&](const std::string& why) {
    fs::remove_all(staging, ec);  // ours: made above, holding only regular files and folders
    return fail(error, why);
  };
  std::string why;
  for (const Entry& e : entries)
    if (!write_entry(zip, e, staging, &why)) return drop(why);
  std::string pack = host_pack_has_cmake(staging) ? staging : host_resolve_pack_under(staging, false);
  if (pack.empty()) return drop(std::string("The zip did not contain a ") + kPackName + " pack (no bin/cmake).");
  {
    std::FILE* f = CreatePlayerFile((pack + "/" + kPackMarker).c_str(), nullptr);
    bool ok = f && std::fprintf(f, "sha256=%s\n", digest.c_str()) > 0;
    if (f && std::fclose(f) != 0) ok = false;
    if (!ok) return drop("Cannot mark the unpacked toolchain.");
  }

  std::string target = cache + "/" + slot, old;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0) {
    if (!S_ISDIR(st.st_mode) || !host_is_file(target + "/" + kPackMarker))
      return drop(target + " was not installed by this program; move it away, then try again.");
    old = fresh_folder(cache, ".old-");
    if (old.empty() || rmdir(old.c_str()) != 0 || rename(target.c_str(), old.c_str()) != 0)
      return drop("Cannot move the old toolchain aside.");
  }
  if (rename(pack.c_str(), target.c_str()) != 0) {
    std::string e = std::strerror(errno);
    if (!old.empty()) rename(old.c_str(), target.c_str());
    return drop("Cannot put the new toolchain in place: " + e);
  }
  if (pack != staging) fs::remove_all(staging, ec);
  if (!old.empty() && host_is_file(old + "/" + kPackMarker)) fs::remove_all(old, ec);
  return true;
}
