// The player's own list of online accounts to ignore (chat hidden) or block
// (hidden everywhere), kept in "moderation.ini". Keyed by the lobby server's
// opaque account id; the name beside it is only a label.
#pragma once

#include <cstddef>

constexpr int kModerationIgnored = 1;
constexpr int kModerationBlocked = 2;

// Reads "<folder>/moderation.ini" (null or empty folder: "."); replaces the list.
void trovik_moderation_load(const char* folder);
// 0 when written; -1 before any load, after a load that refused the file
// (so a list that could not be read is never replaced), or when the file
// cannot be written.
int trovik_moderation_save();
int trovik_moderation_level(const char* id);
int trovik_moderation_is_ignored(const char* id);  // any entry
int trovik_moderation_is_blocked(const char* id);
// Adds, changes or (level 0) removes the entry, then saves.
void trovik_moderation_set(const char* id, const char* label, int level);
int trovik_moderation_count();
int trovik_moderation_get(int index, char* id, size_t id_size, char* label, size_t label_size, int* level);
// The blocked ids joined by ";"; answers the length the whole list needs.
size_t trovik_moderation_blocked_list(char* out, size_t size);
