// The launcher's theme: palettes and layout metrics by name, the asset paths
// beside the executable, and the font atlas and style for a display scale.
#pragma once

#include <cstdint>
#include <string>

enum LauncherThemeColour {
  kThBackground = 0,
  kThBackdropMid,
  kThSurface,
  kThRaised,
  kThControl,
  kThControlHovered,
  kThBorder,
  kThAccent,
  kThAccentDeep,
  kThOnAccent,
  kThLink,
  kThText,
  kThDimText,
  kThSuccess,
  kThWarning,
  kThFocus,
  kThScanline,
  kThColourCount
};

enum LauncherThemeMetric {
  kThGapSmall = 0,
  kThSpacingY,
  kThSpacingX,
  kThWindowPadding,
  kThControlRounding,
  kThWindowRounding,
  kThRowHeight,
  kThFontSize,
  kThMetric8,
  kThMetric9,
  kThFocusRing,
  kThMetricCount
};

struct LauncherTheme {
  float colours[kThColourCount][4];  // RGBA, 0..1
  float metrics[kThMetricCount];
  int32_t scanlines;
};

// Fills out with the preset named by the first letters of name (no case).
LauncherTheme* launcher_theme_by_name(LauncherTheme* out, const char* name);
// folder + "/" + name with backslashes turned into slashes; absolute names
// stay as they are.
std::string launcher_asset_join(const char* folder, const char* name);
// The asset path beside the executable.
std::string asset(const char* relative);
// The bundled font when it opens, else the first of the system's fonts that
// opens, else the bundled path (which then falls back to the built-in font).
std::string launcher_font_path(const char* bundled, const char* const* system, int count);
// Rebuilds the font atlas and the style for a display scale.
void apply_scale(const LauncherTheme& theme, float scale, const char* main_font, const char* jp_font,
                 const char* symbol_font, const char* emoji_font);

// Colour emoji sprites (launcher/widgets/emoji_display.h) are merged into the main
// font as custom glyphs.
