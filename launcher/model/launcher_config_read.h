// How the launcher reads config.ini: through the host's own reader, so that
// it sees what the game will use, "!include" files and config.local.ini
// included. The launcher still writes config.ini alone; a key whose value
// comes from another file is said to be overridden.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The host's reader: calls visit for every key line of path and its
// includes in reading order (file, line, section name, key, value, and the
// game's note on the line: why it ignores it, or what it makes of a value
// it changes; null when it reads the line as written), for every other line
// it ignores (the whole line as the key, a null value, its note), and for
// every section header it refuses, with the header line as the section,
// null key and value, and its note (nothing under such a header is
// visited); 0 when path cannot be read.
typedef void (*LauncherConfigVisit)(void* user, const char* file, int line, const char* section,
                                    const char* key, const char* value, const char* note);
typedef int (*LauncherConfigWalk)(const char* path, LauncherConfigVisit visit, void* user);

// Set once by the host before the launcher opens: its reader and the file it
// reads on top of config.ini (null or empty: none). Without a reader the
// launcher reads nothing and shows the defaults.
void launcher_config_set_reader(LauncherConfigWalk walk, const char* local_path);

struct LauncherConfigEntry {
  std::string file;  // the file the line is in, as the reader names it
  int line;
  std::string section;
  std::string key;
  std::string value;
  std::string note;  // the game's note on the line, empty when it reads it as written
};

// The key lines of path (null or empty: "config.ini"), its includes and the
// local file, in reading order; false when path cannot be read (the local
// file is then still read). With `refused`, also the lines the game's reader
// ignores or reads otherwise than written, each with its note, and the
// section headers it refuses, each with the header line as its section and
// no key.
bool launcher_config_entries(const char* path, std::vector<LauncherConfigEntry>* out,
                             std::vector<LauncherConfigEntry>* refused = nullptr);

// The last entry for section and key (ASCII case folded), or null.
const LauncherConfigEntry* launcher_config_find(const std::vector<LauncherConfigEntry>& entries, const char* section,
                                                const char* key);

// When the value the game uses for section/key comes from a file other than
// path, writes "<file>:<line> sets this, over config.ini" into out and
// returns 1; else 0 with an empty text.
int launcher_config_override_note(const char* path, const char* section, const char* key, char* out, size_t size);
// The same over entries already read.
int launcher_config_override_note_in(const std::vector<LauncherConfigEntry>& entries, const char* path,
                                     const char* section, const char* key, char* out, size_t size);

// When a line of path (its includes or the local file) is one the game
// ignores or reads otherwise than written (a section header it refuses,
// which takes the settings under it along, a value it cannot read or
// changes, a key it does not know), each such line by file and number with
// what the game makes of it, one to a line, for the launcher's footer (it
// shows the first, its hover the whole): at most kLauncherConfigNotesListed
// of them, or as many as size holds, then "(and N more such lines)"; 0 with
// an empty text when there is none.
constexpr size_t kLauncherConfigNotesListed = 12;
int launcher_config_refused_note(const char* path, char* out, size_t size);
// What is said of a settings file there that cannot be read (a pipe, a
// folder, one too large), by the game and the launcher alike: "<file>: the
// game cannot read it (<why>): it plays with its built-in settings".
std::string launcher_config_unreadable_words(const char* file, const std::string& why);

// When the renderer config.ini names (Renderer in [Graphics], [Video] or
// [Emulation], the last such line) is none of this build's (ids, as the game
// compares them; "auto" and none follow OutputMethod), the line by file and
// number with the renderer the game uses instead (labels[0]), as the game
// says it on its display; 0 with an empty text otherwise.
int launcher_config_renderer_note(const char* path, const char* const* ids, const char* const* labels, int count,
                                  char* out, size_t size);
