// Message boxes and the open-file dialog. Headless runs (video driver dummy
// or offscreen, or no display) never block: boxes go to stderr and the
// dialog answers "cancelled".
#pragma once

#include <cstddef>
#include <string>

enum HostBoxKind { kHostBoxError, kHostBoxWarning, kHostBoxInfo };

struct HostFileFilter {
  const char* name;     // "SNES ROMs (*.sfc;*.smc)"
  const char* pattern;  // "*.sfc;*.smc"
};

bool host_dialogs_headless();

// Shows a modal box with an OK button; no owner window. The box's text is
// wrapped (host_box_wrap): the system's box draws each line whole, however
// long. Where no box can show, the text goes to standard error, unless the
// caller has already written it there (said_on_stderr): once is enough.
void host_message_box(HostBoxKind kind, const char* title, const char* text, bool said_on_stderr = false);

// The text with each line longer than columns broken at its last space
// before the limit (a word longer than the line stays whole); line breaks
// already there are kept.
std::string host_box_wrap(const char* text, size_t columns);
constexpr size_t kHostBoxColumns = 72;

// Open-file dialog; true with the chosen path in out (emptied first).
bool host_open_file_dialog(const char* title, const HostFileFilter* filters, int filter_count, char* out,
                           size_t size);

// Seam for tests and embedders: replaces the box and the dialog. Null
// members keep the platform's own. Passing null restores both.
struct HostDialogHooks {
  void (*message_box)(void* user, HostBoxKind kind, const char* title, const char* text);
  bool (*open_file)(void* user, const char* title, char* out, size_t size);
  void* user;
};
void host_dialogs_set_hooks(const HostDialogHooks* hooks);
