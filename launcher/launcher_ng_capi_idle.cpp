// Until the launcher window is built it answers "no window", so the host
// resolves the image from the command line, rom.cfg or the file picker.
#include "launcher/launcher_ng_capi.h"

int trovik_launcher_run_window(const char*, TrovikLauncherCSettings*, TrovikLauncherCConfig*, const char*,
                               const char*, char* out_path, size_t out_size) {
  if (out_path && out_size) out_path[0] = 0;
  return kLauncherNoWindow;
}
void trovik_launcher_set_preserve_sdl(int) {}
