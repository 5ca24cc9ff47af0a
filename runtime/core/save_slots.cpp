#include "runtime/core/save_slots.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "runtime/base/player_files.h"
#include "runtime/core/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/state_snapshot.h"

static std::string s_save_root = "saves";
static std::string s_quick_save_root;
static SramWriteStep s_fail_at = kSramStepNone;
static std::string s_last_error;     // why the last file write failed
static std::string s_failures;       // saves that failed this session, one a line
static bool s_sram_failed = false;   // battery RAM could not be written
static std::vector<uint8_t> s_sram_seen;  // battery RAM as last read or written
static double s_sram_changed_at = -1;     // when the guest last changed it; -1 clean
static std::string s_image;               // the running image's SHA-256 in hex; empty: unknown
static bool s_claims_unrecorded = false;  // it may take battery RAM that no record names

static void note_failure(const std::string& line) {
  std::fprintf(stderr, "%s\n", line.c_str());
  if (s_failures.size() < 4096) s_failures += line + "\n";
}

const char* RtlSaveFailures() { return s_failures.c_str(); }
bool RtlSramWriteFailed() { return s_sram_failed; }
void RtlSaveFailuresReset() {
  s_failures.clear();
  s_sram_failed = false;
}

void rtl_sram_fail_at(SramWriteStep step) { s_fail_at = step; }

// A save root moves every save of the game: keep it a plain relative folder
// so that a mod variant cannot point saves anywhere on the disk.
static bool root_is_safe(const std::string& r) {
  if (r.empty() || r[0] == '/' || r[0] == '\\' || r.find(':') != std::string::npos) return false;
  size_t start = 0;
  while (start <= r.size()) {
    size_t end = r.find_first_of("/\\", start);
    std::string part = r.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (part == "..") return false;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return true;
}

static bool set_root(std::string* root, const char* folder, const char* fallback) {
  if (!folder || !*folder) {
    *root = fallback;
    return true;
  }
  std::string r(folder, strnlen(folder, 95));
  while (r.size() >= 2 && (r.back() == '/' || r.back() == '\\')) r.pop_back();
  if (!root_is_safe(r)) {
    std::fprintf(stderr, "[saves] refusing save root '%s': only folders below the working directory\n", folder);
    return false;
  }
  *root = r;
  return true;
}

bool RtlSetSaveRoot(const char* folder) { return set_root(&s_save_root, folder, "saves"); }
const char* RtlSaveRoot() { return s_save_root.c_str(); }
bool RtlSetQuickSaveRoot(const char* folder) { return set_root(&s_quick_save_root, folder, ""); }

static void ensure_one(const std::string& root) {
  if (root.compare(0, 6, "saves/") == 0 || root.compare(0, 6, "saves\\") == 0) mkdir("saves", 0777);
  mkdir(root.c_str(), 0777);
}

void RtlEnsureSaveDir() {
  ensure_one(s_save_root);
  if (!s_quick_save_root.empty() && s_quick_save_root != s_save_root) ensure_one(s_quick_save_root);
}

// A slot's file, named by the number the player reads (slot 1 for the
// first) or "quick"; `legacy` gives the names that counted from 0.
static std::string slot_file(int slot, bool legacy) {
  const GameInfo* gi = g_rtl_game_info;
  const std::string& quick = s_quick_save_root.empty() ? s_save_root : s_quick_save_root;
  char num[16];
  if (legacy) std::snprintf(num, sizeof num, "%d", slot);
  else std::snprintf(num, sizeof num, "_%02d", slot + 1);
  if (gi && gi->save_prefix) {
    if (slot == kQuickSlot) return quick + "/" + gi->save_prefix + "quick.sav";
    return s_save_root + "/" + gi->save_prefix + num + ".sav";
  }
  if (gi && gi->id) {
    if (slot == kQuickSlot) return quick + "/" + gi->id + "_quick.sav";
    return s_save_root + "/" + gi->id + "_save" + num + ".sav";
  }
  if (slot == kQuickSlot) return quick + "/quick.sav";
  return s_save_root + "/save" + num + ".sav";
}

static bool file_exists(const std::string& p);

// A state saved under the name that counted from 0 (save0.sav for slot 1)
// takes the slot's name, with its thumbnail, the first time the slot is
// looked at, so the player finds it in the slot it always was.
static void adopt_legacy(int slot, const std::string& path) {
  if (slot == kQuickSlot || file_exists(path)) return;
  const std::string old = slot_file(slot, true);
  struct stat st;
  if (stat(old.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return;  // a pipe or a folder is not a state
  if (std::rename(old.c_str(), path.c_str()) != 0) {
    std::fprintf(stderr, "[saves] cannot rename %s to %s: %s\n", old.c_str(), path.c_str(), std::strerror(errno));
    return;
  }
  const std::string thumb = path + ".thumb";
  if (file_exists(old + ".thumb") && !file_exists(thumb)) std::rename((old + ".thumb").c_str(), thumb.c_str());
  std::printf("[saves] slot %d: %s is now %s\n", slot + 1, old.c_str(), path.c_str());
}

std::string rtl_save_slot_path(int slot) {
  std::string path = slot_file(slot, false);
  adopt_legacy(slot, path);
  return path;
}

size_t RtlSaveSlotPath(int slot, char* buf, size_t size) {
  std::string p = rtl_save_slot_path(slot);
  if (buf && size) std::snprintf(buf, size, "%s", p.c_str());
  return p.size();
}

static RtlSaveNoteFn s_save_note;

void rtl_set_save_note(RtlSaveNoteFn note) { s_save_note = note; }

bool RtlSaveLoad(int operation, int slot) {
  RtlEnsureSaveDir();
  std::string path = rtl_save_slot_path(slot);
  bool save = operation == 1;
  // The player's numbers: slot 1 is the first; the quick slot by name.
  const std::string name = slot == kQuickSlot ? "the quick slot" : "slot " + std::to_string(slot + 1);
  if (!save && !file_exists(path)) {
    std::printf("*** Nothing loaded: %s is empty (%s)\n", name.c_str(), path.c_str());
    return false;
  }
  std::printf("*** %s %s: %s\n", save ? "Saving" : "Loading", name.c_str(), path.c_str());
  if (s_save_note) s_save_note("savestate %s: %s", save ? "save" : "load", path.c_str());
  if (!save) return RtlLoadSnapshot(path.c_str());
  return RtlSaveStateAs(path.c_str(), name.c_str(), nullptr);
}

bool RtlSaveStateAs(const char* path, const char* name, std::string* why) {
  s_last_error.clear();
  if (RtlSaveSnapshot(path)) return true;
  const std::string reason = s_last_error.empty() ? std::string("the state could not be built") : s_last_error;
  note_failure(std::string("Could not save ") + name + " to " + path + ": " + reason + " (the previous file is kept)");
  if (why) *why = reason;
  return false;
}

const char* RtlSaveFailureWords(const char* reason) {
  static const int kCauses[] = {ENOSPC, EDQUOT, EFBIG, EROFS, EACCES, EPERM};
  static const char* const kWords[] = {"disk full", "disk full", "too large", "read-only", "no access", "no access"};
  for (size_t i = 0; reason && i < sizeof kCauses / sizeof kCauses[0]; ++i)
    if (std::strstr(reason, std::strerror(kCauses[i]))) return kWords[i];
  return nullptr;
}

size_t RtlSramFilePath(char* buf, size_t size) {
  std::string p = s_save_root + "/save.srm";
  if (buf && size) std::snprintf(buf, size, "%s", p.c_str());
  return p.size();
}

static bool file_exists(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0;
}

// The file's size, or -1 when it does not exist.
static long long file_size(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 ? (long long)st.st_size : -1;
}

// ---- which image a save folder's battery RAM belongs to ----
//
// <root>/save.srm.image holds the SHA-256 (hex) of the image that wrote
// save.srm there. Battery RAM without one was written before the record
// existed, by the collection: only the collection's image takes it (and
// records itself with its first write), after keeping a copy of it that no
// rotation removes.

static std::string record_path(const std::string& root) { return root + "/save.srm.image"; }

static bool is_digest(const std::string& t) {
  if (t.size() != 64) return false;
  for (char c : t)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

// The digest the folder's record names; empty without a record. A record
// that cannot be read or holds no digest counts as another image's.
static std::string folder_owner(const std::string& root) {
  const std::string path = record_path(root);
  struct stat st;
  if (lstat(path.c_str(), &st) != 0 && errno == ENOENT) return std::string();
  size_t n = 0;
  char* text = ReadPlayerFile(path.c_str(), 256, &n, nullptr);
  std::string owner = text ? std::string(text, n) : std::string();
  std::free(text);
  while (!owner.empty() && (owner.back() == '\n' || owner.back() == '\r')) owner.pop_back();
  return is_digest(owner) ? owner : std::string("unreadable");
}

// Battery RAM in root that no record names: save.srm or its .bak.
static bool unrecorded_sram(const std::string& root) {
  if (!folder_owner(root).empty()) return false;
  return file_size(root + "/save.srm") > 0 || file_size(root + "/save.srm.bak") > 0;
}

bool rtl_image_holds_program(uint32_t matching, uint32_t translated) {
  return translated > 0 && (uint64_t)matching * 2 > translated;
}

std::string RtlSaveRootForImage(const std::string& root, const std::string& sha256_hex, bool claims_unrecorded) {
  if (!is_digest(sha256_hex)) return root;
  const std::string own = "saves/" + sha256_hex;
  if (root == own) return root;  // named for this image
  const std::string owner = folder_owner(root);
  if (owner == sha256_hex) return root;
  if (!owner.empty()) return own;
  return unrecorded_sram(root) && !claims_unrecorded ? own : root;
}

// Another image's battery RAM in the save root: this image's saves go to
// its own folder, saves/<digest>, as a build that knows the title does for
// every other image.
static void keep_off_other_images() {
  const std::string own = RtlSaveRootForImage(s_save_root, s_image, s_claims_unrecorded);
  if (own == s_save_root) return;
  const std::string owner = folder_owner(s_save_root);
  if (owner.empty())
    std::fprintf(stderr,
                 "[saves] %s/save.srm has no record of the image that wrote it, so it stays the collection's, and "
                 "this image is not the collection's: it keeps its saves in %s\n",
                 s_save_root.c_str(), own.c_str());
  else
    std::fprintf(stderr, "[saves] %s/save.srm belongs to another image (%s): this image keeps its saves in %s\n",
                 s_save_root.c_str(), owner.size() == 64 ? owner.substr(0, 16).c_str() : "record unreadable",
                 own.c_str());
  s_save_root = own;
  RtlEnsureSaveDir();
}

bool RtlSetSaveImage(const char* sha256_hex, bool claims_unrecorded) {
  s_image = sha256_hex && is_digest(sha256_hex) ? sha256_hex : "";
  s_claims_unrecorded = claims_unrecorded;
  const std::string before = s_save_root;
  keep_off_other_images();
  return s_save_root != before;
}

static bool copy_file(const std::string& from, const std::string& to);

// A copy of from at to, unless one is there already: through a temporary
// file, so a copy that exists is whole.
static bool keep_copy(const std::string& from, const std::string& to) {
  if (file_size(from) <= 0 || file_exists(to)) return true;
  const std::string t = to + ".tmp";
  errno = 0;
  if (copy_file(from, t) && std::rename(t.c_str(), to.c_str()) == 0) return true;
  s_last_error = "cannot keep a copy of " + from + " as " + to + ": " + (errno ? std::strerror(errno) : "refused");
  std::remove(t.c_str());
  std::fprintf(stderr, "Unable to keep %s as %s\n", from.c_str(), to.c_str());
  return false;
}

// The record beside the save.srm about to be written, before it: a crash
// between the two leaves the record and the image's own older save. Battery
// RAM that had no record is kept first, as save.srm.unrecorded and
// save.srm.bak.unrecorded, which no later write touches.
static bool record_owner(const std::string& root) {
  if (s_image.empty()) return true;
  const std::string owner = folder_owner(root);
  if (owner == s_image) return true;
  if (owner.empty() && unrecorded_sram(root)) {
    const std::string p = root + "/save.srm";
    if (!keep_copy(p, p + ".unrecorded") || !keep_copy(p + ".bak", p + ".bak.unrecorded")) return false;
    std::fprintf(stderr, "[saves] %s had no image record: this image takes it; the files as they were are kept as "
                         "%s.unrecorded and %s.bak.unrecorded\n",
                 p.c_str(), p.c_str(), p.c_str());
  }
  const std::string line = s_image + "\n";
  return rtl_write_file_atomic(record_path(root).c_str(), line.data(), line.size());
}

// Where this session's battery RAM goes when save.srm holds a file of
// another size (another image's save): beside it, named for the size.
static std::string sram_side_path(const std::string& p, size_t sram_bytes = g_sram_size) {
  return p.substr(0, p.size() - 4) + "." + std::to_string(sram_bytes) + ".srm";
}

// A save.srm worth keeping that this session must not overwrite.
static bool foreign_sram(const std::string& p, size_t sram_bytes = g_sram_size) {
  long long n = file_size(p);
  return n > 0 && n != (long long)sram_bytes;
}

std::string RtlSramPathIn(const std::string& root, size_t sram_bytes) {
  const std::string p = root + "/save.srm";
  return foreign_sram(p, sram_bytes) ? sram_side_path(p, sram_bytes) : p;
}

static void sram_seen_now() { s_sram_seen.assign(g_sram, g_sram + g_sram_size); }

static bool copy_file(const std::string& from, const std::string& to) {
  std::FILE* in = FopenPlayerFile(from.c_str(), (size_t)-1, nullptr);  // never waits on a pipe
  if (!in) return false;
  std::FILE* out = CreatePlayerFile(to.c_str(), nullptr);
  if (!out) {
    std::fclose(in);
    return false;
  }
  char buf[4096];
  size_t n;
  bool ok = true;
  while ((n = std::fread(buf, 1, sizeof buf, in)) > 0)
    if (std::fwrite(buf, 1, n, out) != n) ok = false;
  std::fclose(in);
  if (std::fflush(out) != 0 || fsync(fileno(out)) != 0) ok = false;
  if (std::fclose(out) != 0) ok = false;
  return ok;
}

static void sync_folder_of(const std::string& path) {
  size_t slash = path.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
  int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

void RtlMigrateLegacySram(const char* id) {
  if (!id || !*id || s_save_root != "saves") return;
  const std::string now = "saves/save.srm";
  char old[64];
  std::snprintf(old, sizeof old, "saves/%s.srm", id);
  if (file_exists(now) || now == old || !file_exists(old)) return;
  RtlEnsureSaveDir();
  if (copy_file(old, now)) std::fprintf(stderr, "[saves] migrated legacy %s -> %s\n", old, now.c_str());
}

// Reads `path` fully into the battery RAM; the size must be exact.
static bool read_sram_file(const std::string& path, bool report) {
  std::FILE* f = FopenPlayerFile(path.c_str(), (size_t)-1, nullptr);
  if (!f) return false;
  size_t n = std::fread(g_sram, 1, g_sram_size, f);
  std::fclose(f);
  if (n < g_sram_size) {
    if (report) std::fprintf(stderr, "Error reading %s\n", path.c_str());
    return false;
  }
  return true;
}

static void read_sram() {
  keep_off_other_images();
  RtlMigrateLegacySram(g_rtl_game_info ? g_rtl_game_info->id : nullptr);
  const std::string p = s_save_root + "/save.srm", b = p + ".bak";
  if (file_size(p) == (long long)g_sram_size && read_sram_file(p, true)) return;
  if (foreign_sram(p)) {
    // Another size: another image's save, or a damaged file. It stays as it
    // is; this session reads and writes its own file beside it.
    const std::string side = sram_side_path(p);
    std::fprintf(stderr,
                 "[saves] %s holds %lld bytes but this image has %u bytes of battery RAM: the file is kept, and "
                 "this session's battery RAM is saved as %s\n",
                 p.c_str(), file_size(p), (unsigned)g_sram_size, side.c_str());
    if (file_size(side) == (long long)g_sram_size && read_sram_file(side, true)) return;
  }
  // A missing or short save.srm (an interrupted write by an older build, a
  // damaged disk): the previous copy is the best save there is.
  if (file_size(b) == (long long)g_sram_size && read_sram_file(b, false))
    std::fprintf(stderr, "[saves] %s missing or short; loaded %s\n", p.c_str(), b.c_str());
}

void RtlReadSram() {
  if (!g_sram || !g_sram_size) return;
  read_sram();
  sram_seen_now();
  s_sram_changed_at = -1;
}

bool rtl_write_file_atomic(const char* path, const void* data, size_t size) {
  const std::string t = std::string(path) + ".tmp";
  std::string why = "refused";
  std::FILE* f = s_fail_at == kSramStepCreate ? nullptr : CreatePlayerFile(t.c_str(), &why);  // never waits on a pipe
  if (!f) {
    s_last_error = "cannot create " + t + ": " + why;
    std::fprintf(stderr, "Unable to write %s\n", t.c_str());
    return false;
  }
  errno = 0;
  bool ok = s_fail_at != kSramStepWrite && std::fwrite(data, 1, size, f) == size;
  ok = ok && std::fflush(f) == 0 && fsync(fileno(f)) == 0;
  if (std::fclose(f) != 0) ok = false;
  if (!ok) {
    s_last_error = "cannot write " + t + ": " + (errno ? std::strerror(errno) : "short write");
    std::fprintf(stderr, "Unable to write %s\n", t.c_str());
    std::remove(t.c_str());
    return false;
  }
  errno = 0;
  if (s_fail_at == kSramStepPublish || std::rename(t.c_str(), path) != 0) {
    s_last_error = std::string("cannot replace ") + path + ": " + (errno ? std::strerror(errno) : "refused");
    std::fprintf(stderr, "Unable to publish %s\n", path);
    std::remove(t.c_str());
    return false;
  }
  sync_folder_of(path);
  return true;
}

static bool write_sram() {
  keep_off_other_images();
  RtlEnsureSaveDir();
  const std::string p = RtlSramPathIn(s_save_root, g_sram_size);
  if (p != s_save_root + "/save.srm") {
    std::fprintf(stderr, "[saves] battery RAM written to %s (%s/save.srm, of another size, kept)\n", p.c_str(),
                 s_save_root.c_str());
  } else if (!record_owner(s_save_root)) {
    return false;
  }
  const std::string b = p + ".bak";
  // Keep the previous file as .bak without ever leaving the folder without a
  // save.srm: the old copy is made first, the new file replaces save.srm in
  // one rename. Only a whole save is kept as .bak: a short or empty file never
  // replaces the last good copy.
  if (file_size(p) == (long long)g_sram_size) {
    const std::string bt = b + ".tmp";
    errno = 0;
    bool backed = s_fail_at != kSramStepBackup && copy_file(p, bt) && std::rename(bt.c_str(), b.c_str()) == 0;
    if (!backed) {
      s_last_error = "cannot copy " + p + " to " + b + ": " + (errno ? std::strerror(errno) : "refused");
      std::remove(bt.c_str());
      std::fprintf(stderr, "Unable to rotate %s to %s\n", p.c_str(), b.c_str());
      return false;
    }
  }
  return rtl_write_file_atomic(p.c_str(), g_sram, g_sram_size);
}

bool RtlWriteSram() {
  if (!g_sram || !g_sram_size) return true;
  if (!write_sram()) {
    if (!s_sram_failed)
      note_failure("Battery RAM could not be saved: " + s_last_error + " (the previous file is kept)");
    s_sram_failed = true;
    return false;
  }
  s_sram_failed = false;
  sram_seen_now();
  s_sram_changed_at = -1;
  return true;
}

bool RtlSramNoteFrame(double now, double settle_seconds) {
  if (!g_sram || !g_sram_size) return false;
  if (s_sram_seen.size() != g_sram_size) sram_seen_now();
  if (std::memcmp(s_sram_seen.data(), g_sram, g_sram_size) != 0) {
    std::memcpy(s_sram_seen.data(), g_sram, g_sram_size);
    s_sram_changed_at = now;
    return false;
  }
  if (s_sram_changed_at < 0 || now - s_sram_changed_at < settle_seconds) return false;
  if (RtlWriteSram()) return true;
  s_sram_changed_at = now;  // try again after another quiet spell
  return false;
}

bool RtlTryWriteSram() { return RtlWriteSram(); }
