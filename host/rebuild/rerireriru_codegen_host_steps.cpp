// The generator's and the build's output: JSON progress lines, the rebuild
// log, the kept error lines and the failure message built from them. Used by
// the launcher's worker thread, one job at a time.
#include <cstdio>
#include <cstring>

#include "host/rebuild/rerireriru_codegen_host_internal.h"
#include "base/player_files.h"

namespace {

std::FILE* g_step_log = nullptr;
std::string g_step_log_path;
std::string g_step_hint;
std::string g_step_errs[6];
int g_step_err_n = 0;

std::string member_text(const JsonValue& v, const char* key, size_t limit) {
  const JsonValue* m = json_member(v, key);
  if (!m || m->kind != JsonValue::kString) return std::string();
  return m->text.substr(0, limit);
}

}  // namespace

void host_step_open_log(const std::string& build_dir) {
  if (build_dir.empty()) return;
  std::string path = host_join(build_dir, "rerireriru_rebuild.log");
  if (g_step_log && path == g_step_log_path) return;
  if (g_step_log) std::fclose(g_step_log);  // another tree was wired since
  g_step_log = nullptr;
  g_step_log_path.clear();
  g_step_log = CreatePlayerFileSaying("rebuild log", path.c_str(), true);
  if (g_step_log) g_step_log_path = path;
}

void host_step_heading(const char* what) {
  if (g_step_log) {
    std::fprintf(g_step_log, "\n==== %s ====\n", what);
    std::fflush(g_step_log);
  }
  std::fprintf(stderr, "rerireriru-codegen: ==== %s ====\n", what);
}

void host_step_reset() {
  g_step_hint.clear();
  g_step_err_n = 0;
}

void host_step_log_line(const std::string& line) {
  std::fprintf(stderr, "  %s\n", line.c_str());
  if (g_step_log) {
    std::fprintf(g_step_log, "%s\n", line.c_str());
    std::fflush(g_step_log);
  }
  if (g_step_hint.empty() && line.find("still dirty after 100 tries") != std::string::npos)
    g_step_hint =
        "Files in this folder are dated in the future (zip from another time zone). In this folder run: find . "
        "-exec touch {} +";
  static const char* const kMarks[] = {"error", "Error", "ERROR", "FAILED", "undefined reference",
                                       "fatal", "No such file", "ninja: build stopped"};
  for (const char* mark : kMarks)
    if (line.find(mark) != std::string::npos) {
      if (g_step_err_n == 6) {
        for (int i = 1; i < 6; ++i) g_step_errs[i - 1] = g_step_errs[i];
        g_step_err_n = 5;
      }
      g_step_errs[g_step_err_n++] = line.substr(0, 199);
      break;
    }
}

void host_handle_progress_line(const std::string& line, LauncherJobProgressFn progress, void* user) {
  if (!progress) return;
  JsonValue v;
  if (!json_parse(line, &v, nullptr) || v.kind != JsonValue::kObject) {
    host_step_log_line(line);  // not a progress record after all: keep it in the log
    return;
  }
  std::string event = member_text(v, "event", 63);
  std::string message = member_text(v, "message", 4095);
  if (event == "phase") {
    const JsonValue* pct = json_member(v, "pct");
    float value = pct && pct->kind == JsonValue::kNumber ? static_cast<float>(pct->number) : -1.0f;
    std::string phase = member_text(v, "phase", 63);
    const std::string& text = !message.empty() ? message : phase;
    progress(user, value, text.empty() ? nullptr : text.c_str());
  } else if ((event == "log" || event == "error") && !message.empty()) {
    host_step_log_line(message);
    progress(user, -1.0f, message.c_str());
  }
}

std::string host_step_failure(const char* what, int exit_code) {
  std::string text = std::string(what) + " failed (exit " + std::to_string(exit_code) + ").";
  if (!g_step_hint.empty()) text += "\n" + g_step_hint;
  for (int i = g_step_err_n - 1; i >= 0 && i >= g_step_err_n - 2; --i) text += "\n" + g_step_errs[i].substr(0, 120);
  if (!g_step_log_path.empty()) text += "\nLog: " + g_step_log_path;
  std::fprintf(stderr, "rerireriru-codegen: %s failed (exit %d)\n", what, exit_code);
  if (!g_step_hint.empty()) std::fprintf(stderr, "rerireriru-codegen: %s\n", g_step_hint.c_str());
  for (int i = 0; i < g_step_err_n; ++i) std::fprintf(stderr, "rerireriru-codegen:   %s\n", g_step_errs[i].c_str());
  if (!g_step_log_path.empty()) std::fprintf(stderr, "rerireriru-codegen: full log: %s\n", g_step_log_path.c_str());
  return text;
}

std::vector<std::string> host_generate_argv(const HostGenerateArgs& a) {
  std::vector<std::string> v = {a.python, a.script, "generate", "--project-root", a.root, "--rom", a.image,
                                "--cfg-dir", a.cfg_dir, "--out-dir", a.out_dir};
  if (a.has_funcs_h) v.insert(v.end(), {"--funcs-h", a.funcs_h});
  if (a.cfg_roots) v.push_back("--cfg-roots");
  if (!a.crc32.empty()) v.insert(v.end(), {"--expected-crc32", a.crc32});
  if (!a.sha256.empty()) v.insert(v.end(), {"--expected-sha256", a.sha256});
  v.push_back("--json-progress");
  return v;
}

std::vector<std::string> host_configure_argv(const std::string& cmake, const std::string& root,
                                             const std::string& build, bool ninja) {
  std::vector<std::string> v = {cmake, "-S", root, "-B", build};
  if (ninja) v.insert(v.end(), {"-G", "Ninja"});
  v.push_back("-DCMAKE_BUILD_TYPE=Release");
  return v;
}

std::vector<std::string> host_build_argv(const std::string& cmake, const std::string& build,
                                         const std::string& target) {
  return {cmake, "--build", build, "--parallel", "--target", target};
}
