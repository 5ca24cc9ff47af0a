// Pieces of the rebuild host shared by its sources (and tested on their own):
// child processes, the JSON reader, project discovery, the toolchain and the
// command builders.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "host/rebuild/rerireriru_codegen_host.h"

// ---- environment blocks ("NAME=value" entries) ----

using HostEnv = std::vector<std::string>;
HostEnv host_env_snapshot();  // the process environment, copied (main thread)
std::string host_env_get(const HostEnv& env, std::string_view name);
void host_env_set(HostEnv& env, std::string_view name, const std::string& value);
// The first executable regular file called name in the block's PATH; a name
// with a "/" is taken as it is. "" when none.
std::string host_path_search(const std::string& name, const HostEnv& env);
// Puts folder at the front of PATH unless it is already one of its entries.
void host_path_prepend(HostEnv& env, const std::string& folder);

// ---- child processes ----

struct HostChildSpec {
  std::vector<std::string> argv;  // argv[0] is searched in the block's PATH
  HostEnv env;
  std::string cwd;                 // empty: ours
  bool merge_stderr = false;       // stderr into the line reader, else ours
  int timeout_seconds = 0;         // 0: none
  std::function<void(const std::string& line)> on_line;  // stdout lines ("\r" dropped, 1,023 bytes at most)
};

enum HostChildEnd { kChildExited = 0, kChildNotStarted, kChildCancelled, kChildTimedOut, kChildSignalled };
// Runs the child to its end; no shell, only the standard three descriptors,
// its own process group (killed as a whole on cancel or time-out).
HostChildEnd host_child_run(const HostChildSpec& spec, int* exit_code, std::string* error);
// Set by rerireriru_codegen_host_cancel, cleared when a job starts.
extern std::atomic<int> g_host_cancel;

// ---- JSON ----

// An object's member is a record of its own: a std::pair of the value type
// being defined is not allowed, and libstdc++ with clang refuses it.
struct JsonMember;
struct JsonValue {
  enum Kind { kNull, kBool, kNumber, kString, kArray, kObject } kind = kNull;
  bool boolean = false;
  double number = 0;
  std::string text;
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;
};
struct JsonMember {
  std::string first;
  JsonValue second;
};
// Strict RFC 8259: one value, white space around it, nothing else; depth and
// size bounded. False with a short reason.
bool json_parse(std::string_view text, JsonValue* out, std::string* error);
const JsonValue* json_member(const JsonValue& object, std::string_view key);
// A top-level member's non-empty string value; 1 when found.
int json_get_string(const char* text, const char* key, char* out, size_t size);

// ---- discovery ----

std::string host_join(const std::string& base, const std::string& tail);
bool host_is_file(const std::string& path);
bool host_is_dir(const std::string& path);
// Whether the canonical form of path lies inside (or is) the canonical root.
bool host_path_inside(const std::string& path, const std::string& root);
// The root: the variable's folder when it passes the root test and holds the
// executable's folder, else the executable's folder or one of its seven
// parents that passes it. The current folder never counts. "" when none.
std::string host_discover_project_root(const std::string& exe_dir, const std::string& root_var_value,
                                       const std::string& script, const std::string& marker);

// ---- toolchain ----

constexpr const char* kPackName = "cmake-clang-v1";
constexpr const char* kPackMarker = ".rerireriru-pack";  // written into every pack this program installs

struct HostTools {
  std::string root;  // pack root, "" when the system's tools are used
  std::string cmake, python, cc, ninja;
  HostEnv env;  // what children get
};
struct HostToolchainPin {
  std::string version, url, sha256;
};
// Where packs are looked for and installed, in order (from the block).
std::vector<std::string> host_cache_bases(const HostEnv& env);
std::string host_resolve_pack_under(const std::string& folder, bool require_marker);
bool host_pack_has_cmake(const std::string& root);
HostEnv host_activation_env(const HostEnv& base, const std::string& root);
bool host_resolve_tools(const HostEnv& base, const std::string& exe_dir, const std::string& project_root,
                        HostTools* out, std::string* error);
// 1 when latest is a newer version than installed ("v" prefixes skipped).
int host_version_newer(const char* installed, const char* latest);
std::string host_read_pack_version(const std::string& root);
// Verifies the archive's SHA-256 (when expected is non-empty), unpacks it
// into a fresh folder with every entry checked, marks it and swaps it in as
// <cache>/<slot>; an old pack there is deleted only when it carries the mark.
bool host_install_archive(const std::string& zip, const std::string& expected_sha256, const std::string& cache,
                          const std::string& slot, std::string* error);
bool host_sha256_file(const std::string& path, std::string* hex, std::string* error);
bool host_download_url_allowed(const std::string& url);
std::vector<std::string> host_download_argv(const std::string& curl, const std::string& url, const std::string& out);
// Test seam: lets the downloader fetch plain http from 127.0.0.1 only. The
// program itself never turns it on.
void host_download_allow_loopback_http_for_tests(bool on);
// Ensures with explicit inputs (the launcher's callback fills them in).
int host_ensure_toolchain(const HostEnv& base, const std::string& exe_dir, const std::string& project_root,
                          const HostToolchainPin& pin, int mode, const char* zip_path, std::string* error,
                          LauncherJobProgressFn progress, void* user);

// ---- generate and rebuild ----

struct HostGenerateArgs {
  std::string python, script, root, image, cfg_dir, out_dir, funcs_h, crc32, sha256;
  bool has_funcs_h = false, cfg_roots = false;
};
std::vector<std::string> host_generate_argv(const HostGenerateArgs& a);
std::vector<std::string> host_configure_argv(const std::string& cmake, const std::string& root,
                                             const std::string& build, bool ninja);
std::vector<std::string> host_build_argv(const std::string& cmake, const std::string& build,
                                         const std::string& target);
// One generator line in "--json-progress" form.
void host_handle_progress_line(const std::string& line, LauncherJobProgressFn progress, void* user);
// Echo and log one output line; keeps error-like lines and sets the hint.
void host_step_log_line(const std::string& line);
// "<what> failed (exit N)." with the hint, the two newest kept lines and the log.
std::string host_step_failure(const char* what, int exit_code);
void host_step_reset();
// Opens <build>/rerireriru_rebuild.log, kept open until another build folder
// asks; a heading line.
void host_step_open_log(const std::string& build_dir);
void host_step_heading(const char* what);
// The execv of the relaunch: rom.cfg first, then target with "--launcher".
[[noreturn]] void host_relaunch_exec(const char* target, const char* image_path);
