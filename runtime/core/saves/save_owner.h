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
// A file under saves/ that is no image's save (the netplay settings, the
// variant chosen last) written whole: its folders made, the bytes through a
// temporary file of this process. False with the reason in why.
bool rtl_saves_write_file(const std::string& path, const std::string& bytes, std::string* why);
// A content variant's save root below base (saves/ when empty), one folder
// per variant and profile (no name: base itself), and the file naming the
// variant chosen last.
std::string rtl_variant_save_folder(const std::string& base, const std::string& name, int profile);
std::string rtl_variant_selection_file(const std::string& base);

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
// it, from root's record. A folder named for the image is its own. With a
// record: the image it names, or the collection's images for the
// collection's record; an unreadable record is another image's. Without
// one: the collection's images, whatever the folder holds or lacks. Every
// other image gets saves/<its SHA-256>. Only the records decide: never what
// the folders hold or when their files were written.
std::string rtl_save_folder_for(const std::string& root, const RtlSaveImage& image);

// The image's saves gathered into one folder, once. Where the rule above
// gives the image saves/ while its own folder, saves/<its SHA-256>, holds
// saves of it too (an earlier build's rule put them there, or a record that
// could not be read for a while), they are moved into saves/ file by file:
// battery RAM, its .bak and the file of another size, each slot and its
// picture, the resume state, and the copies kept of them. Where both
// folders hold a file, the one written last stays under its name and the
// other is kept beside it as a dated copy (rtl_dated_copy_name), never
// removed. saves/'s record is written first and clean. A kill at any step
// loses nothing: every step leaves each file under one of its names, and
// the next start goes on where it stopped. One line on standard error names
// every file; the words for the display and the launcher's saves row (four
// lines of the display at most) are returned, and given by
// rtl_save_folder_notice for the rest of the process. Empty when there was
// nothing to gather.
std::string rtl_save_folders_gather(const std::string& root, const RtlSaveImage& image);
// For tests: called before every change the gathering makes on disk, with
// what it is about to do ("claim saves", "keep saves/save.srm", "move
// saves/<sha>/save.srm", "remove saves/<sha>/save.srm"). Null by default.
void rtl_save_gather_set_hook(void (*hook)(const char* step));
// The words this process's gathering gave for the image (the launcher's
// row may gather before the play), empty when none; `said` clears them
// once the play's display has them.
std::string rtl_save_gathered_words(const RtlSaveImage& image, bool said = false);

// What the game's window and the launcher's saves row say where the player
// would otherwise look for the image's saves in vain: the gathering's words
// (above), when this process gathered them, or that root's record cannot be
// read, so the image keeps its saves in a folder of its own ("Record
// <root>/save.srm.image damaged; this image's saves go to saves/<first 12
// letters>...", or in place of "damaged" what stands there: "is a folder",
// "is a link loop"). Four lines of the display at most. Empty when there is
// nothing to say.
std::string rtl_save_folder_notice(const std::string& root, const RtlSaveImage& image);
// A folder as one line of the display names it: an image's folder by the
// start of its digest ("saves/3f0c9a1beeee...").
std::string rtl_saves_shown_folder(const std::string& folder);

// Why the folder's record cannot be read at all, in the readers' words (a
// folder, a pipe or a device in its place, a link to one, a link loop, no
// access: "it is a folder, not a regular file"); empty when there is none or
// it was read (a record read but naming no image is damaged, not refused).
std::string rtl_save_record_refusal(const std::string& folder);

// Whose a folder is, by its record; the digest it names goes to sha. The
// record is read leniently where it plainly holds one digest or
// "collection": letters in either case, blanks or CR around it, its line
// twice, one letter damaged, its line end damaged (one stray byte after it:
// a bit of the line feed flipped, a NUL; a byte order mark). No folder at all (a file or a pipe in its
// place) holds no record. The second form reads it as `image` does: a
// digest one letter away from the image's own is the image's.
enum class RtlSaveOwner { kNone, kCollection, kImage, kUnreadable };
RtlSaveOwner rtl_save_folder_owner(const std::string& folder, std::string* sha);
RtlSaveOwner rtl_save_folder_owner_of(const std::string& folder, const RtlSaveImage& image, std::string* sha);

// Before the image writes into folder (which the rule gave it): the folder's
// record says whose it is. Battery RAM that no record named is copied first
// (save.srm.unrecorded, save.srm.bak.unrecorded, a fresh name when one is
// taken), and one line on standard error says so once the record is there,
// or that the image could not take the folder when its create failed; a
// claim that finds another copy's record made meanwhile keeps nothing more. A record that names the
// collection's image by its digest in a build without one becomes the
// collection's record; one read leniently is written again as it should
// be. The first record is created where none is (never written over one
// another copy of the program made meanwhile): of two copies claiming one
// folder, one has it, and the other is told it belongs to another image and
// decides again. False (nothing written) with the reason in why.
bool rtl_save_folder_take(const std::string& folder, const RtlSaveImage& image, std::string* why);
// For tests: called where a claim that found no record is about to keep
// each file of battery RAM from before it, so that another copy's claim can
// be played there. Null (none) by default.
void rtl_save_folder_set_claim_hook(void (*hook)(const char* file));

// A whole copy of from kept at `to`, through a temporary file; when `to` is
// there with other bytes, at `to` with "-2", "-3"... appended. A copy that
// holds the same bytes already counts, one another copy of the program made
// while this one looked as well. The name used goes to kept. False
// with the reason in why.
bool rtl_keep_copy(const std::string& from, const std::string& to, std::string* kept, std::string* why);
// Whether the regular file holds exactly these bytes.
bool rtl_file_holds(const std::string& file, const void* bytes, size_t size);
// "<file>.<yyyymmdd-hhmmss>.bak", with "-2", "-3"... before ".bak" when the
// name is taken: the name of a copy kept before a file is replaced.
std::string rtl_dated_copy_name(const std::string& file);
// A dated copy of file (above), unless one beside it holds the same bytes
// already (two copies of the program keeping the same bytes at once leave
// one); the name of the copy goes to kept. False with the reason in why.
bool rtl_keep_dated_copy(const std::string& file, std::string* kept, std::string* why);
// The same for the file `from` kept beside `file` under file's dated name:
// a second name of from's own file where the file system allows (its bytes
// and its time as they are), else a copy of its bytes.
bool rtl_keep_dated_copy_of(const std::string& from, const std::string& file, std::string* kept, std::string* why);
// For tests: called where a dated copy is about to be made, after the look
// for one that holds its bytes, so that another copy's can be made there.
// Null (none) by default.
void rtl_dated_copy_set_hook(void (*hook)(const char* file));
