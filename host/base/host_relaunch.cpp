#include "host/base/host_relaunch.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "host/base/host_paths.h"
#include "host/base/rom_image_verify.h"

HostRelaunch g_relaunch;

int host_relaunch_arguments(const HostRelaunch& r, const char* config, const char** out, int max) {
  int n = 0;
  auto add = [&](const char* a) {
    if (n < max) out[n++] = a;
  };
  add(r.open_launcher ? "--launcher" : "--no-launcher");
  if (config) {
    add("--config");
    add(config);
  }
  if (r.has_resume_state) {
    add("--resume-state");
    add(r.resume_path);
  }
  add("--rom");
  add(r.image_path);
  return n;
}

int rerireriru_host_relaunch(int argc, const char* const* argv) {
  char exe[1024];
  if (!rerireriru_exe_path(exe, sizeof exe)) {
    std::fprintf(stderr, "[relaunch] cannot determine this executable's path\n");
    return 0;
  }
  std::vector<char*> args;
  args.push_back(exe);
  for (int i = 0; i < argc; ++i) {
    if (!argv[i]) return 0;
    args.push_back(const_cast<char*>(argv[i]));
  }
  args.push_back(nullptr);
  // The child reports a failed exec through a close-on-exec pipe.
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "[relaunch] pipe failed (%d): %s\n", errno, std::strerror(errno));
    return 0;
  }
  pid_t pid = fork();
  if (pid < 0) {
    int err = errno;
    close(fds[0]);
    close(fds[1]);
    std::fprintf(stderr, "[relaunch] fork failed (%d): %s\n", err, std::strerror(err));
    return 0;
  }
  if (pid == 0) {
    // Double fork: the new program is not our child and needs no reaping.
    pid_t inner = fork();
    if (inner != 0) _exit(inner < 0 ? 127 : 0);
    setsid();
    int keep = fds[1];
    long max = sysconf(_SC_OPEN_MAX);
    if (max < 0 || max > 65536) max = 65536;
    for (int fd = 3; fd < max; ++fd)
      if (fd != keep) close(fd);
    execv(exe, args.data());
    int err = errno;
    ssize_t w = write(keep, &err, sizeof err);
    (void)w;
    _exit(127);
  }
  close(fds[1]);
  int status = 0;
  waitpid(pid, &status, 0);
  int child_err = 0;
  ssize_t got = read(fds[0], &child_err, sizeof child_err);
  close(fds[0]);
  if (got == (ssize_t)sizeof child_err || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "[relaunch] could not start %s (%d): %s\n", exe, child_err,
                 std::strerror(child_err ? child_err : ECHILD));
    return 0;
  }
  return 1;
}
