#include "runtime/core/saves/save_slots.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "base/crc32.h"
#include "base/file_replace.h"
#include "base/fnv1a.h"
#include "base/player_files.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/cpu_state.h"
#include "runtime/core/routine_proof.h"
#include "runtime/core/saves/state_snapshot.h"

static std::string s_save_root = RtlSavesFolder();
static std::string s_quick_save_root;
static SramWriteStep s_fail_at = kSramStepNone;
static std::string s_last_error;     // why the last file write failed
// Saves still unsaved, by the file each is about (battery RAM by one name,
// whichever file it goes to): a later write of the file takes its line away,
// so that the exit names only what is lost.
static std::vector<std::pair<std::string, std::string>> s_unsaved;
static std::string s_failures;       // their lines, one a line
static bool s_sram_failed = false;   // battery RAM could not be written
static std::string s_sram_said;      // what the display last said of a refused battery-RAM write
// What it says next of a battery-RAM file as it is read (one of another
// size set aside) and as it is written (a write refused, or through again).
static std::string s_sram_play_notice, s_sram_write_notice;
static std::vector<uint8_t> s_sram_seen;  // battery RAM as last read or written
static double s_sram_changed_at = -1;     // when the guest last changed it; -1 clean
static RtlSaveImage s_image;              // the running image
// Slot files a load refused this session (no reason) or the start set aside
// (why), kept before the next save over them.
static std::map<std::string, std::string> s_refused;
static std::string s_notice;              // what the window says of the saves folder at start
static std::string s_sram_notice;         // what the window says next of battery RAM

// Battery RAM around the loads the player asks for. A load that lands on
// battery RAM held since the last write only undoes changes no write put on
// disk; one that lands anywhere else (before that write, or on battery RAM
// never held this session) takes back the save the write put on disk.
namespace {
constexpr size_t kSramHeldKept = 4096;  // contents remembered since the last write (a ring)
struct SramLoads {
  std::vector<uint8_t> written;   // what the last write put on disk (at the start: what was read)
  std::vector<uint64_t> held;     // digests of what battery RAM held since then
  size_t next = 0, count = 0;     // the ring's next place and how many it holds
  std::vector<uint8_t> before;    // what a load under way replaces
  RtlSramLoad kind = RtlSramLoad::kLoad;
  std::vector<uint8_t> taken_back;  // the save a load took back, kept before the next write
  RtlSramLoad taken_by = RtlSramLoad::kLoad;
};
SramLoads s_loads;
}  // namespace
static void sram_held_now();

static constexpr char kSramUnsaved[] = "battery RAM";

static void join_unsaved() {
  s_failures.clear();
  for (const auto& u : s_unsaved)
    if (s_failures.size() < 4096) s_failures += u.second + "\n";
}

// A save of `file` failed: said on standard error (a line said before for
// the same file only when `again`) and kept until the file is written.
static void note_failure(const std::string& file, const std::string& line, bool again = true) {
  for (auto& u : s_unsaved) {
    if (u.first != file) continue;
    if (again || u.second != line) std::fprintf(stderr, "%s\n", line.c_str());
    u.second = line;
    join_unsaved();
    return;
  }
  std::fprintf(stderr, "%s\n", line.c_str());
  s_unsaved.emplace_back(file, line);
  join_unsaved();
}

static void note_written(const std::string& file) {
  for (auto it = s_unsaved.begin(); it != s_unsaved.end(); ++it) {
    if (it->first != file) continue;
    s_unsaved.erase(it);
    join_unsaved();
    return;
  }
}

void RtlNoteSaveFile(const std::string& file, const std::string& failure) {
  if (failure.empty()) note_written(file);
  else note_failure(file, failure);
}

const char* RtlSaveFailures() { return s_failures.c_str(); }
bool RtlSramWriteFailed() { return s_sram_failed; }
void RtlSaveFailuresReset() {
  s_unsaved.clear();
  s_failures.clear();
  s_sram_failed = false;
  s_sram_said.clear();
  s_sram_play_notice.clear();
  s_sram_write_notice.clear();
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

bool RtlSetSaveRoot(const char* folder) { return set_root(&s_save_root, folder, RtlSavesFolder()); }
const char* RtlSaveRoot() { return s_save_root.c_str(); }
bool RtlSetQuickSaveRoot(const char* folder) { return set_root(&s_quick_save_root, folder, ""); }

static void ensure_one(const std::string& root) {
  const std::string saves = RtlSavesFolder();
  if (root.size() > saves.size() && root.compare(0, saves.size(), saves) == 0 &&
      (root[saves.size()] == '/' || root[saves.size()] == '\\'))
    mkdir(saves.c_str(), 0777);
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

// Before a save over a slot file that a load refused: the file as it was
// is kept beside it, the player's state of another build or image.
static bool keep_refused(const std::string& path, const std::string& name) {
  // Only a regular file holds a state; anything else the write refuses.
  if (!s_refused.count(path) || !PlayerFileIsRegular(path.c_str(), nullptr)) return true;
  std::string kept;
  if (!rtl_keep_dated_copy(path, &kept, &s_last_error)) return false;
  const std::string& aside = s_refused[path];
  const std::string why = aside.empty() ? "could not be loaded (" + name + ")"
                                        : "was set aside at start (" + name + "): " + aside;
  std::fprintf(stderr, "[saves] %s %s; it is kept as %s before this save\n", path.c_str(), why.c_str(),
               kept.c_str());
  s_refused.erase(path);
  return true;
}

void rtl_slot_keep_before_save(const std::string& path, const std::string& set_aside_for) {
  s_refused[path] = set_aside_for;
}

static bool claim_root(std::string* why);
static std::string folder_fault(const std::string& root);

bool RtlSaveLoad(int operation, int slot, std::string* why) {
  RtlEnsureSaveDir();
  bool save = operation == 1;
  std::string ignored;  // the save below says why
  if (save) claim_root(&ignored);
  std::string path = rtl_save_slot_path(slot);
  // The player's numbers: slot 1 is the first; the quick slot by name.
  const std::string name = slot == kQuickSlot ? "the quick slot" : "slot " + std::to_string(slot + 1);
  if (!save && !file_exists(path)) {
    // A saves folder that is none is said as a save into it says it.
    const std::string fault = folder_fault(path.substr(0, path.find_last_of('/')));
    if (!fault.empty()) {
      std::fprintf(stderr, "[saves] Could not load %s from %s: %s\n", name.c_str(), path.c_str(), fault.c_str());
      if (why) *why = fault;
      return false;
    }
    std::printf("*** Nothing loaded: %s is empty (%s)\n", name.c_str(), path.c_str());
    return false;
  }
  std::printf("*** %s %s: %s\n", save ? "Saving" : "Loading", name.c_str(), path.c_str());
  if (s_save_note) s_save_note("savestate %s: %s", save ? "save" : "load", path.c_str());
  if (!save) {
    std::string reason;
    const bool loaded = RtlLoadSnapshot(path.c_str(), &reason);
    routine_proof_watch("a slot's load");
    if (loaded) return true;
    s_refused[path].clear();
    std::fprintf(stderr, "[saves] Could not load %s from %s: %s\n", name.c_str(), path.c_str(), reason.c_str());
    if (why) *why = reason;
    return false;
  }
  return RtlSaveStateAs(path.c_str(), name.c_str(), why);
}

// How a failed save's line ends: what stays of the file it meant to replace.
static std::string kept_words(const std::string& file) {
  return PlayerFileIsRegular(file.c_str(), nullptr) ? " (the previous file is kept)" : "";
}

bool RtlSaveStateAs(const char* path, const char* name, std::string* why) {
  s_last_error.clear();
  sram_held_now();  // the state carries it: a load of it lands here
  std::string file = path;
  const std::string folder = file.substr(0, file.find_last_of('/'));
  bool held;
  if (folder == s_save_root) {
    // The save root may go to another copy of the program first: this
    // image's file then goes to the folder it decides on next.
    held = claim_root(&s_last_error);
    if (held && s_save_root != folder) file = s_save_root + file.substr(folder.size());
  } else {
    held = rtl_save_folder_take(folder, s_image, &s_last_error);
  }
  if (held && keep_refused(file, name) && RtlSaveSnapshot(file.c_str())) {
    s_refused.erase(file);
    note_written(file);
    return true;
  }
  const std::string reason = s_last_error.empty() ? std::string("the state could not be built") : s_last_error;
  note_failure(file, std::string("Could not save ") + name + " to " + file + ": " + reason + kept_words(file));
  if (why) *why = reason;
  return false;
}

// A text about the saves as the display says it: an image's folder by the
// start of its digest, so that a slot's path fits one of its lines
// ("saves/3f0c9a1b.../save_02.sav").
static std::string for_display(std::string text) {
  auto hex = [&](size_t i) { return i < text.size() && std::isxdigit((unsigned char)text[i]); };
  for (size_t at = 0; at < text.size();) {
    size_t end = at;
    while (hex(end)) ++end;
    if (end - at == 64) {
      text.replace(at + 8, 56, "...");
      end = at + 11;
    }
    at = end > at ? end : at + 1;
  }
  return text;
}

std::string RtlSaveFailureWords(const std::string& reason) {
  static const int kCauses[] = {ENOSPC, EDQUOT, EFBIG, EROFS, EACCES, EPERM};
  static const char* const kWords[] = {"disk full", "disk full", "too large", "read-only", "no access", "no access"};
  for (size_t i = 0; i < sizeof kCauses / sizeof kCauses[0]; ++i)
    if (reason.find(std::strerror(kCauses[i])) != std::string::npos) return kWords[i];
  // "cannot write <file>: it is a folder, not a regular file" is said
  // "<file> is a folder", and so is a copy's: "cannot copy <from> to
  // <file>: ...", "cannot keep a copy of <from> as <file>: ...".
  std::string said = reason;
  for (const char* verb : {"cannot write ", "cannot replace ", "cannot read "})
    if (said.rfind(verb, 0) == 0) said.erase(0, std::strlen(verb));
  for (const char* verb : {"cannot copy ", "cannot keep a copy of "}) {
    const char* to = std::strcmp(verb, "cannot copy ") == 0 ? " to " : " as ";
    const size_t at = said.find(to), end = said.find(": it is ");
    if (said.rfind(verb, 0) == 0 && at != std::string::npos && at < end) said.erase(0, at + 4);
  }
  const size_t it = said.find(": it is ");
  if (it != std::string::npos) said.replace(it, 8, " is ");
  const std::string loop = std::string(": ") + std::strerror(ELOOP);
  if (said.size() > loop.size() && said.compare(said.size() - loop.size(), loop.size(), loop) == 0)
    said.replace(said.size() - loop.size(), loop.size(), " is a link loop");
  const std::string tail = ", not a regular file";
  if (said.size() > tail.size() && said.compare(said.size() - tail.size(), tail.size(), tail) == 0)
    said.erase(said.size() - tail.size());
  return for_display(said);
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
// The size of a regular file; -1 for none (a folder or a pipe in its place
// holds no battery RAM, and the write refuses it by name).
static long long file_size(const std::string& p) {
  struct stat st;
  return stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) ? (long long)st.st_size : -1;
}

// ---- which image a save folder belongs to (runtime/core/saves/save_owner.h) ----

bool rtl_image_holds_program(uint32_t matching, uint32_t translated) {
  return translated > 0 && (uint64_t)matching * 2 > translated;
}

// Another image's files in the save root: this image's saves go to its own
// folder, saves/<digest>, as a build that knows the title does for every
// other image.
static void keep_off_other_images() {
  const std::string own = rtl_save_folder_for(s_save_root, s_image);
  if (own == s_save_root) return;
  std::string named;
  switch (rtl_save_folder_owner_of(s_save_root, s_image, &named)) {
    case RtlSaveOwner::kNone:
      std::fprintf(stderr,
                   "[saves] %s has no image record, so it and any files in it are the collection's, and this "
                   "image is not the collection's: it keeps its saves in %s\n",
                   s_save_root.c_str(), own.c_str());
      break;
    case RtlSaveOwner::kCollection:
      std::fprintf(stderr, "[saves] %s/save.srm belongs to the collection's image: this image keeps its saves in %s\n",
                   s_save_root.c_str(), own.c_str());
      break;
    case RtlSaveOwner::kImage:
      std::fprintf(stderr, "[saves] %s/save.srm belongs to another image (%s): this image keeps its saves in %s\n",
                   s_save_root.c_str(), named.substr(0, 16).c_str(), own.c_str());
      break;
    case RtlSaveOwner::kUnreadable: {
      // Its files may be this image's own: the player is told where to look,
      // and why the record says nothing (what stands in its place, if that).
      const std::string refused = rtl_save_record_refusal(s_save_root);
      const std::string what = refused.empty() ? "is damaged (it names no image)" : "cannot be read (" + refused + ")";
      std::fprintf(stderr,
                   "[saves] %s/save.srm.image %s: the files in %s stay as they are, and this image keeps its saves "
                   "in %s\n",
                   s_save_root.c_str(), what.c_str(), s_save_root.c_str(), own.c_str());
      break;
    }
  }
  s_save_root = own;
  RtlEnsureSaveDir();
}

bool RtlSetSaveImage(const RtlSaveImage& image) {
  s_image = image;
  s_refused.clear();
  s_notice.clear();
  const std::string before = s_save_root;
  // What killed writes of earlier sessions left.
  file_replace_sweep_folder(RtlSavesFolder());
  if (s_save_root != RtlSavesFolder()) file_replace_sweep_folder(s_save_root.c_str());
  // The image's saves in two folders come together, once, before anything
  // reads them.
  rtl_save_folders_gather(s_save_root, s_image);
  s_notice = rtl_save_folder_notice(s_save_root, s_image);
  rtl_save_gathered_words(s_image, true);
  keep_off_other_images();
  if (s_save_root != before) file_replace_sweep_folder(s_save_root.c_str());
  return s_save_root != before;
}

const RtlSaveImage& rtl_save_image() { return s_image; }
const char* RtlSaveNotice() { return s_notice.c_str(); }

// Why the save root is no folder to write into: a file or a pipe where a
// folder of it should be, or the reason it could not be made. Empty when it
// is one.
static std::string folder_fault(const std::string& root) {
  for (size_t at = root.find('/'); ; at = root.find('/', at + 1)) {
    const std::string part = root.substr(0, at);
    struct stat st;
    if (!part.empty() && stat(part.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return part + " is not a folder";
    } else if (!part.empty()) {
      if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
        return "cannot create the folder " + part + ": " + std::strerror(errno);
    }
    if (at == std::string::npos) return "";
  }
}

// The image's claim on its save root before a write into it. A root another
// copy of the program claimed first moves on to the folder the rule gives
// this image then.
static bool claim_root(std::string* why) {
  for (int round = 0;; ++round) {
    keep_off_other_images();
    RtlEnsureSaveDir();
    const std::string fault = folder_fault(s_save_root);
    if (!fault.empty()) {
      *why = fault;
      return false;
    }
    if (rtl_save_folder_take(s_save_root, s_image, why)) return true;
    if (round == 2 || rtl_save_folder_for(s_save_root, s_image) == s_save_root) return false;
  }
}

bool rtl_save_root_take(std::string* why) {
  std::string reason;
  const bool held = claim_root(&reason);
  if (!held && why) *why = reason;
  return held;
}

std::string rtl_resume_state_path() { return s_save_root + "/resume.sav"; }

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
  return sram_bytes && foreign_sram(p, sram_bytes) ? sram_side_path(p, sram_bytes) : p;
}

static void sram_seen_now() { s_sram_seen.assign(g_sram, g_sram + g_sram_size); }

static uint64_t sram_digest(const uint8_t* bytes, size_t n) {
  return (uint64_t)crc32_compute(bytes, n) << 32 | fnv1a_bytes(bytes, n);
}

// Battery RAM as it is now counts as held since the last write.
static void sram_held_now() {
  if (!g_sram || !g_sram_size) return;
  if (s_loads.held.size() != kSramHeldKept) {
    s_loads.held.assign(kSramHeldKept, 0);
    s_loads.next = s_loads.count = 0;
  }
  const uint64_t d = sram_digest(g_sram, g_sram_size);
  if (s_loads.count && s_loads.held[(s_loads.next + kSramHeldKept - 1) % kSramHeldKept] == d) return;
  s_loads.held[s_loads.next] = d;
  s_loads.next = (s_loads.next + 1) % kSramHeldKept;
  if (s_loads.count < kSramHeldKept) ++s_loads.count;
}

static bool sram_held_since_write(uint64_t d) {
  for (size_t i = 0; i < s_loads.count; ++i)
    if (s_loads.held[(s_loads.next + kSramHeldKept - 1 - i) % kSramHeldKept] == d) return true;
  return false;
}

// What battery RAM holds is what is on disk: nothing else held since.
static void sram_on_disk_now() {
  s_loads.written.assign(g_sram, g_sram + g_sram_size);
  s_loads.next = s_loads.count = 0;
  sram_held_now();
}

// A whole copy of from replaces `to`, through a temporary file of its own.
static bool copy_file(const std::string& from, const std::string& to, std::string* why) {
  size_t n = 0;
  char* bytes = ReadPlayerFile(from.c_str(), (size_t)-1, &n, why);  // never waits on a pipe
  const bool ok = bytes && file_replace(to.c_str(), bytes, n, why);
  std::free(bytes);
  return ok;
}

// Whether the folder holds the battery-RAM file `name` or ever did: the
// file, its .bak, or a copy kept of one (a cleared or replaced save, one kept
// at a claim).
static bool sram_history(const std::string& root, const char* name = "save.srm") {
  DIR* d = opendir(root.c_str());
  if (!d) return false;
  const size_t len = std::strlen(name);
  bool found = false;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    if (std::strncmp(n, name, len) != 0 || (n[len] && n[len] != '.')) continue;
    if (!std::strcmp(n, "save.srm.image") || file_replace_is_temp(n)) continue;
    found = true;
    break;
  }
  closedir(d);
  return found;
}

// The old per-title file the next start in root copies in, or empty.
static std::string legacy_to_migrate(const std::string& root, const char* id) {
  const std::string saves = RtlSavesFolder();
  if (!id || !*id || root != saves || std::strlen(id) > 48) return "";
  const std::string now = saves + "/save.srm", old = saves + "/" + id + ".srm";
  return now == old || !file_exists(old) || sram_history(saves) ? "" : old;
}

void RtlMigrateLegacySram(const char* id) {
  const std::string old = legacy_to_migrate(s_save_root, id);
  if (old.empty()) return;
  const std::string saves = RtlSavesFolder(), now = saves + "/save.srm";
  RtlEnsureSaveDir();
  std::string why;
  if (!claim_root(&why) || s_save_root != saves || !copy_file(old, now, &why)) {
    std::fprintf(stderr, "[saves] cannot migrate legacy %s -> %s: %s\n", old.c_str(), now.c_str(), why.c_str());
    return;
  }
  std::fprintf(stderr, "[saves] migrated legacy %s -> %s\n", old.c_str(), now.c_str());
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

// The file a start reads battery RAM of `sram_bytes` from in root (any
// size but none when 0): save.srm; beside a save.srm of another size the
// session's own file, then that file's .bak once it was ever written; else
// (a missing or short save.srm: an interrupted write by an older build, a
// damaged disk) save.srm.bak, the best save there is. Empty when none.
static std::string sram_source(const std::string& root, size_t sram_bytes) {
  auto whole = [&](const std::string& f) {
    const long long n = file_size(f);
    return sram_bytes ? n == (long long)sram_bytes : n > 0;
  };
  const std::string p = root + "/save.srm";
  if (whole(p)) return p;
  std::string b = p + ".bak";
  if (sram_bytes && foreign_sram(p, sram_bytes)) {
    const std::string side = sram_side_path(p, sram_bytes);
    if (whole(side)) return side;
    // A cleared side file stays cleared: the other size's .bak is not its.
    if (sram_history(root, side.substr(root.size() + 1).c_str())) b = side + ".bak";
  }
  return whole(b) ? b : "";
}

std::string RtlSramLoadsFrom(const std::string& root, size_t sram_bytes, const char* legacy_id) {
  const std::string old = legacy_to_migrate(root, legacy_id);
  if (!old.empty() && (!sram_bytes || file_size(old) == (long long)sram_bytes)) return old;
  return sram_source(root, sram_bytes);
}

static void read_sram() {
  keep_off_other_images();
  RtlMigrateLegacySram(g_rtl_game_info ? g_rtl_game_info->id : nullptr);
  const std::string p = s_save_root + "/save.srm";
  // A missing, short or overlong file (an interrupted write by an older
  // build, a damaged disk): its previous copy is the best save there is.
  const std::string from = sram_source(s_save_root, g_sram_size);
  const bool previous = from.size() > 4 && from.compare(from.size() - 4, 4, ".bak") == 0;
  const bool loaded = !from.empty() && read_sram_file(from, !previous);
  const std::string main_file = previous ? from.substr(0, from.size() - 4) : p;
  if (foreign_sram(p)) {
    // Another size: another image's save, or a damaged file. It stays as it
    // is; this session reads and writes its own file beside it, and the
    // window says so: the player would otherwise find the save not played.
    const std::string side = sram_side_path(p);
    std::fprintf(stderr,
                 "[saves] %s holds %lld bytes but this image has %u bytes of battery RAM: the file is kept, and "
                 "this session's battery RAM is saved as %s\n",
                 p.c_str(), file_size(p), (unsigned)g_sram_size, side.c_str());
    auto name = [](const std::string& f) { return f.substr(f.find_last_of('/') + 1); };
    s_sram_play_notice = for_display(p + " holds " + std::to_string(file_size(p)) + " bytes, not " +
                                      std::to_string(g_sram_size) + ": kept; this play " +
                                      (loaded ? "loaded " + name(from) + " and saves" : "starts blank and saves") +
                                      " to " + name(side));
  }
  // Something in the file's place that is not a file (a pipe, a device, a
  // folder) is said for what it is, here and in the window, and so is a
  // saves folder that is none, in the words its writes use.
  std::string refused;
  std::string fault = folder_fault(s_save_root);
  if (fault.find(" is not a folder") == std::string::npos) fault.clear();  // one not made yet holds nothing
  if (!fault.empty()) {
    const std::string line = "Battery save NOT read: " + fault;
    std::fprintf(stderr, "[saves] %s\n", line.c_str());
    s_sram_notice = for_display(line);
  } else if (!PlayerFileMissing(main_file.c_str()) && !PlayerFileIsRegular(main_file.c_str(), &refused)) {
    const std::string line =
        main_file + " NOT read (" + refused + "); " + (loaded ? "loaded " + from : "no battery RAM loaded");
    std::fprintf(stderr, "[saves] %s\n", line.c_str());
    s_sram_notice = for_display(line);
  } else if (loaded && previous) {
    const long long size = file_size(main_file);
    std::fprintf(stderr, "[saves] %s %s; loaded %s\n", main_file.c_str(),
                 size < 0 ? "missing" : size > (long long)g_sram_size ? "longer than expected" : "short",
                 from.c_str());
  }
}

void RtlReadSram() {
  if (!g_sram || !g_sram_size) return;
  read_sram();
  sram_seen_now();
  sram_on_disk_now();
  s_sram_changed_at = -1;
  s_loads.taken_back.clear();
}

void rtl_sram_load_begin(RtlSramLoad kind) {
  s_loads.kind = kind;
  s_loads.before.clear();
  if (!g_sram || !g_sram_size) return;
  sram_held_now();
  s_loads.before.assign(g_sram, g_sram + g_sram_size);
}

void rtl_sram_load_end(bool loaded) {
  const bool changed = loaded && g_sram && s_loads.before.size() == g_sram_size &&
                       std::memcmp(s_loads.before.data(), g_sram, g_sram_size) != 0;
  s_loads.before.clear();
  if (!changed) return;
  // Went back past the last write: the save it put on disk is the one taken
  // back (a later load that lands after it leaves that so: the save is still
  // in no other file).
  const bool past_write = !sram_held_since_write(sram_digest(g_sram, g_sram_size));
  if (past_write && s_loads.written.size() == g_sram_size &&
      std::memcmp(s_loads.written.data(), g_sram, g_sram_size) != 0) {
    s_loads.taken_back = s_loads.written;
    s_loads.taken_by = s_loads.kind;
  }
  sram_held_now();
}

std::string RtlSramTakeNotice() {
  std::string said;
  said.swap(s_sram_notice);
  return said;
}

std::string RtlSramTakePlayNotice() {
  std::string said;
  said.swap(s_sram_play_notice);
  return said;
}

std::string RtlSramTakeWriteNotice() {
  std::string said;
  said.swap(s_sram_write_notice);
  return said;
}

// The first write after a load that went back past the last write: the
// save that write put on disk is kept where no rotation reaches, while the
// file still holds it and this write would move it out (no copy once a
// dated copy holds those bytes). A copy that cannot be made fails the write.
static bool keep_taken_back(const std::string& p) {
  const std::vector<uint8_t>& back = s_loads.taken_back;
  if (back.empty()) return true;
  if (back.size() == g_sram_size && std::memcmp(back.data(), g_sram, g_sram_size) != 0 &&
      rtl_file_holds(p, back.data(), back.size())) {
    std::string kept;
    if (!rtl_keep_dated_copy(p, &kept, &s_last_error)) return false;
    const bool rewind = s_loads.taken_by == RtlSramLoad::kRewind;
    std::fprintf(stderr, "[saves] battery RAM went back with a %s: %s, the save it took back, is kept as %s before "
                         "this write\n",
                 rewind ? "rewind" : "load", p.c_str(), kept.c_str());
    // By its name alone, which one line of the display shows whole; it is
    // beside the file.
    s_sram_notice = std::string("Battery RAM went back with the ") + (rewind ? "rewind" : "load") +
                    "; the save it took back is kept as " + kept.substr(kept.find_last_of('/') + 1);
  }
  s_loads.taken_back.clear();
  return true;
}

bool rtl_write_file_atomic(const char* path, const void* data, size_t size) {
  FileReplaceTemp t;
  std::string why = "refused";
  if (s_fail_at == kSramStepCreate || !file_replace_begin(path, &t, &why)) {
    s_last_error = std::string("cannot write ") + path + ": " + why;
    std::fprintf(stderr, "Unable to write %s\n", path);
    return false;
  }
  why = "short write";
  if (s_fail_at == kSramStepWrite || !file_replace_write(&t, data, size, &why)) {
    s_last_error = std::string("cannot write ") + path + ": " + why;
    std::fprintf(stderr, "Unable to write %s\n", path);
    file_replace_abandon(&t);
    return false;
  }
  why = "refused";
  if (s_fail_at == kSramStepPublish) file_replace_abandon(&t);
  if (s_fail_at == kSramStepPublish || !file_replace_commit(&t, &why)) {
    s_last_error = std::string("cannot replace ") + path + ": " + why;
    std::fprintf(stderr, "Unable to publish %s\n", path);
    return false;
  }
  return true;
}

static bool write_sram() {
  if (!claim_root(&s_last_error)) return false;
  const std::string p = RtlSramPathIn(s_save_root, g_sram_size);
  if (p != s_save_root + "/save.srm")
    std::fprintf(stderr, "[saves] battery RAM written to %s (%s/save.srm, of another size, kept)\n", p.c_str(),
                 s_save_root.c_str());
  if (!keep_taken_back(p)) return false;
  const std::string b = p + ".bak";
  // Keep the previous file as .bak without ever leaving the folder without a
  // save.srm: the old copy is made first, the new file replaces save.srm in
  // one rename. Only a whole save is kept as .bak: a short or empty file never
  // replaces the last good copy.
  if (file_size(p) == (long long)g_sram_size) {
    std::string why = "refused";
    if (s_fail_at == kSramStepBackup || !copy_file(p, b, &why)) {
      s_last_error = "cannot copy " + p + " to " + b + ": " + why;
      std::fprintf(stderr, "Unable to rotate %s to %s\n", p.c_str(), b.c_str());
      return false;
    }
  }
  return rtl_write_file_atomic(p.c_str(), g_sram, g_sram_size);
}

bool RtlWriteSram() {
  if (!g_sram || !g_sram_size) return true;
  if (!write_sram()) {
    note_failure(kSramUnsaved,
                 "Battery RAM could not be saved: " + s_last_error + kept_words(RtlSramPathIn(s_save_root, g_sram_size)),
                 false);
    s_sram_failed = true;
    // Said in the window when it happens, once a cause: the play goes on
    // with the save in memory, tried again after the game's next change.
    const std::string words = RtlSaveFailureWords(s_last_error);
    const std::string said = "Battery save NOT written" + (words.empty() ? "" : ": " + words);
    if (said != s_sram_said) s_sram_write_notice = s_sram_said = said;
    return false;
  }
  note_written(kSramUnsaved);
  if (!s_sram_said.empty()) s_sram_write_notice = "Battery save written again";
  s_sram_said.clear();
  s_sram_failed = false;
  sram_seen_now();
  sram_on_disk_now();
  s_sram_changed_at = -1;
  return true;
}

bool RtlSramNoteFrame(double now, double settle_seconds) {
  if (!g_sram || !g_sram_size) return false;
  if (s_sram_seen.size() != g_sram_size) sram_seen_now();
  if (std::memcmp(s_sram_seen.data(), g_sram, g_sram_size) != 0) {
    std::memcpy(s_sram_seen.data(), g_sram, g_sram_size);
    sram_held_now();
    s_sram_changed_at = now;
    return false;
  }
  if (s_sram_changed_at < 0 || now - s_sram_changed_at < settle_seconds) return false;
  if (RtlWriteSram()) return true;
  s_sram_changed_at = now;  // try again after another quiet spell
  return false;
}

bool RtlTryWriteSram() { return RtlWriteSram(); }
