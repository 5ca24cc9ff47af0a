// Every file the program reads, offered as a pipe, a folder, a device, a
// symbolic link loop and a file over its kind's size cap: each reader refuses
// it without waiting on it, names it, and leaves it as it was. Each read runs
// in a child under a watchdog, so a reader that waits shows as a child ended
// by SIGALRM rather than as a test that never ends.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "game/kavo_ui.h"
#include "host/config/keybinds.h"
#include "host/config/qvr_config.h"
#include "host/input/input_script.h"
#include "host/video/glsl_shader.h"
#include "launcher/binds/launcher_keybinds_store.h"
#include "launcher/model/launcher_model.h"
#include "launcher/online/trovik_moderation.h"
#include "launcher/platform/launcher_platform.h"
#include "launcher/ui/launcher_ng_capi.h"
#include "base/player_files.h"
#include "base/rom_image.h"
#include "runtime/core/step/common_rtl.h"
#include "runtime/core/saves/save_slots.h"
#include "runtime/core/saves/state_snapshot.h"
#include "services/play/savestate_menu.h"
#include "snes/machine/snes.h"
#include "tests/common/test_dir.h"

namespace {

// One reader of the program: the file's name in its folder, its kind's size
// cap, and the call that makes the program read it (with the folder as the
// working directory). A reader of a fixed name in the working folder names
// the file by that name alone.
struct Reader {
  const char* what;
  const char* name;
  uint64_t cap;
  std::function<void(const std::string& dir, const std::string& path)> read;
  bool named_relative = false;
};

enum Kind { kPipe, kFolder, kDevice, kLoop, kOversized };

struct KindCase {
  Kind kind;
  const char* label;
  const char* reason;  // what the message says of it
  mode_t type;         // what the path still is afterwards
};

const KindCase kKinds[] = {{kPipe, "a pipe", "it is a pipe", S_IFIFO},
                           {kFolder, "a folder", "it is a folder", S_IFDIR},
                           {kDevice, "a link to /dev/zero", "it is a link to a character device", S_IFLNK},
                           {kLoop, "a symbolic link loop", "Too many levels of symbolic links", S_IFLNK},
                           {kOversized, "a file over its cap", "bytes", S_IFREG}};

void make(const KindCase& k, const std::string& path, uint64_t cap) {
  switch (k.kind) {
    case kPipe: ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); break;
    case kFolder: ASSERT_EQ(mkdir(path.c_str(), 0700), 0); break;
    case kDevice: ASSERT_EQ(symlink("/dev/zero", path.c_str()), 0); break;
    case kLoop: ASSERT_EQ(symlink(path.c_str(), path.c_str()), 0); break;
    case kOversized: {  // sparse: nothing is written
      int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
      ASSERT_GE(fd, 0);
      ASSERT_EQ(ftruncate(fd, (off_t)(cap + 1)), 0);
      close(fd);
      break;
    }
  }
}

struct Outcome {
  int status;
  std::string output;
};

// Runs fn in a child working in dir, its standard output and error in a log
// beside the folder. A read that waits is ended by the watchdog.
Outcome read_bounded(const std::string& dir, const std::function<void()>& fn) {
  const std::string log = dir + ".log";
  std::fflush(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || dup2(fd, 1) < 0 || dup2(fd, 2) < 0 || chdir(dir.c_str()) != 0) _exit(120);
    alarm(20);
    fn();
    std::fflush(nullptr);
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return Outcome{status, testdir::read_file(log).value_or("")};
}

mode_t type_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (st.st_mode & S_IFMT) : 0;
}

uint64_t size_of(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 ? (uint64_t)st.st_size : 0;
}

// A machine to load save states into, built once in the parent; every child
// has it.
void build_machine() {
  static std::vector<uint8_t> image;
  static GameInfo game{};
  if (!image.empty()) return;
  size_t n = 0;
  char* bytes = ReadWholeFile((std::string(KAVOSET_GUEST_DIR) + "/readers_guest.sfc").c_str(), &n);
  ASSERT_NE(bytes, nullptr);
  image.assign(bytes, bytes + n);
  std::free(bytes);
  game.id = "readers";
  game.save_prefix = "save";
  RtlRegisterGame(&game);
  ASSERT_NE(SnesInit(image.data(), (int)image.size()), nullptr);
}

std::vector<Reader> readers() {
  return {
      // Named from the working folder, as its lines are.
      {"config.ini", "config.ini", kSettingsFileMaxBytes, [](auto&, auto& p) { ParseConfigFile(p.c_str()); },
       true},
      {"an included file", "extra.ini", kSettingsFileMaxBytes,
       [](const std::string& dir, auto&) {
         std::FILE* f = std::fopen((dir + "/config.ini").c_str(), "w");
         std::fputs("!include extra.ini\n", f);
         std::fclose(f);
         ParseConfigFile((dir + "/config.ini").c_str());
       }},
      {"the game's keybinds.ini", "keybinds.ini", kSettingsFileMaxBytes,
       [](auto&, auto& p) { keybinds_init_at(p.c_str()); }},
      {"the launcher's keybinds.ini", "keybinds.ini", kSettingsFileMaxBytes,
       [](auto&, auto& p) { zazoviru_keybinds_init(p.c_str()); }},
      {"launcher-window.ini", "launcher-window.ini", kSettingsFileMaxBytes,
       [](auto&, auto& p) {
         int w = 0, h = 0;
         launcher_window_ini_read(p.c_str(), &w, &h);
         if (w != 1100 || h != 880) std::printf("the size is %dx%d\n", w, h);
       }},
      {"moderation.ini", "moderation.ini", kSettingsFileMaxBytes,
       [](const std::string& dir, auto&) {
         trovik_moderation_load(dir.c_str());
         // A list that could not be read is never written over.
         if (trovik_moderation_save() != -1) std::printf("the list was saved\n");
       }},
      {"a shader preset", "crt.glslp", kShaderFileMaxBytes,
       [](auto&, auto& p) {
         GlslShader shader;
         glsl_preset_parse(p.c_str(), &shader);
       }},
      {"an input script", "script.txt", kScriptFileMaxBytes,
       [](auto&, auto& p) { LoadInputScript(p.c_str()); }},
      {"a save-state slot", "save-1.sav", kSnapshotMaxFileBytes,
       [](auto&, auto& p) { RtlLoadSnapshot(p.c_str()); }},
      // A file past the cartridge's 8 KiB is another size's save, kept.
      {"battery RAM", "save.srm", 8192,
       [](auto&, auto&) {
         RtlSetSaveRoot(".");
         RtlReadSram();
       },
       true},
      {"a slot thumbnail", "save-1.sav.thumb", (uint64_t)kThumbFileMaxBytes,
       [](auto&, auto& p) {
         static uint32_t pixels[kThumbWidth * kThumbHeight];
         snes_thumb_read(p.c_str(), pixels);
       }},
      {"the host's cartridge image", "game.sfc", kRomImageMaxBytes,
       [](auto&, auto& p) {
         RomImage image;
         if (rom_image_load(p.c_str(), &image)) std::free(image.alloc);
       }},
      {"the launcher's cartridge image", "game.sfc", kRomImageMaxBytes,
       [](auto&, auto& p) {
         auto* m = static_cast<LauncherModel*>(std::calloc(1, sizeof(LauncherModel)));
         launcher_model_set_rom(m, p.c_str());
         std::free(m);
       }},
      {"a launcher picture", "boxart.png", kTextureFileMaxBytes,
       [](auto&, auto& p) { launcher_image_free(launcher_image_load_rgba(p.c_str(), nullptr, nullptr)); }},
      {"the title's kavo.ini", "kavo.ini", kSettingsFileMaxBytes, [](auto&, auto&) { KavoUiLoad(); }, true},
  };
}

TEST(Readers, EveryFileIsRefusedWithoutWaitingAndNamed) {
  build_machine();
  testdir::TempDir dir;
  int n = 0;
  for (const Reader& r : readers()) {
    for (const KindCase& k : kKinds) {
      SCOPED_TRACE(std::string(r.what) + " as " + k.label);
      const std::string folder = dir.path + "/" + std::to_string(n++);
      ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
      const std::string path = folder + "/" + r.name;
      make(k, path, r.cap);
      Outcome o = read_bounded(folder, [&] { r.read(folder, path); });
      const bool ended = WIFEXITED(o.status) && WEXITSTATUS(o.status) == 0;
      EXPECT_TRUE(ended) << (WIFSIGNALED(o.status) && WTERMSIG(o.status) == SIGALRM ? "the read waited on the file"
                                                                                    : "the read failed")
                         << ", status " << o.status << "\n"
                         << o.output;
      if (!ended) continue;
      const std::string named = r.named_relative ? r.name : path;
      EXPECT_NE(o.output.find(named), std::string::npos) << o.output;
      EXPECT_NE(o.output.find(k.reason), std::string::npos) << o.output;
      EXPECT_EQ(o.output.find("the size is"), std::string::npos) << o.output;
      EXPECT_EQ(o.output.find("the list was saved"), std::string::npos) << o.output;
      // Refused, not replaced.
      EXPECT_EQ(type_of(path), k.type);
      if (k.kind == kOversized) {
        EXPECT_EQ(size_of(path), r.cap + 1);
      }
    }
  }
}

}  // namespace
