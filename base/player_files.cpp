// Player-file readers: the one refusal of special files and the per-kind
// size caps every reader of a file the player names goes through.
#include "base/player_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

// Why a path that is not a regular file is refused, of the file itself and
// of a symbolic link to it; fixed texts, so that the crash path may use them.
static const struct {
  mode_t type;
  const char* itself;
  const char* linked;
} kRefusals[] = {
    {S_IFDIR, "it is a folder, not a regular file", "it is a link to a folder, not a regular file"},
    {S_IFIFO, "it is a pipe, not a regular file", "it is a link to a pipe, not a regular file"},
    {S_IFCHR, "it is a character device, not a regular file",
     "it is a link to a character device, not a regular file"},
    {S_IFBLK, "it is a block device, not a regular file", "it is a link to a block device, not a regular file"},
    {S_IFSOCK, "it is a socket, not a regular file", "it is a link to a socket, not a regular file"},
};

static const char* refusal_of(mode_t mode, bool linked = false) {
  for (const auto& r : kRefusals)
    if ((mode & S_IFMT) == r.type) return linked ? r.linked : r.itself;
  return linked ? "it is a link to something other than a regular file" : "it is not a regular file";
}

const char* PlayerFileWriteRefusal(const char* path, bool* linked) {
  if (linked) *linked = false;
  struct stat lst, st;
  if (!path || !*path || lstat(path, &lst) != 0 || stat(path, &st) != 0 || S_ISREG(st.st_mode)) return nullptr;
  if (linked) *linked = S_ISLNK(lst.st_mode);
  return refusal_of(st.st_mode, S_ISLNK(lst.st_mode));
}

static void set_why(std::string* why, const std::string& text) {
  if (why) *why = text;
}

static bool refuse_mode(mode_t mode, std::string* why, bool linked = false) {
  if (S_ISREG(mode)) return false;
  set_why(why, refusal_of(mode, linked));
  return true;
}

// Whether path itself is a symbolic link: a refusal names it as one, when
// read as when written.
static bool is_link(const char* path) {
  struct stat lst;
  return lstat(path, &lst) == 0 && S_ISLNK(lst.st_mode);
}

bool PlayerFileIsRegular(const char* path, std::string* why) {
  if (!path || !*path) {
    set_why(why, "no file name");
    return false;
  }
  struct stat st;
  if (stat(path, &st) != 0) {
    set_why(why, std::strerror(errno));
    return false;
  }
  return !refuse_mode(st.st_mode, why, !S_ISREG(st.st_mode) && is_link(path));
}

int OpenPlayerFile(const char* path, std::string* why) {
  // Checked before the open, and the open itself never waits: a pipe or
  // device named by a player's file would otherwise hang the start-up.
  if (!PlayerFileIsRegular(path, why)) return -1;
  int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    set_why(why, std::strerror(errno));
    return -1;
  }
  struct stat st;
  // A file swapped after the check is refused here.
  if (fstat(fd, &st) != 0 || refuse_mode(st.st_mode, why, !S_ISREG(st.st_mode) && is_link(path))) {
    if (why && why->empty()) *why = std::strerror(errno);
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int OpenPlayerFileUpTo(const char* path, size_t limit, std::string* why) {
  int fd = OpenPlayerFile(path, why);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) == 0 && st.st_size > 0 && (uint64_t)st.st_size > limit) {
    close(fd);
    set_why(why, "it is too large (" + std::to_string((uint64_t)st.st_size) + " bytes; at most " +
                     std::to_string(limit) + " are read for this kind of file)");
    return -1;
  }
  return fd;
}

char* ReadPlayerFile(const char* path, size_t limit, size_t* length, std::string* why) {
  if (length) *length = 0;
  int fd = OpenPlayerFileUpTo(path, limit, why);
  if (fd < 0) return nullptr;
  struct stat st;
  size_t hint = fstat(fd, &st) == 0 && st.st_size > 0 ? (size_t)st.st_size : 0;
  // Read to the end rather than trusting the size: a file may grow, and some
  // regular files report no size at all.
  size_t cap = hint + 1, len = 0;
  char* buf = static_cast<char*>(std::malloc(cap + 1));
  if (!buf) {
    close(fd);
    set_why(why, "out of memory");
    return nullptr;
  }
  for (;;) {
    if (len == cap) {
      size_t grown = cap * 2 > limit + 1 ? limit + 1 : cap * 2;
      if (grown <= cap) grown = cap + 1;
      char* p = static_cast<char*>(std::realloc(buf, grown + 1));
      if (!p) {
        std::free(buf);
        close(fd);
        set_why(why, "out of memory");
        return nullptr;
      }
      buf = p;
      cap = grown;
    }
    ssize_t n = read(fd, buf + len, cap - len);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      set_why(why, std::strerror(errno));
      std::free(buf);
      close(fd);
      return nullptr;
    }
    if (n == 0) break;
    len += (size_t)n;
    if (len > limit) {
      std::free(buf);
      close(fd);
      set_why(why, "it is too large (at most " + std::to_string(limit) + " bytes are read for this kind of file)");
      return nullptr;
    }
  }
  close(fd);
  buf[len] = 0;
  if (length) *length = len;
  return buf;
}

namespace {

// The bytes behind a stream from OpenPlayerFileStream.
struct StreamText {
  char* data;
  size_t size;
  size_t at;
};

ssize_t stream_read(void* cookie, char* out, size_t n) {
  auto* t = static_cast<StreamText*>(cookie);
  size_t left = t->size - t->at;
  if (n > left) n = left;
  std::memcpy(out, t->data + t->at, n);
  t->at += n;
  return (ssize_t)n;
}

int stream_close(void* cookie) {
  auto* t = static_cast<StreamText*>(cookie);
  std::free(t->data);
  delete t;
  return 0;
}

}  // namespace

std::FILE* OpenPlayerFileStream(const char* path, size_t limit, std::string* why) {
  size_t len = 0;
  char* text = ReadPlayerFile(path, limit, &len, why);
  if (!text) return nullptr;
  auto* t = new StreamText{text, len, 0};
  cookie_io_functions_t io{};
  io.read = stream_read;
  io.close = stream_close;
  std::FILE* f = fopencookie(t, "r", io);
  if (!f) {
    stream_close(t);
    set_why(why, "out of memory");
  }
  return f;
}

std::FILE* FopenPlayerFile(const char* path, size_t limit, std::string* why) {
  int fd = OpenPlayerFileUpTo(path, limit, why);
  if (fd < 0) return nullptr;
  std::FILE* f = fdopen(fd, "rb");
  if (!f) {
    set_why(why, std::strerror(errno));
    close(fd);
  }
  return f;
}

// The open of every writer in place: O_TRUNC for a file written anew,
// O_APPEND for one added to.
static int open_for_writing(const char* path, int mode_flag, const char** why) {
  const char* unused;
  if (!why) why = &unused;
  *why = nullptr;
  if (!path || !*path) {
    *why = "no file name";
    return -1;
  }
  // Refused before the open where it can be: opening a device for writing
  // may already do something.
  if ((*why = PlayerFileWriteRefusal(path, nullptr))) return -1;
  int fd = open(path, O_WRONLY | O_CREAT | mode_flag | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    const int err = errno;
    close(fd);
    errno = err;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {  // swapped after the check
    *why = refusal_of(st.st_mode);
    close(fd);
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int CreatePlayerFileFd(const char* path, const char** why) { return open_for_writing(path, O_TRUNC, why); }

static std::FILE* stream_for_writing(const char* path, int mode_flag, std::string* why) {
  const char* reason = nullptr;
  int fd = open_for_writing(path, mode_flag, &reason);
  if (fd < 0) {
    set_why(why, reason ? reason : std::strerror(errno));
    return nullptr;
  }
  std::FILE* f = fdopen(fd, mode_flag == O_APPEND ? "ab" : "wb");
  if (!f) {
    set_why(why, std::strerror(errno));
    close(fd);
  }
  return f;
}

std::FILE* CreatePlayerFile(const char* path, std::string* why) {
  return stream_for_writing(path, O_TRUNC, why);
}

std::FILE* AppendPlayerFile(const char* path, std::string* why) {
  return stream_for_writing(path, O_APPEND, why);
}

std::FILE* CreatePlayerFileSaying(const char* who, const char* path, bool append) {
  std::string why;
  std::FILE* f = append ? AppendPlayerFile(path, &why) : CreatePlayerFile(path, &why);
  if (!f) std::fprintf(stderr, "%s: cannot write %s: %s\n", who, path ? path : "(no name)", why.c_str());
  return f;
}

bool ReadPlayerFileLine(std::FILE* f, char* buf, size_t size) {
  if (size < 2 || !std::fgets(buf, (int)size, f)) return false;
  size_t n = std::strlen(buf);
  if (n == size - 1 && buf[n - 1] != '\n') {
    int c;
    while ((c = std::fgetc(f)) != EOF && c != '\n') {
    }
  }
  return true;
}

bool PlayerFileReadable(const char* path, size_t limit) {
  int fd = OpenPlayerFileUpTo(path, limit, nullptr);
  if (fd < 0) return false;
  close(fd);
  return true;
}

bool PlayerFileMissing(const char* path) {
  struct stat st;
  return path && *path && stat(path, &st) != 0 && errno == ENOENT;
}

char* ReadWholeFile(const char* path, size_t* length) { return ReadPlayerFile(path, (size_t)-1 / 4, length, nullptr); }

char* ReadWholeFileBounded(const char* path, size_t limit, size_t* length) {
  std::string why;
  char* text = ReadPlayerFile(path, limit, length, &why);
  if (!text && path) std::fprintf(stderr, "%s: %s\n", path, why.c_str());
  return text;
}

bool SayPlayerFileRefused(const char* who, const char* path, const std::string& why, const char* outcome) {
  if (!path || PlayerFileMissing(path)) return false;
  std::fprintf(stderr, "%s Unable to read %s (%s)%s%s\n", who, path, why.c_str(), outcome ? "; " : "",
               outcome ? outcome : "");
  return true;
}
