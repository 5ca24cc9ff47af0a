#include "base/file_replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/player_files.h"

static void set_why(std::string* why, const std::string& text) {
  if (why) *why = text;
}

static std::string folder_of(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? "." : path.substr(0, slash ? slash : 1);
}

// The file a rewrite of path replaces: a symbolic link keeps pointing at it,
// and one that names nothing yet gets the file where it points. A link loop
// is itself replaced.
static std::string replaced_file(const char* path) {
  struct stat lst;
  if (lstat(path, &lst) != 0 || !S_ISLNK(lst.st_mode)) return path;
  char resolved[PATH_MAX];
  if (realpath(path, resolved)) return resolved;
  std::string at = path;
  for (int hops = 0; hops < 40; ++hops) {
    if (lstat(at.c_str(), &lst) != 0) return errno == ENOENT ? at : path;
    if (!S_ISLNK(lst.st_mode)) return at;
    char to[PATH_MAX];
    const ssize_t n = readlink(at.c_str(), to, sizeof to - 1);
    if (n <= 0) return path;
    to[n] = 0;
    at = to[0] == '/' ? std::string(to) : folder_of(at) + "/" + to;
  }
  return path;
}

static const char kTempMark[] = ".tmp-";

// The writer's pid when name is "<something>.tmp-<pid>-XXXXXX"; its length
// before the mark in *base_size. 0 when it is not such a name.
static long temp_writer(const char* name, size_t* base_size) {
  const char* mark = nullptr;
  for (const char* p = std::strstr(name, kTempMark); p; p = std::strstr(p + 1, kTempMark)) mark = p;
  if (!mark || mark == name) return 0;
  const char* p = mark + sizeof kTempMark - 1;
  long pid = 0;
  const char* digits = p;
  while (*p >= '0' && *p <= '9' && p - digits < 10) pid = pid * 10 + (*p++ - '0');
  if (p == digits || pid <= 0 || *p++ != '-') return 0;
  for (int i = 0; i < 6; ++i, ++p)
    if (!((*p >= '0' && *p <= '9') || (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z'))) return 0;
  if (*p) return 0;
  if (base_size) *base_size = (size_t)(mark - name);
  return pid;
}

bool file_replace_is_temp(const char* name) { return name && temp_writer(name, nullptr) != 0; }

static bool unlink_unlocked(int folder, const char* name) {
  int fd = openat(folder, name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st, now;
  // Still the same file under the name once locked: never another one.
  const bool gone = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
                    fstatat(folder, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && now.st_ino == st.st_ino &&
                    now.st_dev == st.st_dev && unlinkat(folder, name, 0) == 0;
  close(fd);
  return gone;
}

// Removes the temporary files in folder whose base name is `base` (any, when
// null) and whose writer has ended.
static int sweep(const std::string& folder, const std::string* base) {
  DIR* d = opendir(folder.c_str());
  if (!d) return 0;
  int removed = 0;
  while (dirent* e = readdir(d)) {
    size_t base_size = 0;
    if (!temp_writer(e->d_name, &base_size)) continue;
    if (base && (base_size != base->size() || std::strncmp(e->d_name, base->c_str(), base_size) != 0)) continue;
    // The lock is the test of life: its writer holds it from creation to
    // rename, in this process or another (the pid in the name may be a
    // later process's, or this one's in another pid namespace).
    if (unlink_unlocked(dirfd(d), e->d_name)) ++removed;
  }
  closedir(d);
  return removed;
}

bool file_replace_remove_unlocked(const char* path) { return path && path[0] && unlink_unlocked(AT_FDCWD, path); }

int file_replace_sweep(const char* path) {
  if (!path || !path[0]) return 0;
  const std::string target = replaced_file(path);
  const size_t slash = target.find_last_of('/');
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  return sweep(folder_of(target), &base);
}

int file_replace_sweep_folder(const char* folder) {
  return folder && folder[0] ? sweep(folder, nullptr) : 0;
}

bool file_replace_begin(const char* path, FileReplaceTemp* temp, std::string* why) {
  *temp = FileReplaceTemp{};
  if (!path || !path[0]) {
    set_why(why, "no file name");
    return false;
  }
  // A link is followed to a regular file only (or to a name not there yet):
  // the rename would replace whatever else it names, a device or a pipe
  // anywhere. A folder in the file's place is not the program's to replace;
  // a pipe or a device there is replaced as a file is (the rename never
  // opens it).
  bool linked = false;
  struct stat st;
  const char* refusal = PlayerFileWriteRefusal(path, &linked);
  if (refusal && (linked || (stat(path, &st) == 0 && S_ISDIR(st.st_mode)))) {
    set_why(why, refusal);
    return false;
  }
  temp->target = replaced_file(path);
  mode_t mode = 0644;
  if (stat(temp->target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) mode = st.st_mode & 07777;
  // Locked until the file is renamed or removed, so that no sweep takes it;
  // one a sweep took between its creation and the lock is made again.
  for (int tries = 0;; ++tries) {
    temp->path = temp->target + kTempMark + std::to_string((long)getpid()) + "-XXXXXX";
    temp->fd = mkostemp(temp->path.data(), O_CLOEXEC);
    if (temp->fd < 0) {
      set_why(why, "cannot create a temporary file beside it: " + std::string(std::strerror(errno)));
      temp->path.clear();
      return false;
    }
    (void)flock(temp->fd, LOCK_EX);
    struct stat own;
    if (tries == 8 || (fstat(temp->fd, &own) == 0 && own.st_nlink > 0)) break;
    close(temp->fd);
  }
  // Without fchmod the new file keeps mkstemp's owner-only mode: still safe.
  (void)fchmod(temp->fd, mode);
  return true;
}

bool file_replace_write(FileReplaceTemp* temp, const void* data, size_t size, std::string* why) {
  const char* bytes = static_cast<const char*>(data);
  for (size_t off = 0; off < size;) {
    ssize_t w = write(temp->fd, bytes + off, size - off);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      set_why(why, w < 0 ? std::strerror(errno) : "short write");
      return false;
    }
    off += (size_t)w;
  }
  return true;
}

void file_replace_abandon(FileReplaceTemp* temp) {
  if (!temp->path.empty()) unlink(temp->path.c_str());
  if (temp->fd >= 0) close(temp->fd);
  *temp = FileReplaceTemp{};
}

static void sync_folder(const std::string& path) {
  int fd = open(folder_of(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    fsync(fd);
    close(fd);
  }
}

bool file_replace_sync(FileReplaceTemp* temp, std::string* why) {
  if (fsync(temp->fd) != 0) {
    set_why(why, std::strerror(errno));
    file_replace_abandon(temp);
    return false;
  }
  temp->synced = true;
  return true;
}

bool file_replace_commit(FileReplaceTemp* temp, std::string* why) {
  if (!temp->synced && !file_replace_sync(temp, why)) return false;
  if (rename(temp->path.c_str(), temp->target.c_str()) != 0) {
    set_why(why, std::strerror(errno));
    file_replace_abandon(temp);
    return false;
  }
  close(temp->fd);
  sync_folder(temp->target);
  *temp = FileReplaceTemp{};
  return true;
}

bool file_replace(const char* path, const void* data, size_t size, std::string* why) {
  file_replace_sweep(path);  // what an earlier rewrite cut short left
  FileReplaceTemp t;
  if (!file_replace_begin(path, &t, why)) return false;
  if (!file_replace_write(&t, data, size, why)) {
    file_replace_abandon(&t);
    return false;
  }
  return file_replace_commit(&t, why);
}

bool file_replace_create(const char* path, const void* data, size_t size, std::string* why) {
  file_replace_sweep(path);
  FileReplaceTemp t;
  if (!file_replace_begin(path, &t, why)) return false;
  if (!file_replace_write(&t, data, size, why)) {
    file_replace_abandon(&t);
    return false;
  }
  if (!file_replace_sync(&t, why)) return false;
  // A hard link publishes the file only where nothing is yet; a file system
  // without links gets the rename after a last look.
  if (link(t.path.c_str(), t.target.c_str()) == 0) {
    sync_folder(t.target);
    file_replace_abandon(&t);
    return true;
  }
  const int err = errno;
  if (err == EEXIST || !PlayerFileMissing(t.target.c_str())) {
    set_why(why, "it exists");
    file_replace_abandon(&t);
    return false;
  }
  return file_replace_commit(&t, why);
}

std::FILE* file_replace_open(const char* path, FileReplaceTemp* temp, std::string* why) {
  file_replace_sweep(path);
  if (!file_replace_begin(path, temp, why)) return nullptr;
  // Its own descriptor: the lock stays with the temporary file's until the
  // commit, whatever the stream's close does.
  const int fd = dup(temp->fd);
  std::FILE* f = fd >= 0 ? fdopen(fd, "wb") : nullptr;
  if (!f) {
    set_why(why, std::strerror(errno));
    if (fd >= 0) close(fd);
    file_replace_abandon(temp);
  }
  return f;
}

bool file_replace_close(std::FILE* f, FileReplaceTemp* temp, std::string* why) {
  // errno still holds what failed a write the stream kept to itself.
  const bool written = !std::ferror(f) && std::fflush(f) == 0;
  const int err = errno;
  const bool closed = std::fclose(f) == 0;
  if (!written || !closed) {
    const int cause = written ? errno : err;
    set_why(why, cause ? std::strerror(cause) : "a write failed");
    file_replace_abandon(temp);
    return false;
  }
  return file_replace_commit(temp, why);
}
