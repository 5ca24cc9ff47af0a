#include "runtime/core/saves/save_owner.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "base/player_files.h"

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

// Whether name is "<base>.<yyyymmdd-hhmmss>.bak" or with "-<n>" before ".bak".
bool dated_copy_of(const char* name, const std::string& base) {
  if (std::strncmp(name, base.c_str(), base.size()) != 0 || name[base.size()] != '.') return false;
  const char* p = name + base.size() + 1;
  for (int i = 0; i < 15; ++i, ++p)
    if (i == 8 ? *p != '-' : !std::isdigit((unsigned char)*p)) return false;
  if (*p == '-') {
    const char* digits = ++p;
    while (std::isdigit((unsigned char)*p)) ++p;
    if (p == digits) return false;
  }
  return !std::strcmp(p, ".bak");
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

void (*s_claim_hook)(const char* file);  // tests: another copy's claim played here

enum class Kept { kDone, kFailed, kTakenMeanwhile };

bool keep_bytes(const char* bytes, size_t n, const std::string& from, const std::string& to, std::string* kept,
                std::string* why);

// Battery RAM from before the record, about to be taken over: kept first
// where nothing later writes, or not taken at all. The names of the copies
// go to kept ("A" or "A and B"; empty when there was nothing to keep). A
// record another copy of the program made meanwhile ends it: that copy kept
// these files, and what they hold now may be its own writes.
Kept keep_unrecorded(const std::string& folder, std::string* kept, std::string* why) {
  kept->clear();
  if (!holds_sram(folder)) return Kept::kDone;
  const std::string p = folder + "/save.srm";
  for (const std::string& file : {p, p + ".bak"}) {
    if (file_size(file) <= 0) continue;
    if (s_claim_hook) s_claim_hook(file.c_str());
    size_t n = 0;
    std::string reason;
    char* bytes = ReadPlayerFile(file.c_str(), kCopyMaxBytes, &n, &reason);
    // Read before the look: bytes read while no record stood are the ones
    // from before it (a claim writes only once its record is there).
    if (!PlayerFileMissing(record_path(folder).c_str())) {
      std::free(bytes);
      return Kept::kTakenMeanwhile;
    }
    if (!bytes) {
      if (why) *why = "cannot keep a copy of " + file + ": " + reason;
      return Kept::kFailed;
    }
    std::string name;
    const bool ok = keep_bytes(bytes, n, file, file == p ? p + ".unrecorded" : p + ".bak.unrecorded", &name, why);
    std::free(bytes);
    if (!ok) return Kept::kFailed;
    *kept += (kept->empty() ? "" : " and ") + name;
  }
  return Kept::kDone;
}

}  // namespace

bool rtl_file_holds(const std::string& file, const void* bytes, size_t size) {
  if (file_size(file) != (long long)size || size > kCopyMaxBytes) return false;
  size_t n = 0;
  char* x = ReadPlayerFile(file.c_str(), kCopyMaxBytes, &n, nullptr);
  const bool same = x && n == size && std::memcmp(x, bytes, n) == 0;
  std::free(x);
  return same;
}

const char* RtlSavesFolder() { return "saves"; }

void rtl_saves_make_folders_for(const char* path) {
  if (!path) return;
  const std::string p = path;
  for (size_t at = p.find('/'); at != std::string::npos; at = p.find('/', at + 1))
    if (at) mkdir(p.substr(0, at).c_str(), 0777);
}

bool rtl_saves_write_file(const std::string& path, const std::string& bytes, std::string* why) {
  rtl_saves_make_folders_for(path.c_str());
  return file_replace(path.c_str(), bytes.data(), bytes.size(), why);
}

std::string rtl_variant_save_folder(const std::string& base, const std::string& name, int profile) {
  const std::string root = base.empty() ? std::string(RtlSavesFolder()) : base;
  return name.empty() ? root : root + "/variants/" + name + "/p" + std::to_string(profile);
}

std::string rtl_variant_selection_file(const std::string& base) {
  return (base.empty() ? std::string(RtlSavesFolder()) : base) + "/variants/last-selection.txt";
}

std::string rtl_saves_planned_folder(bool foreign, const std::string& sha256_hex) {
  return foreign && is_digest(sha256_hex) ? own_folder(sha256_hex) : std::string(RtlSavesFolder());
}

namespace {

// The record as written: one token on its line. Read leniently where the
// text is plainly one token (letters in either case, blanks and CR around
// it, the line repeated); the token, lowercased, goes to token. False when
// the text holds no one token (empty, two different lines, a blank inside).
bool record_token(const std::string& text, std::string* token) {
  token->clear();
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    size_t a = at, b = end;
    while (a < b && std::isspace((unsigned char)text[a])) ++a;
    while (b > a && std::isspace((unsigned char)text[b - 1])) --b;
    at = end + 1;
    if (a == b) continue;
    std::string line = text.substr(a, b - a);
    for (char& c : line) c = (char)std::tolower((unsigned char)c);
    for (char c : line)
      if (std::isspace((unsigned char)c)) return false;
    if (!token->empty() && *token != line) return false;
    *token = line;
  }
  return !token->empty();
}

// Whether two tokens of one length differ in at most one letter: a record
// whose one letter was damaged still plainly names what it named (two
// digests so alike are never two images).
bool nearly(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  int differ = 0;
  for (size_t i = 0; i < a.size(); ++i) differ += a[i] != b[i];
  return differ <= 1;
}

// Whose the record's text says the folder is (image null: as any image
// reads it); the digest it names goes to sha. exact: the token must be one
// as written, no letter damaged.
RtlSaveOwner owner_in(const std::string& text, const RtlSaveImage* image, bool exact, std::string* sha,
                      bool* clean) {
  std::string token;
  if (!record_token(text, &token)) return RtlSaveOwner::kUnreadable;
  *clean = text == token + "\n";
  auto same = [&](const std::string& want) { return exact ? token == want : nearly(token, want); };
  if (same(kCollectionRecord)) {
    *clean = *clean && token == kCollectionRecord;
    return RtlSaveOwner::kCollection;
  }
  if (image && is_digest(image->sha256_hex) && same(image->sha256_hex)) {
    *clean = *clean && token == image->sha256_hex;
    token = image->sha256_hex;
  }
  if (!is_digest(token)) return RtlSaveOwner::kUnreadable;
  *sha = token;
  return RtlSaveOwner::kImage;
}

// The record's text with its line end damaged undone: a byte order mark at
// either end dropped, else the one byte after the token (a bit of its line
// feed flipped, a NUL in its place). Empty when there is nothing to drop.
std::string without_stray_end(const std::string& text) {
  static const std::string kBom = "\xEF\xBB\xBF";
  size_t a = 0, b = text.size();
  while (a < b && std::isspace((unsigned char)text[a])) ++a;
  while (b > a && std::isspace((unsigned char)text[b - 1])) --b;
  if (b - a <= 1) return "";
  std::string t = text.substr(a, b - a);
  const size_t size = t.size();
  if (t.compare(0, kBom.size(), kBom) == 0) t.erase(0, kBom.size());
  if (t.size() >= kBom.size() && t.compare(t.size() - kBom.size(), kBom.size(), kBom) == 0)
    t.erase(t.size() - kBom.size());
  if (t.size() == size) t.pop_back();
  return t;
}

// The folder's record as this image reads it (image null: as any image
// does). clean: the file holds exactly the line write_record writes.
RtlSaveOwner read_record(const std::string& folder, const RtlSaveImage* image, std::string* sha, bool* clean) {
  if (sha) sha->clear();
  if (clean) *clean = false;
  const std::string path = record_path(folder);
  struct stat st;
  // No record, or no folder at all (a file or a pipe named saves holds no one's).
  if (lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return RtlSaveOwner::kNone;
  size_t n = 0;
  char* text = ReadPlayerFile(path.c_str(), 512, &n, nullptr);
  const std::string raw = text ? std::string(text, n) : std::string();
  std::free(text);
  std::string named;
  bool whole = false;
  RtlSaveOwner owner = owner_in(raw, image, false, &named, &whole);
  // Plainly the token and one stray byte after it: read as the token alone,
  // and written clean at the next claim.
  if (owner == RtlSaveOwner::kUnreadable) {
    const std::string plain = without_stray_end(raw);
    if (!plain.empty()) owner = owner_in(plain + "\n", image, true, &named, &whole);
    whole = false;
  }
  if (clean) *clean = whole;
  if (sha && owner == RtlSaveOwner::kImage) *sha = named;
  return owner;
}

// A record that cannot be read at all, as one line of the display says it:
// "is a folder", "is a link to a pipe", "is a link loop", "cannot be read
// (<why>)"; "damaged" for one that was read and names no image.
std::string record_words(const std::string& refusal) {
  static const std::string kIt = "it is ", kTail = ", not a regular file";
  if (refusal.empty()) return "damaged";
  if (refusal.compare(0, kIt.size(), kIt) == 0 && refusal.size() > kIt.size() + kTail.size() &&
      refusal.compare(refusal.size() - kTail.size(), kTail.size(), kTail) == 0)
    return refusal.substr(3, refusal.size() - 3 - kTail.size());
  if (refusal == std::strerror(ELOOP)) return "is a link loop";
  return "cannot be read (" + refusal + ")";
}

}  // namespace

std::string rtl_save_record_refusal(const std::string& folder) {
  const std::string path = record_path(folder);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 && (errno == ENOENT || errno == ENOTDIR)) return "";
  std::string why;
  size_t n = 0;
  char* text = ReadPlayerFile(path.c_str(), 512, &n, &why);
  std::free(text);
  return text ? "" : why;
}

RtlSaveOwner rtl_save_folder_owner(const std::string& folder, std::string* sha) {
  return read_record(folder, nullptr, sha, nullptr);
}

RtlSaveOwner rtl_save_folder_owner_of(const std::string& folder, const RtlSaveImage& image, std::string* sha) {
  return read_record(folder, &image, sha, nullptr);
}

std::string rtl_save_folder_for(const std::string& root, const RtlSaveImage& image) {
  if (!is_digest(image.sha256_hex)) return root;
  const std::string own = own_folder(image.sha256_hex);
  if (root == own) return root;
  std::string named;
  switch (read_record(root, &image, &named, nullptr)) {
    case RtlSaveOwner::kImage: return named == image.sha256_hex ? root : own;
    case RtlSaveOwner::kCollection: return image.collection ? root : own;
    case RtlSaveOwner::kUnreadable: return own;
    case RtlSaveOwner::kNone: break;
  }
  // Without a record the folder is the collection's, empty or not: another
  // image that played first never shuts the collection's images out.
  return image.collection ? root : own;
}

std::string rtl_saves_shown_folder(const std::string& folder) {
  const size_t slash = folder.find_last_of('/');
  const std::string last = slash == std::string::npos ? folder : folder.substr(slash + 1);
  return is_digest(last) ? folder.substr(0, slash + 1) + last.substr(0, 12) + "..." : folder;
}

std::string rtl_save_folder_notice(const std::string& root, const RtlSaveImage& image) {
  const std::string gathered = rtl_save_gathered_words(image);
  if (!gathered.empty()) return gathered;
  const std::string used = rtl_save_folder_for(root, image);
  if (used == root || read_record(root, &image, nullptr, nullptr) != RtlSaveOwner::kUnreadable) return "";
  return "Record " + record_path(root) + " " + record_words(rtl_save_record_refusal(root)) +
         "; this image's saves go to " + rtl_saves_shown_folder(used);
}

bool rtl_save_folder_take(const std::string& folder, const RtlSaveImage& image, std::string* why) {
  if (!is_digest(image.sha256_hex)) return true;
  const std::string own = own_folder(image.sha256_hex);
  // The record says what the build decided: the image itself, or in a build
  // without a digest "the collection's", so that no image the check counts
  // as the collection's is shut out of the collection's saves by another.
  const bool by_check = image.collection && !image.exact && folder != own;
  const std::string want = by_check ? kCollectionRecord : image.sha256_hex;
  // A claim is one create: of two copies that find no record, one writes it
  // and the other reads it and decides again.
  for (int round = 0; round < 3; ++round) {
    std::string named;
    bool clean = false;
    const RtlSaveOwner owner = read_record(folder, &image, &named, &clean);
    if (folder == own)  // named for the image: its own whatever it holds
      return owner == RtlSaveOwner::kImage && named == image.sha256_hex && clean ? true
                                                                                : write_record(folder, want, why);
    switch (owner) {
      case RtlSaveOwner::kImage:
        if (named == image.sha256_hex) return by_check || !clean ? write_record(folder, want, why) : true;
        break;
      case RtlSaveOwner::kCollection:
        if (image.collection) return clean ? true : write_record(folder, kCollectionRecord, why);
        break;
      case RtlSaveOwner::kUnreadable: break;
      case RtlSaveOwner::kNone: {
        std::string kept, reason;
        const Kept done = keep_unrecorded(folder, &kept, why);
        if (done == Kept::kFailed) return false;
        if (done == Kept::kTakenMeanwhile) continue;
        const std::string line = want + "\n";
        const std::string p = folder + "/save.srm";
        // Said once the record is there: until then the image took nothing.
        if (file_replace_create(record_path(folder).c_str(), line.data(), line.size(), &reason)) {
          if (!kept.empty())
            std::fprintf(stderr, "[saves] %s had no image record: this image takes it; the files as they were are "
                                 "kept as %s\n", p.c_str(), kept.c_str());
          return true;
        }
        if (PlayerFileMissing(record_path(folder).c_str())) {
          if (why) *why = "cannot write " + record_path(folder) + ": " + reason;
          if (!kept.empty())
            std::fprintf(stderr, "[saves] %s had no image record, and this image could not take it (%s): the files "
                                 "stay as they were, with copies kept as %s\n", p.c_str(), reason.c_str(),
                         kept.c_str());
          return false;
        }
        continue;  // another copy's record came first
      }
    }
    break;
  }
  if (why) *why = folder + " belongs to another image";
  return false;
}

// The bytes of a file about to be kept; null with the reason in why.
static char* read_to_keep(const std::string& from, size_t* n, std::string* why) {
  std::string reason;
  char* bytes = ReadPlayerFile(from.c_str(), kCopyMaxBytes, n, &reason);
  if (!bytes && why) *why = "cannot keep a copy of " + from + ": " + reason;
  return bytes;
}

namespace {

bool keep_bytes(const char* bytes, size_t n, const std::string& from, const std::string& to, std::string* kept,
                std::string* why) {
  std::string reason, name = to;
  for (int i = 2;; ++i) {
    if (PlayerFileMissing(name.c_str())) {
      if (file_replace_create(name.c_str(), bytes, n, &reason)) break;
      if (PlayerFileMissing(name.c_str())) {
        if (why) *why = "cannot keep a copy of " + from + " as " + name + ": " + reason;
        return false;
      }
      // Another copy of the program made it meanwhile: it may hold these bytes.
    }
    if (rtl_file_holds(name, bytes, n)) break;
    if (i > 999) {
      if (why) *why = "cannot keep a copy of " + from + ": every name beside " + to + " is taken";
      return false;
    }
    name = to + "-" + std::to_string(i);
  }
  if (kept) *kept = name;
  return true;
}

}  // namespace

void rtl_save_folder_set_claim_hook(void (*hook)(const char* file)) { s_claim_hook = hook; }

bool rtl_keep_copy(const std::string& from, const std::string& to, std::string* kept, std::string* why) {
  size_t n = 0;
  char* bytes = read_to_keep(from, &n, why);
  if (!bytes) return false;
  const bool ok = keep_bytes(bytes, n, from, to, kept, why);
  std::free(bytes);
  return ok;
}

namespace {

void (*s_dated_copy_hook)(const char* file);  // tests: another copy's dated copy made here

// The dated copies beside file that hold these bytes, the first made first.
std::vector<std::string> dated_copies_holding(const std::string& file, const char* bytes, size_t n) {
  const size_t slash = file.find_last_of('/');
  const std::string folder = slash == std::string::npos ? "." : file.substr(0, slash);
  const std::string base = slash == std::string::npos ? file : file.substr(slash + 1);
  std::vector<std::string> same;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d)) {
      if (!dated_copy_of(e->d_name, base)) continue;
      std::string name = slash == std::string::npos ? std::string(e->d_name) : folder + "/" + e->d_name;
      if (rtl_file_holds(name, bytes, n)) same.push_back(std::move(name));
    }
    closedir(d);
  }
  // In the order they were made: by their time, then by the number a name
  // taken in the same second gets ("-2" after none).
  const size_t stamp_at = (slash == std::string::npos ? 0 : folder.size() + 1) + base.size() + 1;
  auto made = [stamp_at](const std::string& name) {  // every name here passed dated_copy_of
    const bool numbered = name[stamp_at + 15] == '-';
    const long number = numbered ? std::strtol(name.c_str() + stamp_at + 16, nullptr, 10) : 1L;
    return std::make_pair(name.substr(stamp_at, 15), number);
  };
  std::sort(same.begin(), same.end(),
            [&](const std::string& a, const std::string& b) { return made(a) < made(b); });
  return same;
}

}  // namespace

void rtl_dated_copy_set_hook(void (*hook)(const char* file)) { s_dated_copy_hook = hook; }

namespace {

// from's own file under `name` (a second link), where nothing is there yet:
// false with errno EEXIST when something is; any other refusal (a file
// system without links, another disk) falls back on a copy of its bytes.
bool link_or_copy(const std::string& from, const char* bytes, size_t n, const std::string& name, std::string* why) {
  if (link(from.c_str(), name.c_str()) == 0) return true;
  if (errno == EEXIST) return false;
  std::string reason;
  if (file_replace_create(name.c_str(), bytes, n, &reason)) return true;
  if (!PlayerFileMissing(name.c_str())) {
    errno = EEXIST;
    return false;
  }
  if (why) *why = "cannot keep a copy of " + from + " as " + name + ": " + reason;
  errno = EIO;
  return false;
}

// A dated copy of from's bytes beside file, unless one holds them already.
bool keep_dated(const std::string& from, const std::string& file, bool linked, std::string* kept, std::string* why) {
  size_t n = 0;
  char* bytes = read_to_keep(from, &n, why);
  if (!bytes) return false;
  std::vector<std::string> same = dated_copies_holding(file, bytes, n);
  std::string name;
  bool ok = true;
  if (!same.empty()) {
    name = same.front();
  } else {
    if (s_dated_copy_hook) s_dated_copy_hook(file.c_str());
    if (linked) {
      // A name taken meanwhile by another copy of the program: the next one.
      ok = false;
      for (int round = 0; round < 100 && !ok; ++round) {
        name = rtl_dated_copy_name(file);
        ok = link_or_copy(from, bytes, n, name, why);
        if (!ok && errno != EEXIST) break;
      }
      if (!ok && errno == EEXIST && why) *why = "cannot keep a copy of " + from + ": every dated name is taken";
    } else {
      ok = keep_bytes(bytes, n, from, rtl_dated_copy_name(file), &name, why);
    }
    // Copies of the program that looked at once may each have kept these
    // bytes: of such copies the first made stays (all agree on which that
    // is, and none removes it), the others go.
    if (ok && !(same = dated_copies_holding(file, bytes, n)).empty() && same.front() != name) {
      unlink(name.c_str());
      name = same.front();
    }
  }
  std::free(bytes);
  if (ok && kept) *kept = name;
  return ok;
}

}  // namespace

bool rtl_keep_dated_copy(const std::string& file, std::string* kept, std::string* why) {
  return keep_dated(file, file, false, kept, why);
}

bool rtl_keep_dated_copy_of(const std::string& from, const std::string& file, std::string* kept, std::string* why) {
  return keep_dated(from, file, true, kept, why);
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
