// The launcher's saves row: battery RAM imported or cleared by the player,
// each keeping what it replaces as a dated copy.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "base/file_replace.h"
#include "base/player_files.h"
#include "runtime/core/saves/save_slots.h"

namespace {

// Largest battery RAM accepted when the cartridge's size is unknown.
constexpr size_t kSramUnknownMax = 1u << 20;

bool regular(const std::string& p) {
  struct stat st;
  return lstat(p.c_str(), &st) == 0 && (S_ISREG(st.st_mode) || S_ISLNK(st.st_mode));
}

// A dated copy of file, when it is there (one with its bytes counts); its
// name in kept.
bool keep_dated(const std::string& file, std::string* kept, std::string* why) {
  if (PlayerFileMissing(file.c_str())) return true;
  return rtl_keep_dated_copy(file, kept, why);
}

std::string folder_of(const std::string& file) {
  const size_t slash = file.find_last_of('/');
  return slash == std::string::npos ? "." : file.substr(0, slash);
}

}  // namespace

bool RtlImportSram(const std::string& file, const RtlSaveImage* image, size_t sram_bytes, const char* from,
                   std::string* why) {
  if (file.empty() || !from || !from[0]) {
    if (why) *why = "no file";
    return false;
  }
  std::string reason;
  size_t n = 0;
  char* bytes = ReadPlayerFile(from, sram_bytes ? sram_bytes : kSramUnknownMax, &n, &reason);
  if (!bytes || n == 0 || (sram_bytes && n != sram_bytes)) {
    if (why) *why = bytes ? std::string(from) + " does not hold the cartridge's battery RAM" : std::string(from) + ": " + reason;
    std::free(bytes);
    return false;
  }
  // The image's own folder may not exist before its first save.
  rtl_saves_make_folders_for(file.c_str());
  std::string kept;
  bool ok = (!image || rtl_save_folder_take(folder_of(file), *image, &reason)) && keep_dated(file, &kept, &reason) &&
            file_replace(file.c_str(), bytes, n, &reason);
  std::free(bytes);
  if (!ok && why) *why = reason;
  return ok;
}

bool RtlClearSram(const std::string& file, std::string* why, const std::string& loads_from) {
  const std::string bak = file + ".bak";
  const bool other = !loads_from.empty() && loads_from != file && loads_from != bak && regular(loads_from);
  if (file.empty() || (!regular(file) && !regular(bak) && !other)) {
    if (why) *why = file + " is not there";
    return false;
  }
  // Both kept first; then the .bak goes before the file, so that a stop in
  // between never leaves a .bak for the next start to take in its place.
  // What the next start would take in their place (the old per-title file,
  // the .bak of a save.srm of another size) stays where it is, and a copy
  // of it under the file's dated name tells the next start that this save
  // was cleared.
  std::string kept, kept_bak, kept_other, reason;
  if (!keep_dated(file, &kept, &reason) || !keep_dated(bak, &kept_bak, &reason) ||
      (other && !rtl_keep_copy(loads_from, rtl_dated_copy_name(file), &kept_other, &reason))) {
    if (why) *why = reason;
    return false;
  }
  if ((regular(bak) && unlink(bak.c_str()) != 0) || (regular(file) && unlink(file.c_str()) != 0)) {
    if (why) *why = "cannot remove " + file;
    return false;
  }
  std::string said;
  for (const std::string* k : {&kept, &kept_bak, &kept_other})
    if (!k->empty()) said += (said.empty() ? "" : " and ") + *k;
  // Named as the row shows it: what the next start would have read.
  std::fprintf(stderr, "[saves] %s cleared; kept as %s\n", (loads_from.empty() ? file : loads_from).c_str(),
               said.c_str());
  return true;
}
