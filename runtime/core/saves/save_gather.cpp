// The gathering of an image's saves from its own folder into the folder its
// record gives (runtime/core/saves/save_owner.h). Every step leaves each
// file under one of its names: a file goes in by a second link and then
// leaves by its first, and a file under a taken name keeps the older one as
// a dated copy (a link too) before it replaces it, so the next start, which
// asks again file by file, finds each step done or not done, never half.
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "base/player_files.h"
#include "runtime/core/saves/save_slots.h"

namespace {

constexpr size_t kGatherMaxBytes = 64u << 20;  // larger than any save the program writes

void (*s_hook)(const char* step);
// What this process gathered: the image, and the words said of it.
std::string s_gathered_sha, s_gathered_words;

void step(const std::string& what) {
  if (s_hook) s_hook(what.c_str());
}

bool ends_with(const std::string& s, const char* tail) {
  const size_t n = std::strlen(tail);
  return s.size() > n && s.compare(s.size() - n, n, tail) == 0;
}

bool all_digits(const std::string& s, size_t from, size_t to) {
  if (from >= to) return false;
  for (size_t i = from; i < to; ++i)
    if (!std::isdigit((unsigned char)s[i])) return false;
  return true;
}

// One of an image's saves as the game reads them: its battery RAM
// (save.srm, the file of another size beside it, their .bak), a state (a
// slot, the resume state) or a slot's picture.
bool live_name(const std::string& name) {
  if (file_replace_is_temp(name.c_str())) return false;
  if (ends_with(name, ".sav") || ends_with(name, ".sav.thumb")) return true;
  std::string stem = name;
  if (ends_with(stem, ".bak")) stem.erase(stem.size() - 4);
  if (stem == "save.srm") return true;
  return stem.compare(0, 5, "save.") == 0 && ends_with(stem, ".srm") && all_digits(stem, 5, stem.size() - 4);
}

// Whether s ends with ".<yyyymmdd-hhmmss>".
bool ends_with_stamp(const std::string& s) {
  const size_t n = s.size();
  return n > 16 && s[n - 16] == '.' && s[n - 7] == '-' && all_digits(s, n - 15, n - 7) && all_digits(s, n - 6, n);
}

// A copy kept of one of them: "<save>.<yyyymmdd-hhmmss>.bak" (with "-n"
// before ".bak" where that name was taken), or battery RAM kept at a claim
// ("save.srm.unrecorded", "save.srm.bak.unrecorded", with "-n"). Its name
// without the number goes to stem and what follows the number to tail.
bool kept_name(const std::string& name, std::string* stem, std::string* tail) {
  if (file_replace_is_temp(name.c_str())) return false;
  for (const char* u : {"save.srm.unrecorded", "save.srm.bak.unrecorded"}) {
    const size_t n = std::strlen(u);
    if (name.compare(0, n, u) != 0) continue;
    if (name.size() == n || (name[n] == '-' && all_digits(name, n + 1, name.size()))) {
      *stem = u;
      tail->clear();
      return true;
    }
  }
  if (!ends_with(name, ".bak")) return false;
  std::string t = name.substr(0, name.size() - 4);
  size_t p = t.size();
  while (p > 0 && std::isdigit((unsigned char)t[p - 1])) --p;
  if (p > 1 && p < t.size() && t[p - 1] == '-' && ends_with_stamp(t.substr(0, p - 1))) t.erase(p - 1);
  if (!ends_with_stamp(t) || !live_name(t.substr(0, t.size() - 16))) return false;
  *stem = t;
  *tail = ".bak";
  return true;
}

bool gathered_name(const std::string& name) {
  std::string stem, tail;
  return live_name(name) || kept_name(name, &stem, &tail);
}

// A regular file (a link is none here), with when it was last written.
bool regular_at(const std::string& p, long long* written = nullptr) {
  struct stat st;
  if (lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (written) *written = (long long)st.st_mtim.tv_sec * 1000000000LL + st.st_mtim.tv_nsec;
  return true;
}

// What stands at a name that is no regular file, in the readers' words.
std::string what_stands(const std::string& p) {
  std::string why;
  if (PlayerFileIsRegular(p.c_str(), &why)) return "it is a link";
  return why.empty() ? "it cannot be read" : why;
}

bool same_bytes(const std::string& a, const std::string& b) {
  size_t n = 0;
  char* bytes = ReadPlayerFile(a.c_str(), kGatherMaxBytes, &n, nullptr);
  const bool same = bytes && rtl_file_holds(b, bytes, n);
  std::free(bytes);
  return same;
}

void remove_gathered(const std::string& f) {
  step("remove " + f);
  unlink(f.c_str());
}

// f under the name t, where nothing stands yet, and then no longer under
// its own: false with errno EEXIST when something came to t meanwhile.
bool put_in(const std::string& f, const std::string& t, std::string* why) {
  step("move " + f);
  if (link(f.c_str(), t.c_str()) != 0) {
    if (errno == EEXIST) return false;
    // Another disk, or a file system without links: its bytes.
    size_t n = 0;
    std::string reason;
    char* bytes = ReadPlayerFile(f.c_str(), kGatherMaxBytes, &n, &reason);
    const bool made = bytes && file_replace_create(t.c_str(), bytes, n, &reason);
    std::free(bytes);
    if (!made) {
      if (!PlayerFileMissing(t.c_str())) {
        errno = EEXIST;
        return false;
      }
      *why = "cannot move it to " + t + ": " + reason;
      errno = EIO;
      return false;
    }
  }
  remove_gathered(f);
  return true;
}

// f replaces t, the older file at its name, which is kept first.
bool replace(const std::string& f, const std::string& t, std::string* why) {
  step("move " + f);
  if (std::rename(f.c_str(), t.c_str()) == 0) return true;
  size_t n = 0;
  std::string reason = std::strerror(errno);
  char* bytes = ReadPlayerFile(f.c_str(), kGatherMaxBytes, &n, &reason);
  const bool made = bytes && file_replace(t.c_str(), bytes, n, &reason);
  std::free(bytes);
  if (!made) {
    *why = "cannot move it to " + t + ": " + reason;
    return false;
  }
  remove_gathered(f);
  return true;
}

struct Gathering {
  std::string from, into;
  std::vector<std::string> moved;                            // names that came into `into`
  std::vector<std::pair<std::string, std::string>> kept;     // the older file of a pair, and its dated copy
  std::vector<std::pair<std::string, std::string>> left;     // a file not gathered, and why
};

void leave(Gathering* g, const std::string& file, const std::string& why) { g->left.emplace_back(file, why); }

// A kept copy under a name `into` holds with other bytes: the next number.
void gather_kept_copy(Gathering* g, const std::string& f, const std::string& stem, const std::string& tail) {
  std::string why;
  for (int i = 2; i < 1000; ++i) {
    const std::string c = g->into + "/" + stem + "-" + std::to_string(i) + tail;
    if (!PlayerFileMissing(c.c_str())) {
      if (regular_at(c) && same_bytes(f, c)) return remove_gathered(f);
      continue;
    }
    if (put_in(f, c, &why)) {
      g->moved.push_back(c.substr(g->into.size() + 1));
      return;
    }
    if (errno != EEXIST) return leave(g, f, why);
  }
  g->left.emplace_back(f, "every name beside " + g->into + "/" + stem + tail + " is taken");
}

void gather_file(Gathering* g, const std::string& name) {
  const std::string f = g->from + "/" + name, t = g->into + "/" + name;
  long long f_written = 0, t_written = 0;
  if (!regular_at(f, &f_written)) return leave(g, f, what_stands(f));
  std::string stem, tail, why;
  const bool kept = !live_name(name) && kept_name(name, &stem, &tail);
  for (int round = 0; round < 3; ++round) {
    if (PlayerFileMissing(t.c_str())) {
      if (put_in(f, t, &why)) {
        g->moved.push_back(name);
        return;
      }
      if (errno == EEXIST) continue;  // another copy of the program put one there meanwhile
      return leave(g, f, why);
    }
    if (!regular_at(t, &t_written)) return leave(g, f, t + ": " + what_stands(t));
    // The same bytes under both names (a step a kill cut short, or one save
    // twice): it is there already.
    if (same_bytes(f, t)) return remove_gathered(f);
    if (kept) return gather_kept_copy(g, f, stem, tail);
    // A save in both folders: the one written last stays under its name.
    std::string copy;
    if (f_written > t_written) {
      step("keep " + t);
      if (!rtl_keep_dated_copy_of(t, t, &copy, &why)) return leave(g, f, why);
      if (!replace(f, t, &why)) return leave(g, f, why);
      g->moved.push_back(name);
      g->kept.emplace_back(t, copy);
    } else {
      step("keep " + f);
      if (!rtl_keep_dated_copy_of(f, t, &copy, &why)) return leave(g, f, why);
      remove_gathered(f);
      g->kept.emplace_back(f, copy);
    }
    return;
  }
  g->left.emplace_back(f, t + " keeps being made by another copy of the program");
}

// The image's saves a folder holds, by name, in order.
std::vector<std::string> saves_in(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* d = opendir(folder.c_str())) {
    while (dirent* e = readdir(d))
      if (gathered_name(e->d_name) && regular_at(folder + "/" + e->d_name)) names.push_back(e->d_name);
    closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::string base_name(const std::string& p) { return p.substr(p.find_last_of('/') + 1); }

// One line of standard error with every file, and the display's words.
std::string say(const Gathering& g) {
  std::string line = "[saves] this image's saves in " + g.from + " are gathered into " + g.into +
                     ", the folder its record gives";
  if (!g.moved.empty()) {
    line += ": moved";
    for (size_t i = 0; i < g.moved.size(); ++i) line += (i ? ", " : " ") + g.moved[i];
  }
  for (const auto& [file, copy] : g.kept) line += "; " + file + " was older and is kept as " + copy;
  for (const auto& [file, why] : g.left) line += "; " + file + " is NOT gathered (" + why + ")";
  std::fprintf(stderr, "%s\n", line.c_str());
  // What stays behind first: the display's last line may be cut.
  std::string words = "Saves gathered from " + rtl_saves_shown_folder(g.from) + " into " + g.into;
  if (g.left.size() == 1) words += "; " + base_name(g.left[0].first) + " NOT gathered";
  else if (!g.left.empty()) words += "; " + std::to_string(g.left.size()) + " files NOT gathered";
  if (g.kept.size() == 1)
    words += "; older " + base_name(g.kept[0].first) + " kept as " + base_name(g.kept[0].second);
  else if (!g.kept.empty())
    words += "; " + std::to_string(g.kept.size()) + " older files kept there as dated .bak copies";
  return words;
}

}  // namespace

void rtl_save_gather_set_hook(void (*hook)(const char* step)) { s_hook = hook; }

std::string rtl_save_gathered_words(const RtlSaveImage& image, bool said) {
  if (image.sha256_hex.empty() || image.sha256_hex != s_gathered_sha) return "";
  std::string words = s_gathered_words;
  if (said) {
    s_gathered_sha.clear();
    s_gathered_words.clear();
  }
  return words;
}

std::string rtl_save_folders_gather(const std::string& root, const RtlSaveImage& image) {
  const std::string saves = RtlSavesFolder(), own = rtl_saves_planned_folder(true, image.sha256_hex);
  if (own == saves || root != saves || rtl_save_folder_for(root, image) != root) return "";
  if (saves_in(own).empty()) return "";
  // One copy of the program at a time: another one started with it waits
  // here and then finds nothing left to gather.
  const int lock = open(own.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (lock >= 0) flock(lock, LOCK_EX);
  file_replace_sweep_folder(own.c_str());
  std::string words;
  const std::vector<std::string> names = saves_in(own);
  if (!names.empty()) {
    Gathering g{own, root, {}, {}, {}};
    std::string why;
    step("claim " + root);
    if (rtl_save_folder_take(root, image, &why)) {
      for (const std::string& name : names) gather_file(&g, name);
      words = say(g);
    } else {
      std::fprintf(stderr, "[saves] this image's saves in %s are NOT gathered into %s: %s\n", own.c_str(),
                   root.c_str(), why.c_str());
      const std::string shown = RtlSaveFailureWords(why);
      words = "Saves in " + rtl_saves_shown_folder(own) + " NOT gathered into " + root + (shown.empty() ? "" : ": ") +
              shown;
    }
    s_gathered_sha = image.sha256_hex;
    s_gathered_words = words;
  }
  if (lock >= 0) close(lock);
  return words;
}
