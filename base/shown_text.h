// A text from outside (a path read from rom.cfg, a line of a file) as a
// message quotes it: every character that prints stands as it is, UTF-8
// included, and every other byte is written \xNN. A control byte, an escape
// sequence, a byte that is no UTF-8 or a direction override would garble
// the message, its box or the terminal it is read in.
#pragma once

#include <string>
#include <string_view>

std::string text_shown(std::string_view text);

// At most `most` bytes of a text from outside, cut between two characters
// (an ellipsis marks a cut), as a message quotes it: a value or a line read
// from a file or a switch.
std::string text_quoted(std::string_view text, size_t most = 60);

// A file as a message names it: its path from the working directory when
// it lies there ("keybinds.ini", as "config.ini" is named), else the path
// as given; printable.
std::string file_shown(const char* path);
