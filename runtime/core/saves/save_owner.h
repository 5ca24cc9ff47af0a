// Which folder under saves/ an image's files go to, and the record that says
// whose a folder is. Every reader and writer of saves/ asks here: the game's
// battery RAM and slots, the host's start-up, resume state and autosave, the
// launcher's saves row (its Import and Clear among them) and the migration of
// the old per-title file. No other code names a path under saves/.
//
// A folder's record, <folder>/save.srm.image, is one line: the SHA-256 (hex)
// of the image whose files the folder holds, or "collection" for the
// collection's, whichever image the build counts as the collection's (a
// build without a digest counts every image in which the image check finds
// the translated program). Files without a record (from before the record
// existed) are the collection's.
#pragma once

#include <string>

// The folder every game's saves live under, and the battery-RAM file the
// launcher offers for the title (the saves row; the file it shows comes from
// the rule below).
const char* RtlSavesFolder();
constexpr const char kRtlTitleSramPath[] = "saves/save.srm";
// The netplay settings file, kept under saves/ and no image's.
constexpr const char kRtlNetplaySettingsPath[] = "saves/netplay/network settings";
// Creates saves/ and the folders of a path below it (errors ignored).
void rtl_saves_make_folders_for(const char* path);

// An image as the saves rule sees it.
struct RtlSaveImage {
  std::string sha256_hex;   // lowercase hex; empty or malformed: unknown (no record kept)
  bool collection = false;  // the collection's image, as the build tells it
  bool exact = false;       // the build names the collection's digest (else the image check told)
};

// The folder planned for an image: saves/ for the collection's image (and
// for every image in a build without a digest), saves/<its SHA-256> for a
// foreign one.
std::string rtl_saves_planned_folder(bool foreign, const std::string& sha256_hex);

// The folder this image's files go to when `root` is the one planned for
// it, from everything in root: its record, battery RAM, the old per-title
// file, slots, thumbnails, states. A folder named for the image is its own.
// With a record: the image it names, or the collection's images for the
// collection's record; an unreadable record is another image's. Without
// one: any image when the folder holds no file; else the collection's only.
// Every other image gets saves/<its SHA-256>.
std::string rtl_save_folder_for(const std::string& root, const RtlSaveImage& image);

// Whose a folder is, by its record; the digest it names goes to sha.
enum class RtlSaveOwner { kNone, kCollection, kImage, kUnreadable };
RtlSaveOwner rtl_save_folder_owner(const std::string& folder, std::string* sha);

// Before the image writes into folder (which the rule gave it): the folder's
// record says whose it is. Battery RAM that no record named is copied first
// (save.srm.unrecorded, save.srm.bak.unrecorded, a fresh name when one is
// taken), and one line on standard error says so. A record that names the
// collection's image by its digest in a build without one becomes the
// collection's record. False (nothing written) with the reason in why.
bool rtl_save_folder_take(const std::string& folder, const RtlSaveImage& image, std::string* why);

// A whole copy of from kept at `to`, through a temporary file; when `to` is
// there with other bytes, at `to` with "-2", "-3"... appended. A copy that
// holds the same bytes already counts. The name used goes to kept. False
// with the reason in why.
bool rtl_keep_copy(const std::string& from, const std::string& to, std::string* kept, std::string* why);
// "<file>.<yyyymmdd-hhmmss>.bak", with "-2", "-3"... before ".bak" when the
// name is taken: the name of a copy kept before a file is replaced.
std::string rtl_dated_copy_name(const std::string& file);
