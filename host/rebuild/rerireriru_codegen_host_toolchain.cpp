// Finding things for the rebuild host: the project root (never from the
// current folder), the portable cmake/clang pack, the environment block that
// makes it visible to children, and installing the one pinned pack.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/rebuild/rerireriru_codegen_host_internal.h"
#include "base/player_files.h"

namespace fs = std::filesystem;

std::string host_join(const std::string& base, const std::string& tail) {
  if (base.empty()) return tail;
  if (base.back() == '/' || base.back() == '\\') return base + tail;
  return base + "/" + tail;
}

bool host_is_file(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool host_is_dir(const std::string& path) {
  struct stat st;
  return !path.empty() && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::string canonical(const std::string& path) {
  std::error_code ec;
  fs::path p = fs::canonical(path, ec);
  return ec ? std::string() : p.string();
}

bool looks_like_project_root(const std::string& folder, const std::string& script, const std::string& marker) {
  return host_is_file(host_join(folder, script)) && host_is_file(host_join(folder, marker));
}

}  // namespace

bool host_path_inside(const std::string& path, const std::string& root) {
  std::string p = canonical(path), r = canonical(root);
  if (p.empty() || r.empty()) return false;
  if (p == r) return true;
  if (r.back() != '/') r.push_back('/');
  return p.compare(0, r.size(), r) == 0;
}

std::string host_discover_project_root(const std::string& exe_dir, const std::string& root_var_value,
                                       const std::string& script, const std::string& marker) {
  std::string exe = canonical(exe_dir);
  if (exe.empty()) return std::string();
  if (!root_var_value.empty()) {
    std::string named = canonical(root_var_value);
    if (!named.empty() && looks_like_project_root(named, script, marker) && host_path_inside(exe, named))
      return named;
  }
  fs::path at(exe);
  for (int level = 0; level < 8; ++level) {
    if (looks_like_project_root(at.string(), script, marker)) return at.string();
    fs::path up = at.parent_path();
    if (up == at) break;
    at = up;
  }
  return std::string();
}

// ---- the pack ----

namespace {

bool executable(const std::string& path) { return host_is_file(path) && access(path.c_str(), X_OK) == 0; }

std::string pack_tool(const std::string& root, const char* name) { return host_join(root, std::string("bin/") + name); }

bool marked(const std::string& root) { return host_is_file(host_join(root, kPackMarker)); }

std::string pack_here_or_under(const std::string& folder, bool require_marker) {
  if (!host_is_dir(folder)) return std::string();
  if (host_pack_has_cmake(folder) && (!require_marker || marked(folder))) return folder;
  return host_resolve_pack_under(folder, require_marker);
}

}  // namespace

bool host_pack_has_cmake(const std::string& root) { return executable(pack_tool(root, "cmake")); }

std::string host_resolve_pack_under(const std::string& folder, bool require_marker) {
  for (const char* name : {"latest", "offline"}) {
    std::string p = host_join(folder, name);
    if (host_pack_has_cmake(p) && (!require_marker || marked(p))) return p;
  }
  std::error_code ec;
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
    std::string name = e.path().filename().string();
    if (!name.empty() && name[0] != '.' && e.is_directory(ec) && !e.is_symlink(ec)) names.push_back(name);
  }
  std::sort(names.begin(), names.end());  // the same answer on every file system
  for (const std::string& name : names) {
    std::string p = host_join(folder, name);
    if (host_pack_has_cmake(p) && (!require_marker || marked(p))) return p;
  }
  return std::string();
}

std::vector<std::string> host_cache_bases(const HostEnv& env) {
  std::vector<std::string> out;
  std::string tail = std::string("palvex/toolchains/") + kPackName;
  auto add = [&](const char* var, const std::string& sub) {
    std::string v = host_env_get(env, var);
    if (v.empty() || v[0] != '/') return;  // a relative base would follow the current folder
    out.push_back(sub.empty() ? v : host_join(v, sub));
  };
  add("PALVEX_TOOLCHAIN_CACHE", "");
  add("PALVEX_DATA_HOME", std::string("toolchains/") + kPackName);
  add("XDG_DATA_HOME", tail);
  add("HOME", ".local/share/" + tail);
  return out;
}

HostEnv host_activation_env(const HostEnv& base, const std::string& root) {
  HostEnv env = base;
  host_path_prepend(env, host_join(root, "bin"));
  for (const char* sub : {"python/bin", "python"})
    if (host_is_dir(host_join(root, sub))) host_path_prepend(env, host_join(root, sub));
  host_env_set(env, "PALVEX_TOOLCHAIN_DIR", root);
  if (host_is_file(pack_tool(root, "clang"))) host_env_set(env, "CC", pack_tool(root, "clang"));
  if (host_is_file(pack_tool(root, "clang++"))) host_env_set(env, "CXX", pack_tool(root, "clang++"));
  if (host_is_dir(host_join(root, "deps/lib/cmake/SDL3"))) host_env_set(env, "SDL3_DIR", host_join(root, "deps/lib/cmake/SDL3"));
  if (host_is_file(host_join(root, "deps/include/zlib.h"))) host_env_set(env, "ZLIB_ROOT", host_join(root, "deps"));
  host_env_set(env, "PYTHONNOUSERSITE", "1");
  return env;
}

namespace {

std::string resolve_root(const HostEnv& base, const std::string& exe_dir, const std::string& project_root) {
  // Folders the player named or that sit beside the program are theirs; the
  // cache holds only packs this program unpacked and marked.
  std::string named = host_env_get(base, "PALVEX_TOOLCHAIN_DIR");
  if (!named.empty() && named[0] == '/') {
    std::string r = pack_here_or_under(named, false);
    if (!r.empty()) return r;
  }
  for (const std::string& owner : {exe_dir, project_root}) {
    if (owner.empty()) continue;
    std::string r = pack_here_or_under(host_join(owner, "toolchain"), false);
    if (!r.empty()) return r;
  }
  for (const std::string& cache : host_cache_bases(base)) {
    std::string r = pack_here_or_under(cache, true);
    if (!r.empty()) return r;
  }
  return std::string();
}

}  // namespace

bool host_resolve_tools(const HostEnv& base, const std::string& exe_dir, const std::string& project_root,
                        HostTools* out, std::string* error) {
  HostTools t;
  t.root = resolve_root(base, exe_dir, project_root);
  t.env = t.root.empty() ? base : host_activation_env(base, t.root);
  auto fail = [&](const char* why) {
    if (error) *error = why;
    if (out) *out = t;
    return false;
  };
  if (!t.root.empty()) {
    t.cmake = pack_tool(t.root, "cmake");
    for (const char* rel : {"python/bin/python3", "python/bin/python", "python/python3", "python/python"})
      if (executable(host_join(t.root, rel))) {
        t.python = host_join(t.root, rel);
        break;
      }
  } else {
    std::string named = host_env_get(base, "CMAKE");
    t.cmake = !named.empty() && named[0] == '/' && executable(named) ? named : host_path_search("cmake", t.env);
    if (t.cmake.empty()) return fail("cmake was not found (no toolchain pack, none on PATH).");
  }
  if (t.python.empty()) {
    std::string named = host_env_get(base, "PYTHON");
    if (!named.empty() && named[0] == '/' && executable(named)) t.python = named;
    for (const char* name : {"python3", "python"})
      if (t.python.empty()) t.python = host_path_search(name, t.env);
    if (t.python.empty()) return fail("python3 was not found (no toolchain pack, none on PATH).");
  }
  if (!t.root.empty() && executable(pack_tool(t.root, "clang"))) t.cc = pack_tool(t.root, "clang");
  for (const char* name : {"cc", "clang", "gcc"})
    if (t.cc.empty()) t.cc = host_path_search(name, t.env);
  if (t.cc.empty()) return fail("No C compiler found (toolchain pack incomplete?).");
  t.ninja = host_path_search("ninja", t.env);
  if (out) *out = t;
  return true;
}

// ---- versions ----

std::string host_read_pack_version(const std::string& root) {
  std::FILE* f =
      FopenPlayerFile(host_join(root, "palvex-toolchain.json").c_str(), kSettingsFileMaxBytes, nullptr);
  if (!f) return std::string();
  char buf[4096];
  size_t n = std::fread(buf, 1, sizeof buf - 1, f);
  std::fclose(f);
  buf[n] = 0;
  char version[64];
  return json_get_string(buf, "version", version, sizeof version) ? std::string(version) : std::string();
}

int host_version_newer(const char* installed, const char* latest) {
  const char* a = installed ? installed : "";
  const char* b = latest ? latest : "";
  if (*a == 'v' || *a == 'V') ++a;
  if (*b == 'v' || *b == 'V') ++b;
  if (!*a && !*b) return 0;
  for (;;) {
    if (!*a) return *b ? 1 : 0;
    if (!*b) return 0;
    bool da = *a >= '0' && *a <= '9', db = *b >= '0' && *b <= '9';
    if (!da || !db) return 0;  // not a version we can order
    unsigned long long x = 0, y = 0;
    while (*a >= '0' && *a <= '9') x = x * 10 + static_cast<unsigned>(*a++ - '0');
    while (*b >= '0' && *b <= '9') y = y * 10 + static_cast<unsigned>(*b++ - '0');
    if (x != y) return x < y ? 1 : 0;
    if (*a == '.') ++a;
    if (*b == '.') ++b;
  }
}

// ---- downloads ----

namespace {
std::atomic<bool> s_loopback_http{false};
constexpr const char* kLoopbackPrefix = "http://127.0.0.1:";
}  // namespace

void host_download_allow_loopback_http_for_tests(bool on) { s_loopback_http = on; }

bool host_download_url_allowed(const std::string& url) {
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7F) return false;
  if (url.rfind("https://", 0) == 0 && url.size() > 8) return true;
  return s_loopback_http && url.rfind(kLoopbackPrefix, 0) == 0;
}

std::vector<std::string> host_download_argv(const std::string& curl, const std::string& url, const std::string& out) {
  bool loopback = url.rfind(kLoopbackPrefix, 0) == 0;
  const char* proto = loopback ? "=http" : "=https";
  // "-q" first: no curlrc of the user's can add options.
  std::vector<std::string> argv = {curl, "-q", "--fail", "--silent", "--show-error", "--location",
                                   "--proto", proto, "--proto-redir", proto, "--retry", "3",
                                   "--retry-delay", "2", "--connect-timeout", "20", "--max-time", "3600"};
  if (loopback) argv.insert(argv.end(), {"--noproxy", "*"});
  argv.insert(argv.end(), {"--output", out, "--", url});
  return argv;
}

namespace {

void report(LauncherJobProgressFn progress, void* user, float value, const char* text) {
  if (progress) progress(user, value, text);
}

bool download(const HostEnv& env, const std::string& url, const std::string& dest, std::string* error) {
  std::string curl = host_path_search("curl", env);
  if (curl.empty()) {
    *error = "Toolchain download failed (curl was not found). Pick a " + std::string(kPackName) + " zip instead.";
    return false;
  }
  HostChildSpec spec;
  spec.argv = host_download_argv(curl, url, dest);
  spec.env = env;
  spec.merge_stderr = true;
  spec.timeout_seconds = 3700;
  std::string last;
  spec.on_line = [&](const std::string& line) { last = line; };
  int code = -1;
  std::string why;
  HostChildEnd end = host_child_run(spec, &code, &why);
  if (end == kChildExited && code == 0 && host_is_file(dest)) return true;
  std::error_code ec;
  fs::remove(dest, ec);
  if (end == kChildCancelled || end == kChildTimedOut) {
    *error = why;
  } else {
    *error = "Toolchain download failed (curl exit " + std::to_string(end == kChildExited ? code : 1) +
             "). Check your network, or pick a " + kPackName + " zip you downloaded.";
    if (!last.empty()) *error += " " + last.substr(0, 120);
  }
  return false;
}

}  // namespace

int host_ensure_toolchain(const HostEnv& base, const std::string& exe_dir, const std::string& project_root,
                          const HostToolchainPin& pin, int mode, const char* zip_path, std::string* error,
                          LauncherJobProgressFn progress, void* user) {
  std::string resolve_error;
  if (mode != 2 && host_resolve_tools(base, exe_dir, project_root, nullptr, &resolve_error)) return 1;
  std::vector<std::string> caches = host_cache_bases(base);
  std::error_code ec;
  if (!caches.empty()) fs::create_directories(caches[0], ec);
  if (caches.empty() || !host_is_dir(caches[0])) {
    *error = "No writable toolchain cache (set PALVEX_TOOLCHAIN_CACHE).";
    return 0;
  }
  const std::string& cache = caches[0];
  if (zip_path && zip_path[0]) {
    report(progress, user, 0.05f, "Installing toolchain from zip…");
    if (!host_install_archive(zip_path, pin.sha256, cache, "offline", error)) return 0;
  } else if (mode == 0) {
    *error = std::string("No portable toolchain found. Enable download, pick a ") + kPackName +
             " zip, or set PALVEX_TOOLCHAIN_DIR. (" + resolve_error + ")";
    return 0;
  } else {
    if (pin.url.empty() || pin.sha256.size() != 64 || pin.version.empty()) {
      *error = "No pinned toolchain download is configured for this build (version, address and SHA-256).";
      return 0;
    }
    if (!host_download_url_allowed(pin.url)) {
      *error = "The toolchain address must use https.";
      return 0;
    }
    std::string dl = host_join(cache, "dl");
    fs::create_directories(dl, ec);
    std::string zip = host_join(dl, std::string(kPackName) + "-linux-x64-" + std::to_string(getpid()) + ".zip.part");
    fs::remove(zip, ec);
    report(progress, user, 0.05f,
           mode == 2 ? "Downloading toolchain update…"
                     : "Downloading portable cmake/clang (this is large; one time per machine)…");
    if (!download(base, pin.url, zip, error)) return 0;
    report(progress, user, 0.7f, "Unpacking toolchain…");
    bool ok = host_install_archive(zip, pin.sha256, cache, "latest", error);
    fs::remove(zip, ec);
    if (!ok) return 0;
  }
  report(progress, user, 0.95f, "Checking toolchain…");
  if (!host_resolve_tools(base, exe_dir, project_root, nullptr, &resolve_error)) {
    *error = "Toolchain installed but unusable: " + resolve_error;
    return 0;
  }
  report(progress, user, 1.0f, "Toolchain ready");
  return 1;
}
