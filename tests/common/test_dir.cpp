// The shared scratch folder, the environment and working-directory scopes,
// and the guard every test program runs around each test.
#include "tests/common/test_dir.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <set>
#include <utility>

extern char** environ;

namespace testdir {
namespace {

namespace fs = std::filesystem;

std::string safe_name(std::string_view s) {
  std::string out;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
                    c == '_' || c == '-';
    out += ok ? c : '_';
  }
  if (out.size() > 120) out.resize(120);
  return out;
}

std::string getcwd_string() {
  std::error_code ec;
  fs::path p = fs::current_path(ec);
  return ec ? std::string() : p.string();
}

// Makes every folder below dir writable again so that a test which took
// rights away (a read-only install, an unreadable file) can be cleaned up.
void grant_rights(const std::string& dir) {
  if (chmod(dir.c_str(), 0700) != 0) return;
  DIR* d = opendir(dir.c_str());
  if (!d) return;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    std::string p = dir + "/" + n;
    struct stat st;
    if (lstat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) grant_rights(p);
  }
  closedir(d);
}

void remove_tree(const std::string& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
  if (ec || fs::exists(dir, ec)) {
    grant_rights(dir);
    fs::remove_all(dir, ec);
  }
}

// Folders still alive when the process exits (a death test's child, a test
// ending through exit()) are swept at exit, but only by the process that
// made them: a forked child's exit must not take its parent's folder.
struct LiveFolders {
  std::mutex lock;
  std::vector<std::pair<std::string, pid_t>> dirs;
};

LiveFolders& live_folders() {
  static LiveFolders* live = [] {
    auto* l = new LiveFolders;
    std::atexit([] {
      LiveFolders& f = live_folders();
      std::lock_guard<std::mutex> g(f.lock);
      for (const auto& [dir, owner] : f.dirs)
        if (owner == getpid()) remove_tree(dir);
      f.dirs.clear();
    });
    return l;
  }();
  return *live;
}

std::vector<std::string> environment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) env.emplace_back(*e);
  std::sort(env.begin(), env.end());
  return env;
}

std::set<std::string> listing(const std::string& dir) {
  std::set<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec))
    names.insert(it->path().filename().string());
  return names;
}

void restore_environment(const std::vector<std::string>& want) {
  for (const std::string& e : environment()) {
    std::string name = e.substr(0, e.find('='));
    unsetenv(name.c_str());
  }
  for (const std::string& e : want) {
    size_t eq = e.find('=');
    if (eq == std::string::npos) continue;
    setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
  }
}

// Fails a test that leaves process-wide state behind it: a changed working
// directory, a changed environment, or a new file in the folder the test
// started in (shared with every other test of the same program). The state
// is put back so the tests after it still start clean.
class ProcessStateGuard : public testing::EmptyTestEventListener {
  void OnTestStart(const testing::TestInfo&) override {
    cwd_ = getcwd_string();
    env_ = environment();
    files_ = listing(cwd_);
  }

  void OnTestEnd(const testing::TestInfo&) override {
    std::string now = getcwd_string();
    if (now != cwd_) {
      ADD_FAILURE() << "the test left the working directory at " << now << " (was " << cwd_ << ")";
      if (chdir(cwd_.c_str()) != 0) std::perror("chdir");
    }
    std::vector<std::string> env = environment();
    if (env != env_) {
      std::string diff;
      for (const std::string& e : env)
        if (!std::binary_search(env_.begin(), env_.end(), e)) diff += "\n  now: " + e;
      for (const std::string& e : env_)
        if (!std::binary_search(env.begin(), env.end(), e)) diff += "\n  was: " + e;
      ADD_FAILURE() << "the test left the environment changed:" << diff;
      restore_environment(env_);
    }
    std::string added;
    for (const std::string& n : listing(cwd_))
      if (!files_.count(n)) added += " " + n;
    if (!added.empty()) ADD_FAILURE() << "the test wrote into its starting folder " << cwd_ << ":" << added;
  }

  std::string cwd_;
  std::vector<std::string> env_;
  std::set<std::string> files_;
};

[[maybe_unused]] const bool g_guard_installed = [] {
  testing::UnitTest::GetInstance()->listeners().Append(new ProcessStateGuard);
  return true;
}();

}  // namespace

std::string current_test_name() {
  const testing::TestInfo* t = testing::UnitTest::GetInstance()->current_test_info();
  if (!t) return "notest";
  return safe_name(std::string(t->test_suite_name()) + "." + t->name());
}

TempDir::TempDir() : TempDir(current_test_name()) {}

TempDir::TempDir(std::string_view tag) {
  std::error_code ec;
  fs::path base = fs::temp_directory_path(ec);
  if (ec) base = "/tmp";
  std::string tmpl =
      (base / ("kavoset-" + std::to_string(getpid()) + "-" + safe_name(tag) + "-XXXXXX")).string();
  std::vector<char> buf(tmpl.begin(), tmpl.end());
  buf.push_back('\0');
  // mkdtemp creates the folder exclusively; a failure here is a broken
  // machine, and no test may fall back to a shared folder.
  if (!mkdtemp(buf.data())) {
    std::perror("mkdtemp");
    std::abort();
  }
  path = buf.data();
  LiveFolders& live = live_folders();
  std::lock_guard<std::mutex> g(live.lock);
  live.dirs.emplace_back(path, getpid());
}

TempDir::~TempDir() {
  bool mine = false;
  {
    LiveFolders& live = live_folders();
    std::lock_guard<std::mutex> g(live.lock);
    std::erase_if(live.dirs, [&](const auto& d) {
      if (d.first != path) return false;
      mine = d.second == getpid();
      return true;
    });
  }
  if (mine) remove_tree(path);
}

std::string TempDir::write(std::string_view name, std::string_view bytes) const {
  std::string p = file(name);
  std::error_code ec;
  fs::create_directories(fs::path(p).parent_path(), ec);
  if (std::FILE* f = std::fopen(p.c_str(), "wb")) {
    if (!bytes.empty()) std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  } else {
    ADD_FAILURE() << "cannot write " << p;
  }
  return p;
}

std::string TempDir::write(std::string_view name, const std::vector<uint8_t>& bytes) const {
  return write(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<std::string> TempDir::read(std::string_view name) const { return read_file(file(name)); }

std::optional<std::string> read_file(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return std::nullopt;
  std::string s;
  char buf[4096];
  size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
  std::fclose(f);
  return s;
}

std::string read_to_end(int fd) {
  std::string s;
  char buf[4096];
  for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) s.append(buf, (size_t)n);
  close(fd);
  return s;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) old_ = old;
  if (value)
    setenv(name, value, 1);
  else
    unsetenv(name);
}

ScopedEnv::~ScopedEnv() {
  if (old_)
    setenv(name_.c_str(), old_->c_str(), 1);
  else
    unsetenv(name_.c_str());
}

ScopedCwd::ScopedCwd(const std::string& dir) : old_(getcwd_string()) {
  if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "cannot enter " << dir;
}

ScopedCwd::~ScopedCwd() {
  if (chdir(old_.c_str()) != 0) std::perror("chdir");
}

}  // namespace testdir
