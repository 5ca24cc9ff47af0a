// Wiring the rebuild host into the launcher, and its jobs: regenerate the
// sources with the tree's generator script, configure and build with CMake
// as children, then replace this process with the new executable. Linux
// needs no deferred script: the linker replaces the running file, it does
// not write into it.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/base/host_paths.h"
#include "host/rebuild/rerireriru_codegen_host_internal.h"
#include "host/base/rom_image_verify.h"
#include "launcher/model/launcher_config.h"
#include "launcher/ui/launcher_ng_capi.h"

#ifndef KAVOSET_TOOLCHAIN_VERSION
#define KAVOSET_TOOLCHAIN_VERSION ""
#endif
#ifndef KAVOSET_TOOLCHAIN_URL
#define KAVOSET_TOOLCHAIN_URL ""
#endif
#ifndef KAVOSET_TOOLCHAIN_SHA256
#define KAVOSET_TOOLCHAIN_SHA256 ""
#endif

namespace fs = std::filesystem;

namespace {

// Written by apply on the main thread before the launcher starts its
// worker; read-only afterwards.
const ReriReriruCodegenHostConfig* g_cfg = nullptr;
bool g_ready = false;
std::string g_exe_dir, g_project_root, g_cli_path, g_display, g_cfg_dir, g_out_dir, g_funcs_h;
std::string g_cmake_target, g_build_dir, g_exe_path;
bool g_has_funcs_h = false, g_cfg_roots = false;
HostEnv g_base_env;  // the environment as it was at apply; children start from it
HostToolchainPin g_pin;

std::string text_or(const char* text, const char* fallback) {
  return text && text[0] ? std::string(text) : std::string(fallback ? fallback : "");
}

void put(char* out, size_t size, const std::string& text) {
  if (out && size) std::snprintf(out, size, "%s", text.c_str());
}

void report(LauncherJobProgressFn progress, void* user, float value, const char* text) {
  if (progress) progress(user, value, text);
}

bool resolve(HostTools* tools, std::string* error) {
  return host_resolve_tools(g_base_env, g_exe_dir, g_project_root, tools, error);
}

const char* kRebuildHelp =
    "Regenerates sources with the local rerireriru SDK, rebuilds with CMake and restarts into the new build. You "
    "must legally own this ROM.";
const char* kGenerateHelp =
    "Regenerates sources with the local rerireriru SDK. CMake/build dir not found — rebuild manually with cmake "
    "--build, then relaunch.";

}  // namespace

const char* rerireriru_codegen_host_root() { return g_project_root.c_str(); }

void rerireriru_codegen_host_cancel() { g_host_cancel = 1; }

void rerireriru_codegen_host_apply(TrovikLauncherCConfig* c, const ReriReriruCodegenHostConfig* r) {
  if (!c || !r || !r->build_target || !r->build_target[0] || !r->exe_name || !r->exe_name[0]) return;
  g_project_root.clear();
  g_cli_path.clear();
  g_build_dir.clear();
  g_exe_path.clear();
  g_cfg = r;
  g_ready = false;
  g_display = text_or(r->display_name, "Game");
  g_cfg_dir = text_or(r->config_dir, "trovik");
  g_out_dir = text_or(r->output_dir, "src/gen");
  g_has_funcs_h = !r->funcs_header || r->funcs_header[0];
  g_funcs_h = r->funcs_header ? r->funcs_header : "trovik/funcs.h";
  g_cmake_target = r->build_target;
  g_cfg_roots = r->cfg_roots != 0;
  g_pin.version = text_or(r->toolchain_version, KAVOSET_TOOLCHAIN_VERSION);
  g_pin.url = text_or(r->toolchain_url, KAVOSET_TOOLCHAIN_URL);
  g_pin.sha256 = text_or(r->toolchain_sha256, KAVOSET_TOOLCHAIN_SHA256);
  g_base_env = host_env_snapshot();
  char dir[1100];
  g_exe_dir = rerireriru_exe_dir_path("", dir, sizeof dir) ? dir : "";

  std::string script = text_or(r->generator_script, "rerireriru/rerireriru_cli.py");
  std::string marker = text_or(r->project_marker, "trovik/bank00.cfg");
  std::string root_var = text_or(r->project_root_var, "RERIRERIRU_PROJECT_ROOT");
  g_project_root = host_discover_project_root(g_exe_dir, host_env_get(g_base_env, root_var), script, marker);
  if (g_project_root.empty()) return;
  g_cli_path = host_join(g_project_root, script);
  if (!host_is_file(g_cli_path)) return;
  g_ready = true;

  c->setup_wizard = 1;
  c->prepare_disc_progress = host_prepare_generate;
  c->toolchain_present = host_toolchain_is_ready;
  c->toolchain_ensure = host_ensure_toolchain_with_progress;
  c->toolchain_update_check = host_toolchain_update_available;
  c->job_cancel = rerireriru_codegen_host_cancel;
  c->toolchain_step_offered = 1;
  c->setup_step_title = "Generate C sources & rebuild";
  c->prepare_status_text = "Generating sources…";
  c->setup_project_root = g_project_root.c_str();

  std::string build_var = text_or(r->build_dir_var, "RERIRERIRU_BUILD_DIR");
  std::string named_build = host_env_get(g_base_env, build_var);
  g_build_dir = !named_build.empty() ? named_build
                                     : host_join(g_project_root, text_or(r->build_dir_name, "build"));
  if (!g_build_dir.empty() && g_build_dir[0] != '/') g_build_dir = host_join(g_project_root, g_build_dir);
  g_exe_path = host_join(g_build_dir, r->exe_name);
  if (g_build_dir.size() >= 1100 || g_exe_path.size() >= 1100) {
    g_build_dir.clear();
    g_exe_path.clear();
    c->disc_ready_text = "Sources generated. Rebuild manually, then relaunch.";
    c->setup_button_label = "Generate sources…";
    c->setup_step_text = r->generate_help && r->generate_help[0] ? r->generate_help : kGenerateHelp;
  } else {
    c->rebuild = host_rebuild_game;
    c->disc_ready_text = "Sources ready — building…";
    c->setup_button_label = "Generate & rebuild…";
    c->setup_step_text = r->rebuild_help && r->rebuild_help[0] ? r->rebuild_help : kRebuildHelp;
    c->rebuild_after_prepare = 1;
    c->relaunch_after_build = 1;
    c->rebuild_status_text = "Rebuilding…";
    c->rebuild_done_text = "Build complete — restarting…";
  }

  std::string probe = host_join(g_project_root, text_or(r->sources_probe, "src/gen/dispatch_v2.c"));
  std::string force = host_env_get(g_base_env, text_or(r->force_setup_var, "RERIRERIRU_FORCE_SETUP"));
  if (!host_is_file(probe) || (!force.empty() && force[0] != '0')) {
    c->setup_force_open = 1;
    c->setup_needs_prepared_media = 1;
  }
}

void rerireriru_codegen_host_autowire(TrovikLauncherCConfig* config, const char* display_name) {
  static ReriReriruCodegenHostConfig cfg;
  static char exe_name[256];
  if (!config || !rerireriru_exe_basename(exe_name, sizeof exe_name)) return;
  cfg = ReriReriruCodegenHostConfig{};
  cfg.display_name = display_name;
  cfg.cfg_roots = 1;
  cfg.build_target = exe_name;
  cfg.exe_name = exe_name;
  rerireriru_codegen_host_apply(config, &cfg);
}

int rerireriru_codegen_host_sources_missing(const ReriReriruCodegenHostConfig* r) {
  if (!r || !r->build_target || !r->build_target[0] || !r->exe_name || !r->exe_name[0]) return 0;
  char dir[1100];
  std::string exe_dir = rerireriru_exe_dir_path("", dir, sizeof dir) ? dir : "";
  HostEnv env = host_env_snapshot();
  std::string root = host_discover_project_root(
      exe_dir, host_env_get(env, text_or(r->project_root_var, "RERIRERIRU_PROJECT_ROOT")),
      text_or(r->generator_script, "rerireriru/rerireriru_cli.py"), text_or(r->project_marker, "trovik/bank00.cfg"));
  if (root.empty()) return 0;
  return host_is_file(host_join(root, text_or(r->sources_probe, "src/gen/dispatch_v2.c"))) ? 0 : 1;
}

// ---- the launcher's callbacks ----

int host_toolchain_is_ready() {
  if (!g_ready) return 0;
  return resolve(nullptr, nullptr) ? 1 : 0;
}

int host_ensure_toolchain_with_progress(int mode, const char* zip_path, char* error, size_t error_size,
                                        LauncherJobProgressFn progress, void* user) {
  g_host_cancel = 0;
  std::string why;
  int ok = host_ensure_toolchain(g_base_env, g_exe_dir, g_project_root, g_pin, mode, zip_path, &why, progress, user);
  if (!ok) put(error, error_size, why);
  return ok;
}

int host_toolchain_update_available(char* current, size_t current_size, char* latest, size_t latest_size) {
  put(current, current_size, "");
  put(latest, latest_size, "");
  if (!g_ready) return 0;
  HostTools t;
  if (!resolve(&t, nullptr) && t.root.empty()) return 0;
  if (t.root.empty()) return 0;
  std::string installed = host_read_pack_version(t.root);
  if (installed.empty()) return 0;
  // The pin is the newest pack this build can install; no index is fetched.
  put(current, current_size, installed);
  put(latest, latest_size, g_pin.version);
  return host_version_newer(installed.c_str(), g_pin.version.c_str());
}

int host_prepare_generate(const char* image_path, char* out, size_t out_size, char* error, size_t error_size,
                          LauncherJobProgressFn progress, void* user) {
  g_host_cancel = 0;
  if (!g_ready) return put(error, error_size, "Local codegen tools are not available."), 0;
  if (!image_path || !image_path[0]) return put(error, error_size, "No ROM selected."), 0;
  HostTools t;
  std::string why;
  if (!resolve(&t, &why)) return put(error, error_size, why), 0;
  host_step_reset();
  if (!g_build_dir.empty()) {
    std::error_code ec;
    fs::create_directories(g_build_dir, ec);
    host_step_open_log(g_build_dir);
  }
  host_step_heading("rerireriru generate");
  report(progress, user, 0.02f, "Starting rerireriru generate…");

  HostGenerateArgs a;
  a.python = t.python;
  a.script = g_cli_path;
  a.root = g_project_root;
  std::error_code ec;
  a.image = fs::absolute(image_path, ec).string();  // the child runs in the root
  if (ec) a.image = image_path;
  a.cfg_dir = g_cfg_dir;
  a.out_dir = g_out_dir;
  a.has_funcs_h = g_has_funcs_h;
  a.funcs_h = g_funcs_h;
  a.cfg_roots = g_cfg_roots;
  if (g_cfg) {
    a.crc32 = text_or(g_cfg->expected_crc32, "");
    a.sha256 = text_or(g_cfg->expected_sha256, "");
  }
  HostChildSpec spec;
  spec.argv = host_generate_argv(a);
  spec.env = t.env;
  spec.cwd = g_project_root;
  spec.timeout_seconds = 1800;
  spec.on_line = [&](const std::string& line) {
    if (line[0] == '{') host_handle_progress_line(line, progress, user);
    else host_step_log_line(line);
  };
  int code = -1;
  HostChildEnd end = host_child_run(spec, &code, &why);
  if (end == kChildNotStarted) return put(error, error_size, "Failed to spawn rerireriru generate. " + why), 0;
  if (end != kChildExited) return put(error, error_size, why), 0;
  if (code == 3) return put(error, error_size, "ROM verification failed (wrong dump)."), 0;
  if (code != 0) return put(error, error_size, host_step_failure("rerireriru generate", code)), 0;
  put(out, out_size, image_path);
  report(progress, user, 1.0f, "Generate complete");
  return 1;
}

namespace {

// "[12/345] ..." lines of Ninja (and of CMake's own generators' "[ 40%]").
float build_fraction(const std::string& line) {
  unsigned a = 0, b = 0;
  if (std::sscanf(line.c_str(), "[%u/%u]", &a, &b) == 2 && b > 0 && a <= b) return static_cast<float>(a) / b;
  if (std::sscanf(line.c_str(), "[%u%%]", &a) == 1 && a <= 100) return a / 100.0f;
  return -1.0f;
}

int run_cmake(const std::vector<std::string>& argv, const HostTools& t, const char* what, float from, float span,
              std::string* error, LauncherJobProgressFn progress, void* user) {
  HostChildSpec spec;
  spec.argv = argv;
  spec.env = t.env;
  spec.cwd = g_project_root;
  spec.merge_stderr = true;
  spec.timeout_seconds = 3600;
  spec.on_line = [&](const std::string& line) {
    host_step_log_line(line);
    float f = build_fraction(line);
    if (f >= 0) report(progress, user, from + span * f, nullptr);
  };
  int code = -1;
  std::string why;
  HostChildEnd end = host_child_run(spec, &code, &why);
  if (end == kChildExited && code == 0) return 1;
  if (end == kChildExited) *error = host_step_failure(what, code);
  else *error = end == kChildNotStarted ? std::string("Failed to start ") + what + ": " + why : why;
  return 0;
}

}  // namespace

int host_rebuild_game(const char*, char* out, size_t out_size, char* error, size_t error_size,
                      LauncherJobProgressFn progress, void* user) {
  g_host_cancel = 0;
  if (!g_ready || g_build_dir.empty()) return put(error, error_size, "Project tree is not available."), 0;
  HostTools t;
  std::string why;
  if (!resolve(&t, &why)) {
    report(progress, user, 0.02f, "Toolchain missing — fetching…");
    if (!host_ensure_toolchain(g_base_env, g_exe_dir, g_project_root, g_pin, 1, nullptr, &why, progress, user))
      return put(error, error_size, why), 0;
    if (!resolve(&t, &why) || t.cmake.empty())
      return put(error, error_size, "CMake build environment is not available."), 0;
  }
  std::error_code ec;
  fs::create_directories(g_build_dir, ec);
  host_step_open_log(g_build_dir);
  host_step_reset();
  if (!host_is_file(host_join(g_build_dir, "CMakeCache.txt"))) {
    host_step_heading("cmake configure");
    report(progress, user, 0.05f, "Configuring…");
    if (!run_cmake(host_configure_argv(t.cmake, g_project_root, g_build_dir, !t.ninja.empty()), t, "cmake configure",
                   0.05f, 0.0f, &why, progress, user))
      return put(error, error_size, why), 0;
  }
  host_step_heading("cmake --build");
  report(progress, user, 0.3f, "Building…");
  if (!run_cmake(host_build_argv(t.cmake, g_build_dir, g_cmake_target), t, "cmake --build", 0.3f, 0.65f, &why,
                 progress, user))
    return put(error, error_size, why), 0;
  if (!host_is_file(g_exe_path) || access(g_exe_path.c_str(), X_OK) != 0)
    return put(error, error_size, "The build finished but " + g_exe_path + " was not produced."), 0;
  put(out, out_size, g_exe_path);
  report(progress, user, 1.0f, "Build complete");
  return 1;
}

// ---- relaunch ----

namespace {

bool same_file(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(a.c_str(), &sa) == 0 && stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// Nothing of ours but the standard three reaches the new program.
void close_on_exec_all() {
  DIR* d = opendir("/proc/self/fd");
  if (!d) return;
  int own = dirfd(d);
  while (dirent* e = readdir(d)) {
    int fd = std::atoi(e->d_name);
    if (fd > 2 && fd != own) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  closedir(d);
}

}  // namespace

void host_relaunch_exec(const char* target, const char* image_path) {
  std::string t = target ? target : "";
  if (t.empty() || t[0] != '/' || !host_is_file(t) || access(t.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "rerireriru-codegen: relaunch target is not an executable: %s\n", t.c_str());
    std::fflush(nullptr);
    std::exit(1);
  }
  if (g_ready && !g_exe_path.empty() && !same_file(t, g_exe_path)) {
    std::fprintf(stderr, "rerireriru-codegen: relaunch target is not this project's build: %s\n", t.c_str());
    std::fflush(nullptr);
    std::exit(1);
  }
  if (image_path && image_path[0] && !rerireriru_rom_cache_write(image_path))
    std::fprintf(stderr, "rerireriru-codegen: could not remember the ROM in rom.cfg\n");
  std::fprintf(stderr, "rerireriru-codegen: relaunching %s\n", t.c_str());
  std::fflush(nullptr);
  if (!g_project_root.empty() && chdir(g_project_root.c_str()) != 0) {
    // The new program anchors itself to its own folder; the old one will do.
  }
  close_on_exec_all();
  char* argv[] = {const_cast<char*>(t.c_str()), const_cast<char*>("--launcher"), nullptr};
  execv(t.c_str(), argv);
  std::fprintf(stderr, "rerireriru-codegen: could not start %s: %s\n", t.c_str(), std::strerror(errno));
  std::fflush(nullptr);
  std::exit(1);
}

void rerireriru_codegen_host_relaunch_or_exit(const char* image_path) {
  char target[512];
  if (!trovik_launcher_relaunch_exe(target, sizeof target)) {
    std::fprintf(stderr, "rerireriru-codegen: relaunch requested but no path\n");
    std::fflush(nullptr);
    std::exit(1);
  }
  host_relaunch_exec(target, image_path);
}
