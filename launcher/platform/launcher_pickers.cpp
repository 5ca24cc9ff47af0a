// File pickers on SDL3's dialogs (desktop portal or zenity on Linux). The
// dialog runs asynchronously; these wrappers pump events until it answers.
// Titles and patterns are the launcher's own constant texts.
#include "launcher/platform/launcher_pickers.h"

#include <SDL3/SDL.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

enum class DialogKind { kOpen, kSave, kFolder };

struct DialogAnswer {
  bool done = false;
  bool failed = false;  // no dialog service
  std::string path;
};

void SDLCALL on_dialog(void* user, const char* const* files, int) {
  DialogAnswer* a = static_cast<DialogAnswer*>(user);
  if (!files)
    a->failed = true;
  else if (files[0])
    a->path = files[0];
  a->done = true;
}

// Runs one dialog to its end: -1 when it could not be shown, else 0 with
// an empty path for a cancel or 1 with the chosen path.
int run_dialog(DialogKind kind, const char* title, const char* const* patterns, int count, const char* description,
               std::string* path) {
  std::string joined;
  for (int i = 0; patterns && i < count; ++i) {
    const char* p = patterns[i];
    if (!p || !p[0]) continue;
    const char* ext = std::strncmp(p, "*.", 2) == 0 ? p + 2 : p;
    if (!joined.empty()) joined += ';';
    joined += std::strcmp(ext, "*") == 0 ? "*" : ext;
  }
  SDL_DialogFileFilter filter{description && description[0] ? description : "Files", joined.c_str()};
  SDL_PropertiesID props = SDL_CreateProperties();
  SDL_SetStringProperty(props, SDL_PROP_FILE_DIALOG_TITLE_STRING, title);
  if (!joined.empty() && kind != DialogKind::kFolder) {
    SDL_SetPointerProperty(props, SDL_PROP_FILE_DIALOG_FILTERS_POINTER, &filter);
    SDL_SetNumberProperty(props, SDL_PROP_FILE_DIALOG_NFILTERS_NUMBER, 1);
  }
  SDL_FileDialogType type = kind == DialogKind::kOpen   ? SDL_FILEDIALOG_OPENFILE
                            : kind == DialogKind::kSave ? SDL_FILEDIALOG_SAVEFILE
                                                        : SDL_FILEDIALOG_OPENFOLDER;
  DialogAnswer answer;
  SDL_ShowFileDialogWithProperties(type, on_dialog, &answer, props);
  while (!answer.done) {
    SDL_PumpEvents();
    SDL_Delay(10);
  }
  SDL_DestroyProperties(props);
  if (answer.failed) {
    std::fprintf(stderr, "[launcher] no file dialog service: %s\n", SDL_GetError());
    return -1;
  }
  *path = answer.path;
  return path->empty() ? 0 : 1;
}

bool headless_video() {
  const char* d = SDL_GetCurrentVideoDriver();
  return !d || !std::strcmp(d, "dummy") || !std::strcmp(d, "offscreen");
}

void warn_rejected(const char* title) {
  if (headless_video()) return;  // no box may block a headless run
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title && title[0] ? title : "Select file",
                           "That file type is not allowed for this picker.\nPlease choose a file matching the filter "
                           "(for PlayStation discs, select the .cue sheet).",
                           nullptr);
}

// Copies a chosen path whole; one that does not fit is refused, not cut.
int deliver(const std::string& path, char* out, size_t size) {
  if (path.size() >= size) {
    std::fprintf(stderr, "[launcher] chosen path is too long (%zu characters, at most %zu): %s\n", path.size(),
                 size - 1, path.c_str());
    if (!headless_video())
      SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, "Path too long",
                               "The chosen path is too long for the launcher. Move the file to a shorter path.",
                               nullptr);
    return 0;
  }
  std::memcpy(out, path.c_str(), path.size() + 1);
  return 1;
}

int try_pick(DialogKind kind, const char* title, const char* const* patterns, int count, const char* description,
             bool check, char* out, size_t size) {
  if (!out || !size) return -1;
  out[0] = 0;
  std::string path;
  int r = run_dialog(kind, title, patterns, count, description, &path);
  if (r <= 0) return r;
  if (check && !launcher_picker_pattern_accepts(path.c_str(), patterns, count)) {
    warn_rejected(title);
    return 0;
  }
  return deliver(path, out, size);
}

}  // namespace

bool launcher_picker_pattern_accepts(const char* path, const char* const* patterns, int count) {
  if (!patterns || count <= 0) return true;
  const char* a = std::strrchr(path, '/');
  const char* b = std::strrchr(path, '\\');
  const char* name = a > b ? a + 1 : (b ? b + 1 : path);
  const char* ext = std::strrchr(name, '.');
  for (int i = 0; i < count; ++i) {
    const char* p = patterns[i];
    if (!p || !p[0]) continue;
    if (!std::strcmp(p, "*") || !std::strcmp(p, "*.*")) return true;
    if (p[0] == '*' && p[1] == '.' && p[2] && ext && SDL_strcasecmp(ext, p + 1) == 0) return true;
  }
  return false;
}

// No dialog may block a headless run: with the dummy or offscreen video
// driver (current, or asked for before video starts) there is none.
int launcher_native_file_picker_available() {
  const char* d = SDL_GetCurrentVideoDriver();
  if (!d) d = SDL_GetHint(SDL_HINT_VIDEO_DRIVER);
  return !(d && (!std::strcmp(d, "dummy") || !std::strcmp(d, "offscreen")));
}

int launcher_try_pick_file(const char* title, const char* const* patterns, int count, const char* description,
                           char* out, size_t size) {
  return try_pick(DialogKind::kOpen, title ? title : "Select file", patterns, count, description, true, out, size);
}

int launcher_pick_file(const char* title, const char* const* patterns, int count, const char* description, char* out,
                       size_t size) {
  return launcher_try_pick_file(title, patterns, count, description, out, size) == 1;
}

int launcher_try_pick_folder(const char* title, char* out, size_t size) {
  return try_pick(DialogKind::kFolder, title ? title : "Select folder", nullptr, 0, nullptr, false, out, size);
}

int launcher_pick_folder(const char* title, char* out, size_t size) {
  return launcher_try_pick_folder(title, out, size) == 1;
}

int launcher_try_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                                char* out, size_t size) {
  return try_pick(DialogKind::kSave, title ? title : "Save file", patterns, count, description, false, out, size);
}

int launcher_pick_save_file(const char* title, const char* const* patterns, int count, const char* description,
                            char* out, size_t size) {
  return launcher_try_pick_save_file(title, patterns, count, description, out, size) == 1;
}

int launcher_pick_rom(char* out, size_t size) {
  return try_pick(DialogKind::kOpen, "Select game file", nullptr, 0, nullptr, false, out, size) == 1;
}

int launcher_file_picker_selftest() {
  const char* v = std::getenv("TROVIK_UI_PICKER_SELFTEST");
  if (!v || !v[0] || !std::strcmp(v, "0") || !std::strcmp(v, "false")) return 0;
  std::printf("[picker-selftest] native_available=%d\n", 1);
  std::vector<char> path(4096, 0);
  int r = launcher_pick_rom(path.data(), path.size());
  std::printf("[picker-selftest] result=%d path=[%s]\n", r ? 1 : 0, r ? path.data() : "");
  std::printf("[picker-selftest] builtin_fallback=%s\n", "no");
  std::fflush(stdout);
  return 1;
}
