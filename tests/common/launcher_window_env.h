// The environment of every real launcher-window test under Xvfb: the X11
// video driver, Mesa's software renderer, a fixed usable area, and none of
// the launcher's own switches (null unsets).
#pragma once

#include <utility>

inline constexpr std::pair<const char*, const char*> kLauncherWindowEnv[] = {
    {"SDL_VIDEO_DRIVER", "x11"},  {"SDL_VIDEODRIVER", "x11"},   {"LIBGL_ALWAYS_SOFTWARE", "1"},
    {"DUD_FORCE_USABLE_BOUNDS", "1280x1024"},
    {"DUD_FORCE_SCALE", nullptr}, {"DUD_SCRIPT", nullptr},      {"DUD_SMOKE_FRAMES", nullptr},
    {"DUD_BOOT_TIMING", nullptr}, {"PSX_LAUNCHER_BOOT_TIMING", nullptr},
    {"TROVIK_NETPLAY_LAUNCH", nullptr}, {"TROVIK_UI_PICKER_SELFTEST", nullptr},
    {"DUD_TEST_HIDDEN", nullptr}, {"DUD_NAV_ALWAYS", nullptr}};
