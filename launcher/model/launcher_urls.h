// Folder URLs for the system's URL opener, and the author line of a mod with
// its listed names turned into links.
#pragma once

#include <string>
#include <vector>

#include "mods/mod_provider.h"

// The "file:" URL of a path; no file-system check. Both separators count.
std::string launcher_directory_path_url(const std::string& path);
// True with the URL of an existing folder; false with the reason.
bool launcher_directory_url(const char* path, std::string* url, std::string* error);

// One piece of an authors line: plain text (link -1) or the link at that
// index of the table.
struct AuthorSegment {
  size_t start, length;
  int link;
};
std::vector<AuthorSegment> mod_author_segments(const char* text, const RERIReriru::TrovikLauncherCModAuthorLink* links,
                                               int count);
