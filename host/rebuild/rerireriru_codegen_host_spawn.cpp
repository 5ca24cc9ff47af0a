// Children of the rebuild host: posix_spawn from an argument vector with an
// environment block of its own, stdin from /dev/null, every descriptor past
// the standard three closed, its own process group so that a cancel or a
// time-out stops the tools it started too.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "host/rebuild/rerireriru_codegen_host_internal.h"

extern char** environ;

std::atomic<int> g_host_cancel{0};

HostEnv host_env_snapshot() {
  HostEnv env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  return env;
}

std::string host_env_get(const HostEnv& env, std::string_view name) {
  for (const std::string& e : env)
    if (e.size() > name.size() && e[name.size()] == '=' && e.compare(0, name.size(), name) == 0)
      return e.substr(name.size() + 1);
  return std::string();
}

void host_env_set(HostEnv& env, std::string_view name, const std::string& value) {
  std::string entry = std::string(name) + "=" + value;
  for (std::string& e : env)
    if (e.size() > name.size() && e[name.size()] == '=' && e.compare(0, name.size(), name) == 0) {
      e = entry;
      return;
    }
  env.push_back(entry);
}

namespace {

std::vector<std::string> path_entries(const std::string& path) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at <= path.size()) {
    size_t end = path.find(':', at);
    if (end == std::string::npos) end = path.size();
    std::string part = path.substr(at, end - at);
    while (part.size() > 1 && part.back() == '/') part.pop_back();
    if (!part.empty()) out.push_back(part);  // an empty entry would mean the current folder
    at = end + 1;
  }
  return out;
}

bool executable_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string host_path_search(const std::string& name, const HostEnv& env) {
  if (name.empty()) return std::string();
  if (name.find('/') != std::string::npos) return executable_file(name) ? name : std::string();
  for (const std::string& dir : path_entries(host_env_get(env, "PATH"))) {
    if (dir[0] != '/') continue;  // relative entries depend on the current folder
    std::string candidate = dir + "/" + name;
    if (executable_file(candidate)) return candidate;
  }
  return std::string();
}

void host_path_prepend(HostEnv& env, const std::string& folder) {
  std::string want = folder;
  while (want.size() > 1 && want.back() == '/') want.pop_back();
  std::string path = host_env_get(env, "PATH");
  for (const std::string& e : path_entries(path))
    if (e == want) return;
  if (path.size() + want.size() + 1 > 8191) return;
  host_env_set(env, "PATH", path.empty() ? want : want + ":" + path);
}

namespace {

struct SpawnParts {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attr;
  bool actions_ok = false, attr_ok = false;
  ~SpawnParts() {
    if (actions_ok) posix_spawn_file_actions_destroy(&actions);
    if (attr_ok) posix_spawnattr_destroy(&attr);
  }
};

void stop_group(pid_t pid) {
  kill(-pid, SIGTERM);
  for (int i = 0; i < 40; ++i) {
    int status;
    if (waitpid(pid, &status, WNOHANG) == pid) {
      kill(-pid, SIGKILL);  // what the leader left behind
      return;
    }
    usleep(50 * 1000);
  }
  kill(-pid, SIGKILL);
}

struct LineSplitter {
  std::string line;
  bool overflow = false;
  const std::function<void(const std::string&)>* sink;
  void feed(const char* data, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      char c = data[i];
      if (c == '\r') continue;
      if (c == '\n') {
        flush();
        continue;
      }
      if (line.size() < 1023) line.push_back(c);
      else overflow = true;
    }
  }
  void flush() {
    if (!line.empty() && sink && *sink) (*sink)(line);
    line.clear();
    overflow = false;
  }
};

}  // namespace

HostChildEnd host_child_run(const HostChildSpec& spec, int* exit_code, std::string* error) {
  if (exit_code) *exit_code = -1;
  auto fail = [&](const std::string& why) {
    if (error) *error = why;
    return kChildNotStarted;
  };
  if (spec.argv.empty()) return fail("no command");
  std::string exe = host_path_search(spec.argv[0], spec.env);
  if (exe.empty()) return fail(spec.argv[0] + " was not found on PATH");
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) return fail(std::string("pipe failed: ") + std::strerror(errno));
  SpawnParts p;
  p.actions_ok = posix_spawn_file_actions_init(&p.actions) == 0;
  p.attr_ok = posix_spawnattr_init(&p.attr) == 0;
  if (!p.actions_ok || !p.attr_ok) {
    close(out[0]);
    close(out[1]);
    return fail("posix_spawn setup failed");
  }
  posix_spawn_file_actions_addopen(&p.actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&p.actions, out[1], 1);
  if (spec.merge_stderr) posix_spawn_file_actions_adddup2(&p.actions, out[1], 2);
  posix_spawn_file_actions_addclosefrom_np(&p.actions, 3);
  if (!spec.cwd.empty()) posix_spawn_file_actions_addchdir_np(&p.actions, spec.cwd.c_str());
  sigset_t none, defaults;
  sigemptyset(&none);
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGTERM);
  sigaddset(&defaults, SIGCHLD);
  posix_spawnattr_setsigmask(&p.attr, &none);
  posix_spawnattr_setsigdefault(&p.attr, &defaults);
  posix_spawnattr_setpgroup(&p.attr, 0);
  posix_spawnattr_setflags(&p.attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv, envp;
  for (const std::string& a : spec.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  for (const std::string& e : spec.env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  pid_t pid = 0;
  int rc = posix_spawn(&pid, exe.c_str(), &p.actions, &p.attr, argv.data(), envp.data());
  close(out[1]);
  if (rc != 0) {
    close(out[0]);
    return fail("cannot start " + exe + ": " + std::strerror(rc));
  }

  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::seconds(spec.timeout_seconds);
  LineSplitter lines;
  lines.sink = &spec.on_line;
  HostChildEnd end = kChildExited;
  char buf[512];
  for (;;) {
    if (g_host_cancel.load()) {
      end = kChildCancelled;
      break;
    }
    if (spec.timeout_seconds > 0 && Clock::now() >= deadline) {
      end = kChildTimedOut;
      break;
    }
    pollfd pfd{out[0], POLLIN, 0};
    int r = poll(&pfd, 1, 100);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) continue;
    ssize_t n = read(out[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // every writer closed its end
    lines.feed(buf, static_cast<size_t>(n));
  }
  lines.flush();
  close(out[0]);
  // The output may end before the child does; the cancel and the time limit
  // still hold while it finishes.
  int status = 0;
  bool reaped = false;
  while (end == kChildExited && !reaped) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) {
      reaped = true;
    } else if (r < 0 && errno != EINTR) {
      return fail("waitpid failed");
    } else if (g_host_cancel.load()) {
      end = kChildCancelled;
    } else if (spec.timeout_seconds > 0 && Clock::now() >= deadline) {
      end = kChildTimedOut;
    } else {
      usleep(20 * 1000);
    }
  }
  if (end != kChildExited) {
    stop_group(pid);
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (error) *error = end == kChildCancelled ? "Cancelled." : "Timed out.";
    return end;
  }
  if (WIFEXITED(status)) {
    if (exit_code) *exit_code = WEXITSTATUS(status);
    return kChildExited;
  }
  if (error) *error = "stopped by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
  return kChildSignalled;
}
