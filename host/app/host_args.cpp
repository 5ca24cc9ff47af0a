#include "host/app/host_args.h"

#include <cstdio>
#include <cstring>

#include "host/base/host_paths.h"

static HostCaptureConfigureFn s_capture_hook;

void rerireriru_host_args_set_capture_hook(HostCaptureConfigureFn fn) { s_capture_hook = fn; }

static const char kUsageBody[] =
    "  <rom>                 ROM to run. Optional: the launcher or a\n"
    "                        cached rom.cfg supplies one otherwise.\n"
    "  --rom <path>          the same thing under a flag, for callers\n"
    "                        that build a command line programmatically.\n"
    "  --no-launcher         boot straight into the game.\n"
    "  --launcher            force the launcher even with a ROM given.\n"
    "  --config <path>       use this config.ini instead of anchoring to\n"
    "                        the executable's directory.\n"
    "  --expose-coverage-mod offer the Coverage Capture mod in the launcher's\n"
    "                        mods view; this title has no mods view, so\n"
    "                        nothing shows (--coverage-capture sets capture).\n"
    "  --coverage-capture=on|off override capture for this run.\n"
    "  --interpreter         run the image wholly on the 65816 interpreter.\n"
    "  --paused              start paused.\n"
    "  --script <path>       run an input script.\n"
    "  --framedump <dir>     write frames to this directory.\n"
    "  --resume-state <path> load this save state before the first frame;\n"
    "                        the file stays (only the in-game launcher's own\n"
    "                        restart file is removed once loaded).\n"
    "  --help, -h            this message.\n";

void rerireriru_host_args_usage(const char* program, const char* extra) {
  std::fprintf(stderr, "usage: %s [options] [<rom>]\n\n", (program && *program) ? program : "<game>");
  std::fputs(kUsageBody, stderr);
  if (extra && *extra) std::fputs(extra, stderr);
}

static const char* program_of(int argc, char** argv) {
  return (argc > 0 && argv && argv[0] && *argv[0]) ? argv[0] : "<game>";
}

// Makes text absolute into buf; the text itself when that fails.
static const char* absolute_or_same(const char* text, char* buf, size_t size) {
  if (!text) return nullptr;
  return rerireriru_abspath(text, buf, size) ? buf : text;
}

int rerireriru_host_args_parse(int* argc, char*** argv, HostArgs* args) {
  if (!argc || !argv || !args || !*argv) return 0;
  std::memset(args, 0, sizeof *args);
  args->coverage_override = -1;
  int n = *argc;
  char** v = *argv;
  const char* program = program_of(n, v);
  const char* positional = nullptr;
  const char* rom_flag = nullptr;
  int kept = 1;

  struct ValueOpt {
    const char* name;
    const char** slot;
  } value_opts[] = {
      {"--rom", &rom_flag},
      {"--config", &args->config_path},
      {"--script", &args->script_path},
      {"--framedump", &args->framedump_dir},
      {"--resume-state", &args->resume_state_path},
  };

  for (int i = 1; i < n; ++i) {
    const char* a = v[i];
    if (!a) continue;
    if (!std::strcmp(a, "--help") || !std::strcmp(a, "-h")) {
      args->want_help = 1;
      continue;
    }
    if (!std::strcmp(a, "--no-launcher")) {
      args->no_launcher = 1;
      continue;
    }
    if (!std::strcmp(a, "--launcher")) {
      args->force_launcher = 1;
      continue;
    }
    if (!std::strcmp(a, "--interpreter")) {
      args->interpreter = 1;
      continue;
    }
    if (!std::strcmp(a, "--paused")) {
      args->start_paused = 1;
      continue;
    }
    if (!std::strcmp(a, "--expose-coverage-mod")) {
      args->coverage_mod = 1;
      continue;
    }
    if (!std::strncmp(a, "--coverage-capture=", 19)) {
      const char* val = a + 19;
      if (!std::strcmp(val, "on")) args->coverage_override = 1;
      else if (!std::strcmp(val, "off")) args->coverage_override = 0;
      else {
        std::fputs("--coverage-capture requires on or off\n", stderr);
        return 0;
      }
      continue;
    }
    bool consumed = false;
    for (ValueOpt& o : value_opts) {
      if (std::strcmp(a, o.name) != 0) continue;
      if (i + 1 >= n || !v[i + 1]) {
        std::fprintf(stderr, "%s requires a path\n\n", a);
        rerireriru_host_args_usage(program, nullptr);
        return 0;
      }
      *o.slot = v[++i];
      consumed = true;
      break;
    }
    if (consumed) continue;
    if (!positional && a[0] && a[0] != '-') {
      positional = a;
      continue;
    }
    v[kept++] = v[i];
  }
  if (kept < n) v[kept] = nullptr;
  *argc = kept;

  if (args->want_help) return 1;
  if (args->force_launcher && args->no_launcher) {
    std::fputs("--launcher and --no-launcher are mutually exclusive\n\n", stderr);
    rerireriru_host_args_usage(program, nullptr);
    return 0;
  }
  const char* rom = rom_flag ? rom_flag : positional;
  if (rom_flag && positional && std::strcmp(rom_flag, positional) != 0)
    std::fprintf(stderr, "note: --rom %s overrides the positional ROM %s\n", rom_flag, positional);
  args->rom_path = absolute_or_same(rom, args->rom_buf, sizeof args->rom_buf);
  args->config_path = absolute_or_same(args->config_path, args->config_buf, sizeof args->config_buf);
  args->script_path = absolute_or_same(args->script_path, args->script_buf, sizeof args->script_buf);
  args->framedump_dir = absolute_or_same(args->framedump_dir, args->framedump_buf, sizeof args->framedump_buf);
  args->resume_state_path =
      absolute_or_same(args->resume_state_path, args->resume_state_buf, sizeof args->resume_state_buf);
  if (s_capture_hook) s_capture_hook(args->coverage_mod, -1, args->coverage_override);
  return 1;
}

int rerireriru_host_args_reject_unknown(int argc, char** argv, const char* program, const char* extra) {
  if (argc < 2 || !argv) return 1;
  for (int i = 1; i < argc; ++i) {
    const char* a = argv[i];
    if (a && a[0] == '-' && a[1]) {
      std::fprintf(stderr, "unknown option: %s\n\n", a);
      rerireriru_host_args_usage((program && *program) ? program : program_of(argc, argv), extra);
      return 0;
    }
    // The first path is the image; one more would be dropped unseen.
    if (a && a[0] && a[0] != '-') {
      std::fprintf(stderr, "one image at a time: %s is a second image path\n\n", a);
      rerireriru_host_args_usage((program && *program) ? program : program_of(argc, argv), extra);
      return 0;
    }
  }
  return 1;
}
