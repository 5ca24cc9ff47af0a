#include "runtime/core/saves/save_owner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "runtime/base/file_replace.h"
#include "runtime/base/player_files.h"

namespace {

constexpr size_t kCopyMaxBytes = 64u << 20;  // larger than any save the program writes
constexpr char kCollectionRecord[] = "collection";

bool is_digest(const std::string& t) {
  if (t.size() != 64) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

std::string record_path(const std::string& folder) { return folder + "/save.srm.image"; }

// The size of a regular file; -1 for anything else.
long long file_size(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

bool ends_with(const char* name, const char* tail) {
  size_t n = std::strlen(name), t = std::strlen(tail);
  return n >= t && std::strcmp(name + n - t, tail) == 0;
}

// Whether the folder holds a file of anyone's: a regular file that is not
// the record or a temporary file of a write. Sub-folders (the other images'
// own folders) and pipes or devices hold no one's saves.
bool holds_files(const std::string& folder) {
  DIR* d = opendir(folder.c_str());
  if (!d) return false;
  bool found = false;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (!std::strcmp(n, ".") || !std::strcmp(n, "..") || !std::strcmp(n, "save.srm.image")) continue;
    if (file_replace_is_temp(n) || ends_with(n, ".tmp")) continue;
    struct stat st;
    if (fstatat(dirfd(d), n, &st, 0) != 0 || !S_ISREG(st.st_mode)) continue;
    found = true;
    break;
  }
  closedir(d);
  return found;
}

// Battery RAM in the folder: save.srm or its .bak with bytes in it.
bool holds_sram(const std::string& folder) {
  return file_size(folder + "/save.srm") > 0 || file_size(folder + "/save.srm.bak") > 0;
}

std::string own_folder(const std::string& sha) { return std::string(RtlSavesFolder()) + "/" + sha; }

bool write_record(const std::string& folder, const std::string& owner, std::string* why) {
  const std::string line = owner + "\n";
  std::string reason;
  if (file_replace(record_path(folder).c_str(), line.data(), line.size(), &reason)) return true;
  if (why) *why = "cannot write " + record_path(folder) + ": " + reason;
  return false;
}

bool same_bytes(const std::string& a, const std::string& b) {
  size_t na = 0, nb = 0;
  char* x = ReadPlayerFile(a.c_str(), kCopyMaxBytes, &na, nullptr);
  char* y = x ? ReadPlayerFile(b.c_str(), kCopyMaxBytes, &nb, nullptr) : nullptr;
  const bool same = x && y && na == nb && std::memcmp(x, y, na) == 0;
  std::free(x);
  std::free(y);
  return same;
}

}  // namespace

const char* RtlSavesFolder() { return "saves"; }

void rtl_saves_make_folders_for(const char* path) {
  if (!path) return;
  const std::string p = path;
  for (size_t at = p.find('/'); at != std::string::npos; at = p.find('/', at + 1))
    if (at) mkdir(p.substr(0, at).c_str(), 0777);
}

std::string rtl_saves_planned_folder(bool foreign, const std::string& sha256_hex) {
  return foreign && is_digest(sha256_hex) ? own_folder(sha256_hex) : std::string(RtlSavesFolder());
}

RtlSaveOwner rtl_save_folder_owner(const std::string& folder, std::string* sha) {
  if (sha) sha->clear();
  const std::string path = record_path(folder);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return RtlSaveOwner::kNone;
  size_t n = 0;
  char* text = ReadPlayerFile(path.c_str(), 256, &n, nullptr);
  std::string owner = text ? std::string(text, n) : std::string();
  std::free(text);
  while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r')) owner.pop_back();
  if (owner == kCollectionRecord) return RtlSaveOwner::kCollection;
  if (!is_digest(owner)) return RtlSaveOwner::kUnreadable;
  if (sha) *sha = owner;
  return RtlSaveOwner::kImage;
}

std::string rtl_save_folder_for(const std::string& root, const RtlSaveImage& image) {
  if (!is_digest(image.sha256_hex)) return root;
  const std::string own = own_folder(image.sha256_hex);
  if (root == own) return root;
  std::string named;
  switch (rtl_save_folder_owner(root, &named)) {
    case RtlSaveOwner::kImage: return named == image.sha256_hex ? root : own;
    case RtlSaveOwner::kCollection: return image.collection ? root : own;
    case RtlSaveOwner::kUnreadable: return own;
    case RtlSaveOwner::kNone: break;
  }
  return image.collection || !holds_files(root) ? root : own;
}

bool rtl_save_folder_take(const std::string& folder, const RtlSaveImage& image, std::string* why) {
  if (!is_digest(image.sha256_hex)) return true;
  const std::string own = own_folder(image.sha256_hex);
  std::string named;
  const RtlSaveOwner owner = rtl_save_folder_owner(folder, &named);
  if (folder == own)  // named for the image: its own whatever it holds
    return owner == RtlSaveOwner::kImage && named == image.sha256_hex ? true : write_record(folder, image.sha256_hex, why);
  // The record says what the build decided: the image itself, or in a build
  // without a digest "the collection's", so that no image the check counts
  // as the collection's is shut out of the collection's saves by another.
  const bool by_check = image.collection && !image.exact;
  const std::string want = by_check ? kCollectionRecord : image.sha256_hex;
  switch (owner) {
    case RtlSaveOwner::kImage:
      if (named == image.sha256_hex) return by_check ? write_record(folder, want, why) : true;
      break;
    case RtlSaveOwner::kCollection:
      if (image.collection) return true;
      break;
    case RtlSaveOwner::kUnreadable: break;
    case RtlSaveOwner::kNone: {
      if (holds_sram(folder)) {
        // Taken over from before the record: kept first where nothing later
        // writes, or not taken at all.
        const std::string p = folder + "/save.srm";
        std::string kept[2];
        int n = 0;
        for (const std::string& file : {p, p + ".bak"}) {
          if (file_size(file) <= 0) continue;
          const std::string copy = file == p ? p + ".unrecorded" : p + ".bak.unrecorded";
          if (!rtl_keep_copy(file, copy, &kept[n], why)) return false;
          ++n;
        }
        std::fprintf(stderr, "[saves] %s had no image record: this image takes it; the files as they were are kept as %s%s%s\n",
                     p.c_str(), kept[0].c_str(), n > 1 ? " and " : "", n > 1 ? kept[1].c_str() : "");
      }
      return write_record(folder, want, why);
    }
  }
  if (why) *why = folder + " belongs to another image";
  return false;
}

bool rtl_keep_copy(const std::string& from, const std::string& to, std::string* kept, std::string* why) {
  std::string name = to;
  for (int i = 2; !PlayerFileMissing(name.c_str()); ++i) {
    if (same_bytes(from, name)) {
      if (kept) *kept = name;
      return true;
    }
    if (i > 999) {
      if (why) *why = "cannot keep a copy of " + from + ": every name beside " + to + " is taken";
      return false;
    }
    name = to + "-" + std::to_string(i);
  }
  std::string reason;
  size_t n = 0;
  char* bytes = ReadPlayerFile(from.c_str(), kCopyMaxBytes, &n, &reason);
  const bool ok = bytes && file_replace_create(name.c_str(), bytes, n, &reason);
  std::free(bytes);
  if (!ok) {
    if (why) *why = "cannot keep a copy of " + from + " as " + name + ": " + reason;
    return false;
  }
  if (kept) *kept = name;
  return true;
}

std::string rtl_dated_copy_name(const std::string& file) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  const std::string base = file + "." + stamp;
  std::string name = base + ".bak";
  for (int i = 2; !PlayerFileMissing(name.c_str()) && i < 1000; ++i) name = base + "-" + std::to_string(i) + ".bak";
  return name;
}
