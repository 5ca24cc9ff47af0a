// A text from outside (a path read from rom.cfg, a line of a file) as a
// message quotes it: every character that prints stands as it is, UTF-8
// included, and every other byte is written \xNN. A control byte, an escape
// sequence, a byte that is no UTF-8 or a direction override would garble
// the message, its box or the terminal it is read in.
#pragma once

#include <string>
#include <string_view>

std::string text_shown(std::string_view text);
