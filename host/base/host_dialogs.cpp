#include "host/base/host_dialogs.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "host/base/host_platform_posix.h"
#include "host/base/sdl_compat.h"

static HostDialogHooks s_hooks;

void host_dialogs_set_hooks(const HostDialogHooks* hooks) {
  if (hooks) s_hooks = *hooks;
  else s_hooks = HostDialogHooks{};
}

static bool driver_is_headless(const char* var) {
  const char* v = std::getenv(var);
  return v && (!strcasecmp(v, "dummy") || !strcasecmp(v, "offscreen"));
}

bool host_dialogs_headless() {
  if (driver_is_headless("SDL_VIDEODRIVER") || driver_is_headless("SDL_VIDEO_DRIVER")) return true;
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  return !(x && *x) && !(w && *w);
}

std::string host_box_wrap(const char* text, size_t columns) {
  std::string out;
  const char* p = text ? text : "";
  if (columns < 1) columns = 1;
  while (*p) {
    const char* nl = std::strchr(p, '\n');
    size_t n = nl ? (size_t)(nl - p) : std::strlen(p);
    // One line of the text, broken at spaces into lines of at most columns.
    while (n > columns) {
      size_t cut = columns;
      while (cut > 0 && p[cut] != ' ') --cut;
      if (cut == 0) {  // one word longer than the line: to its end
        cut = columns;
        while (cut < n && p[cut] != ' ') ++cut;
        if (cut == n) break;
      }
      size_t skip = cut;
      while (skip < n && p[skip] == ' ') ++skip;
      out.append(p, cut);
      if (skip < n) out += '\n';
      p += skip;
      n -= skip;
    }
    out.append(p, n);
    p += n;
    if (*p == '\n') {
      out += '\n';
      ++p;
    }
  }
  return out;
}

void host_message_box(HostBoxKind kind, const char* title, const char* text, bool said_on_stderr) {
  if (!title) title = "";
  if (!text) text = "";
  if (s_hooks.message_box) {
    s_hooks.message_box(s_hooks.user, kind, title, text);
    return;
  }
  if (host_dialogs_headless()) {
    if (!said_on_stderr) std::fprintf(stderr, "[%s] %s\n", *title ? title : "message", text);
    std::fflush(stderr);
    return;
  }
  SDL_MessageBoxFlags flags = kind == kHostBoxError     ? SDL_MESSAGEBOX_ERROR
                              : kind == kHostBoxWarning ? SDL_MESSAGEBOX_WARNING
                                                        : SDL_MESSAGEBOX_INFORMATION;
  host_platform_modal(true);
  const std::string lines = host_box_wrap(text, kHostBoxColumns);
  bool shown = SDL_ShowSimpleMessageBox(flags, title, lines.c_str(), nullptr);
  host_platform_modal(false);
  if (!shown && !said_on_stderr) std::fprintf(stderr, "[%s] %s\n", *title ? title : "message", text);
}

struct DialogWait {
  std::atomic<bool> done;
  bool picked;
  std::string path;
};

static void SDLCALL dialog_done(void* user, const char* const* files, int) {
  DialogWait* w = static_cast<DialogWait*>(user);
  if (!files) std::fprintf(stderr, "file dialog failed: %s\n", SDL_GetError());
  else if (files[0]) {
    w->picked = true;
    w->path = files[0];
  }
  w->done = true;
}

// SDL filter patterns are extensions without "*." and separated by ";";
// "*" alone (from "*.*") means every file.
static std::string sdl_pattern(const char* pattern) {
  std::string out;
  const char* p = pattern ? pattern : "";
  while (*p) {
    const char* end = std::strchr(p, ';');
    std::string item(p, end ? (size_t)(end - p) : std::strlen(p));
    if (item.rfind("*.", 0) == 0) item = item.substr(2);
    if (!out.empty()) out += ';';
    out += item;
    if (!end) break;
    p = end + 1;
  }
  return out;
}

bool host_open_file_dialog(const char* title, const HostFileFilter* filters, int filter_count, char* out,
                           size_t size) {
  if (!out || size == 0) return false;
  out[0] = 0;
  if (s_hooks.open_file) return s_hooks.open_file(s_hooks.user, title ? title : "", out, size);
  if (host_dialogs_headless()) {
    std::fprintf(stderr, "[%s] no display; the file dialog counts as cancelled\n", title ? title : "dialog");
    return false;
  }
  bool started_video = false;
  if (!(SDL_WasInit(SDL_INIT_VIDEO) & SDL_INIT_VIDEO)) {
    if (!SDL_InitSubSystem(SDL_INIT_VIDEO)) {
      std::fprintf(stderr, "file dialog unavailable: %s\n", SDL_GetError());
      return false;
    }
    started_video = true;
  }
  std::vector<std::string> patterns;
  std::vector<SDL_DialogFileFilter> sdl_filters;
  for (int i = 0; i < filter_count; ++i) patterns.push_back(sdl_pattern(filters[i].pattern));
  for (int i = 0; i < filter_count; ++i) sdl_filters.push_back({filters[i].name, patterns[i].c_str()});
  DialogWait wait;
  wait.done = false;
  wait.picked = false;
  SDL_PropertiesID props = SDL_CreateProperties();
  SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_FILTERS_POINTER, sdl_filters.data());
  SDL_SetNumberProperty(props, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER, (Sint64)sdl_filters.size());
  SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, title ? title : "");
  SDL_SetBooleanProperty(props, SDL_PROP_FILE_DIALOG_MANY_BOOLEAN, false);
  host_platform_modal(true);
  SDL_ShowFileDialogWithProperties(SDL_FILEDIALOG_OPENFILE, dialog_done, &wait, props);
  while (!wait.done) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  host_platform_modal(false);
  SDL_DestroyProperties(props);
  if (started_video) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  if (!wait.picked) return false;
  if (wait.path.size() + 1 > size) {
    std::fprintf(stderr, "file dialog: the chosen path is too long\n");
    return false;
  }
  std::memcpy(out, wait.path.c_str(), wait.path.size() + 1);
  return true;
}
