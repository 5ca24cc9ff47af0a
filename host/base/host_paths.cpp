#include "host/base/host_paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

static char s_exe_override[1024];
static char s_config_home[1024];  // set in a read-only install
static const char kXdgAppFolder[] = "kavoset";

void rerireriru_paths_override_exe(const char* path) {
  std::snprintf(s_exe_override, sizeof s_exe_override, "%s", path ? path : "");
}

// Folds "." and ".." and repeated separators of an absolute path in place.
static void normalise(char* p) {
  char* out = p;  // p[0] is '/'
  const char* in = p;
  while (*in) {
    while (*in == '/') ++in;
    if (!*in) break;
    const char* seg = in;
    while (*in && *in != '/') ++in;
    size_t len = (size_t)(in - seg);
    if (len == 1 && seg[0] == '.') continue;
    if (len == 2 && seg[0] == '.' && seg[1] == '.') {
      while (out > p && *--out != '/') {
      }
      continue;
    }
    *out++ = '/';
    std::memmove(out, seg, len);
    out += len;
  }
  if (out == p) *out++ = '/';
  *out = 0;
}

int rerireriru_abspath(const char* path, char* dst, size_t size) {
  if (!path || !*path || !dst || size == 0) return 0;
  char buf[1024];
  if (path[0] == '/') {
    if (std::snprintf(buf, sizeof buf, "%s", path) >= (int)sizeof buf) return 0;
  } else {
    char cwd[1024];
    if (!getcwd(cwd, sizeof cwd)) return 0;
    if (std::snprintf(buf, sizeof buf, "%s/%s", cwd, path) >= (int)sizeof buf) return 0;
  }
  normalise(buf);
  size_t n = std::strlen(buf);
  if (n + 1 > size) return 0;
  std::memcpy(dst, buf, n + 1);
  return 1;
}

int rerireriru_exe_path(char* buf, size_t size) {
  if (!buf || size == 0) return 0;
  buf[0] = 0;
  char tmp[1024];
  size_t n;
  if (s_exe_override[0]) {
    n = std::strlen(s_exe_override);
    std::memcpy(tmp, s_exe_override, n + 1);
  } else {
    ssize_t r = readlink("/proc/self/exe", tmp, sizeof tmp);
    if (r <= 0 || (size_t)r >= sizeof tmp) return 0;
    n = (size_t)r;
    tmp[n] = 0;
  }
  if (n + 1 > size) return 0;
  std::memcpy(buf, tmp, n + 1);
  return 1;
}

static bool ends_with_exe(const char* name, size_t n) {
  if (n <= 4) return false;
  const char* s = name + n - 4;
  return s[0] == '.' && (s[1] | 32) == 'e' && (s[2] | 32) == 'x' && (s[3] | 32) == 'e';
}

int rerireriru_exe_basename(char* dst, size_t size) {
  if (!dst || size == 0) return 0;
  char path[1024];
  if (!rerireriru_exe_path(path, sizeof path)) return 0;
  if (std::strlen(path) >= 1023) return 0;
  const char* name = path;
  for (const char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') name = p + 1;
  size_t n = std::strlen(name);
  if (ends_with_exe(name, n)) n -= 4;
  if (n == 0 || n + 1 > size) return 0;
  std::memcpy(dst, name, n);
  dst[n] = 0;
  return 1;
}

// The executable's folder with its trailing separator, or "./" when unknown.
static void exe_dir(char* out, size_t size) {
  char path[1024];
  std::snprintf(out, size, "./");
  if (!rerireriru_exe_path(path, sizeof path)) return;
  char* cut = nullptr;
  for (char* p = path; *p; ++p)
    if (*p == '/' || *p == '\\') cut = p;
  if (!cut) return;
  cut[1] = 0;
  std::snprintf(out, size, "%s", path);
}

static bool dir_unknown(const char* dir) {
  return dir[0] == '.' && (dir[1] == 0 || dir[1] == '/' || dir[1] == '\\');
}

int rerireriru_exe_dir_path(const char* relative, char* buf, size_t size) {
  if (!relative || !buf || size == 0) return 0;
  char dir[1024];
  exe_dir(dir, sizeof dir);
  if (dir_unknown(dir)) return 0;
  int n = std::snprintf(buf, size, "%s%s", dir, relative);
  if (n < 0 || (size_t)n >= size) {
    buf[0] = 0;
    return 0;
  }
  return 1;
}

// "<$name, else $HOME/fallback>/kavoset/", created with its parents.
static bool xdg_folder(const char* name, const char* fallback, char* out, size_t size) {
  const char* base = std::getenv(name);
  int n;
  if (base && base[0] == '/') {
    n = std::snprintf(out, size, "%s/%s/", base, kXdgAppFolder);
  } else {
    const char* home = std::getenv("HOME");
    if (!home || home[0] != '/') return false;
    n = std::snprintf(out, size, "%s/%s/%s/", home, fallback, kXdgAppFolder);
  }
  if (n <= 0 || (size_t)n >= size) return false;
  for (char* p = out + 1; *p; ++p) {
    if (*p != '/') continue;
    *p = 0;
    bool ok = mkdir(out, 0755) == 0 || errno == EEXIST;
    *p = '/';
    if (!ok) return false;
  }
  return true;
}

const char* rerireriru_config_home() { return s_config_home; }

int rerireriru_kept_file_path(const char* name, char* buf, size_t size) {
  if (!name || !buf || size == 0) return 0;
  if (!s_config_home[0]) return rerireriru_exe_dir_path(name, buf, size);
  int n = std::snprintf(buf, size, "%s%s", s_config_home, name);
  if (n < 0 || (size_t)n >= size) {
    buf[0] = 0;
    return 0;
  }
  return 1;
}

void rerireriru_paths_reset_homes() { s_config_home[0] = 0; }

// A folder as the window names it: the home folder as "~".
static std::string shown_folder(const char* folder) {
  std::string f = folder;
  const char* home = std::getenv("HOME");
  const size_t n = home ? std::strlen(home) : 0;
  if (n > 1 && f.compare(0, n, home) == 0 && (f.size() == n || f[n] == '/')) f = "~" + f.substr(n);
  if (f.size() > 1 && f.back() == '/') f.pop_back();
  return f;
}

// A read-only install: settings under the XDG config folder, saves and
// reports (the working directory) under the XDG data folder.
static int anchor_to_xdg(const char* exe_folder, std::string* moved) {
  char config[1024], data[1024];
  if (!xdg_folder("XDG_CONFIG_HOME", ".config", config, sizeof config) ||
      !xdg_folder("XDG_DATA_HOME", ".local/share", data, sizeof data) || chdir(data) != 0) {
    std::fprintf(stderr,
                 "[Launcher] Executable directory '%s' is not writable and no XDG folder can be made; config and "
                 "saves stay in the current directory.\n",
                 exe_folder);
    char cwd[1024];
    if (moved && getcwd(cwd, sizeof cwd))
      *moved = "Game folder not writable: settings and saves stay in " + shown_folder(cwd);
    return 0;
  }
  std::snprintf(s_config_home, sizeof s_config_home, "%s", config);
  std::fprintf(stderr,
               "[Launcher] Executable directory '%s' is not writable; settings are kept in '%s', saves and "
               "reports in '%s'.\n",
               exe_folder, config, data);
  if (moved)
    *moved = "Game folder not writable: settings in " + shown_folder(config) + ", saves in " +
             shown_folder(data);
  return 2;
}

// What the probe found of a folder.
enum class Probe { kWritable, kFull, kRefused };

static const char kProbeName[] = ".rerireriru_write_probe-";

// Whether a name is one of the fallback probe's, with the pid it carries.
static bool probe_name(const char* name, long* pid) {
  const size_t n = sizeof kProbeName - 1;
  if (std::strncmp(name, kProbeName, n) != 0) return false;
  char* end = nullptr;
  *pid = std::strtol(name + n, &end, 10);
  if (end == name + n || *pid <= 0 || *end != '-' || !end[1]) return false;
  for (const char* p = end + 1; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// The fallback probe's files that a kill between their create and their
// removal left in folder: empty regular files of a process that is gone.
static void sweep_probes(const char* folder) {
  DIR* d = opendir(folder);
  if (!d) return;
  while (dirent* e = readdir(d)) {
    long pid = 0;
    if (!probe_name(e->d_name, &pid) || (pid != (long)getpid() && (kill((pid_t)pid, 0) == 0 || errno != ESRCH)))
      continue;
    const std::string path = std::string(folder) + e->d_name;
    struct stat st;
    if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size == 0) unlink(path.c_str());
  }
  closedir(d);
}

// Writes one byte: a folder on a full disk takes a new file but not its bytes.
static Probe probe_write(int fd) {
  const bool wrote = write(fd, "", 1) == 1;
  const int err = errno;
  close(fd);
  if (wrote) return Probe::kWritable;
  errno = err;
  return err == ENOSPC || err == EDQUOT ? Probe::kFull : Probe::kRefused;
}

// A folder refuses writes (read-only, no access); a full disk or inode table
// takes none either, but is the player's folder all the same.
static Probe probe_failed() { return errno == ENOSPC || errno == EDQUOT ? Probe::kFull : Probe::kRefused; }

// Whether a file can be made in folder, asked without opening anything that
// stands there: a file with no name (gone with the process, whenever it
// ends), else, where the file system has none, a fresh name made only where
// nothing is (never following a link) and removed at once. errno tells why
// when it cannot.
static Probe folder_writable(const char* folder) {
  sweep_probes(folder);
  int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (fd >= 0) return probe_write(fd);
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return probe_failed();
  for (unsigned n = 0; n < 100; ++n) {
    char probe[1100];
    const int len = std::snprintf(probe, sizeof probe, "%s%s%ld-%u", folder, kProbeName, (long)getpid(), n);
    if (len <= 0 || (size_t)len >= sizeof probe) return Probe::kRefused;
    fd = open(probe, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
      const Probe found = probe_write(fd);
      const int err = errno;
      unlink(probe);
      errno = err;
      return found;
    }
    if (errno != EEXIST) return probe_failed();
  }
  return Probe::kRefused;
}

int rerireriru_anchor_to_exe_dir(std::string* moved) {
  if (moved) moved->clear();
  char dir[1024];
  exe_dir(dir, sizeof dir);
  if (dir_unknown(dir)) return 0;
  const Probe probe = folder_writable(dir);
  if (probe == Probe::kRefused) return anchor_to_xdg(dir, moved);
  const std::string full = probe == Probe::kFull ? std::strerror(errno) : "";
  if (chdir(dir) != 0) {
    std::fprintf(stderr, "[Launcher] Could not change directory to '%s'.\n", dir);
    return 0;
  }
  std::fprintf(stderr, "[Launcher] Config/saves anchored to '%s'.\n", dir);
  if (!full.empty()) {
    // The player's folder still: its settings and saves are there, and a
    // write that fails is said as any failed save.
    std::fprintf(stderr, "[Launcher] The game folder is full: %s; settings and saves stay there, and what cannot "
                         "be written is said.\n",
                 full.c_str());
    if (moved) *moved = "The game folder is full: " + full + "; saves may not be written";
  }
  return 1;
}
