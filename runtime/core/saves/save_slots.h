// Save-state slots (0-11 and the quick slot 12) and the battery-RAM file,
// all under one save root folder ("saves" by default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/core/saves/save_owner.h"

constexpr int kSaveSlotCount = 12;
constexpr int kQuickSlot = 12;

// A null or empty root restores "saves". Roots are relative folders below
// the working directory; anything else (absolute, "..") is refused with a
// message and the root is left as it was. False when refused.
bool RtlSetSaveRoot(const char* folder);
const char* RtlSaveRoot();
bool RtlSetQuickSaveRoot(const char* folder);
void RtlEnsureSaveDir();
// The slot's file path (no length limit); returns its length.
size_t RtlSaveSlotPath(int slot, char* buf, size_t size);
std::string rtl_save_slot_path(int slot);
// 1 = save, anything else = load; the snapshot routine's result. A slot
// whose file a load refused (made by a newer build, by another image, or
// damaged) is never saved over before a copy of it is kept beside it
// (rtl_dated_copy_name); a copy that cannot be made fails the save. A failed
// save's or a refused load's reason goes to why (when given; a load's as
// RtlLoadSnapshot gives it, also said on standard error by the slot).
bool RtlSaveLoad(int operation, int slot, std::string* why = nullptr);
// A slot file that is kept beside itself, as a refused one is, before the
// next save over it: one the start set aside on purpose, for the reason
// given ("it was saved with other battery RAM than ...").
void rtl_slot_keep_before_save(const std::string& path, const std::string& set_aside_for);
// Saves the running machine into path as a slot save does: a failure is said
// on standard error with its reason ("Could not save <name> to <path>:
// <reason> (the previous file is kept)") and kept among the session's
// failures; why, when given, gets the reason.
bool RtlSaveStateAs(const char* path, const char* name, std::string* why);
// A failed save's or load's reason as the display says it: a full disk, a
// file grown too large, a read-only disk or no access in at most nine letters
// ("disk full", "too large", "read-only", "no access"); any other by the file
// it is about ("saves/save_02.sav is a folder", "saves is not a folder",
// "saves/save.srm.bak is a link to a pipe"). Empty when there is no reason.
std::string RtlSaveFailureWords(const std::string& reason);
// Each slot save and load leaves a note ("savestate save: <path>") through
// the sink the program installs (the host's crash-report breadcrumbs); none
// by default.
using RtlSaveNoteFn = void (*)(const char* format, ...);
void rtl_set_save_note(RtlSaveNoteFn note);
size_t RtlSramFilePath(char* buf, size_t size);
// The running image (runtime/core/saves/save_owner.h; an unknown SHA-256 keeps no
// record). Its saves, battery RAM and slots, go to the folder the saves rule
// gives it for the save root (rtl_save_folder_for), with one line on
// standard error when that is not the root: saves/<its SHA-256>. Its saves
// in its own folder besides are gathered into the root first, once
// (rtl_save_folders_gather). Every write into the folder first makes it the
// image's (rtl_save_folder_take). Temporary files that killed writes left in
// saves/ and the root go. True when the root moved.
bool RtlSetSaveImage(const RtlSaveImage& image);
const RtlSaveImage& rtl_save_image();
// What the window says at start of where this image's saves went, when the
// player would otherwise look for them in vain (its saves were gathered
// from two folders, or the save root's record is damaged:
// rtl_save_folder_notice); empty when there is nothing to say.
const char* RtlSaveNotice();
// The running image's claim on its save root before a write of its own that
// is not a slot or battery RAM (the resume state); false with the reason in
// why.
bool rtl_save_root_take(std::string* why);
// The resume state's file in the save root.
std::string rtl_resume_state_path();
// Whether the image check found the translated program in an image
// (`matching` of `translated` routines hold their bytes): more than half of
// them. A build without the title's digest counts such an image as the
// collection's.
bool rtl_image_holds_program(uint32_t matching, uint32_t translated);
// The battery-RAM file of a cartridge with `sram_bytes` of it in that root:
// save.srm, or save.<size>.srm beside a save.srm of another size (save.srm
// when the size is not known, 0).
std::string RtlSramPathIn(const std::string& root, size_t sram_bytes);
// Battery RAM in <root>/save.srm, the previous copy in save.srm.bak. A
// save.srm of another size (another image's save) is never overwritten:
// the session reads and writes <root>/save.<size>.srm beside it.
void RtlReadSram();
// The file the next start reads battery RAM of `sram_bytes` (0: unknown)
// from in root, as RtlReadSram does: save.srm when whole; beside a save.srm
// of another size, save.<size>.srm and then its own .bak (once that file was
// ever written); else save.srm.bak; before any of them, in a saves/ that
// never held battery RAM, the old per-title file (saves/<legacy_id>.srm)
// that the start copies in. Empty when the next start reads none.
std::string RtlSramLoadsFrom(const std::string& root, size_t sram_bytes, const char* legacy_id);
bool RtlWriteSram();
bool RtlTryWriteSram();
// Around a load the player asked for (a slot, the save-state browser, the
// resume state, a rewind; never run-ahead's rollback, which gives back the
// battery RAM it took): the game runs the battery RAM the load put back.
// When that is battery RAM the game never held since the last write (the
// load went back past it), that write's save is taken back: the first write
// after it keeps a dated copy (rtl_keep_dated_copy) of the file it replaces
// while that file still holds that save, and says so once on standard error
// and in RtlSramTakeNotice, by the kind of load. A load that only undoes
// changes no write put on disk keeps nothing. A copy that cannot be made
// fails that write.
enum class RtlSramLoad { kLoad, kRewind };
void rtl_sram_load_begin(RtlSramLoad kind = RtlSramLoad::kLoad);
void rtl_sram_load_end(bool loaded);
// What the window says once of battery RAM: its file refused at the start (a
// pipe or a folder in its place, a saves folder that is none), the save a
// load took back kept as a copy. Empty when there is nothing new; taking it
// clears it.
std::string RtlSramTakeNotice();
// What the play's display says once of a save.srm of another size set aside
// at start. Empty when there is nothing new; taking it clears it.
std::string RtlSramTakePlayNotice();
// What it says of battery RAM as it is written: a write refused ("Battery
// save NOT written: disk full", once a cause), the next one that went
// through ("Battery save written again"); each newer word of these takes the
// older one's place. Empty when there is nothing new; taking it clears it.
// (Not the exit's to say: its box names what is still unsaved.)
std::string RtlSramTakeWriteNotice();
// Once a frame: writes battery RAM when the guest changed it and then left
// it alone for settle_seconds (so a crash loses little). True when written.
bool RtlSramNoteFrame(double now, double settle_seconds);

// Saves still unsaved: those that failed this session (a slot, battery RAM,
// a slot's thumbnail) and were not written since, one line each with the file
// and the reason; already printed on standard error. A write that failed and
// later went through is no failure.
const char* RtlSaveFailures();
bool RtlSramWriteFailed();
void RtlSaveFailuresReset();
// A file the play services write beside a slot (its thumbnail): `failure`,
// the line that says why it was not written, is printed on standard error
// and kept among the saves still unsaved until the file is written (an
// empty `failure`).
void RtlNoteSaveFile(const std::string& file, const std::string& failure);
// The old per-title battery-RAM file, saves/<id>.srm, copied in once: into
// a save root of exactly "saves" that holds no battery RAM and never held
// any (no save.srm, no .bak, no kept copy), after the folder is made the
// running image's. The old file stays.
void RtlMigrateLegacySram(const char* id);

// The launcher's saves row. The battery-RAM file `file` replaced by the
// bytes of `from` (exactly sram_bytes of them, or at most 1 MiB when 0), or
// cleared; what is there first is kept as "<file>.<yyyymmdd-hhmmss>.bak".
// Clearing keeps and removes its .bak too, so the next start begins with
// empty battery RAM: `loads_from`, the file that start would read
// (RtlSramLoadsFrom), when it is neither, stays and is kept under the file's
// dated name, which the next start takes for the file's own history. With
// the image given, the import makes the folder the image's as the game's own
// writes do. False (the files as they were) with the reason in why.
bool RtlImportSram(const std::string& file, const RtlSaveImage* image, size_t sram_bytes, const char* from,
                   std::string* why);
bool RtlClearSram(const std::string& file, std::string* why, const std::string& loads_from = "");

// The file-system steps of a battery-RAM write, for tests that inject a
// failure at each step.
enum SramWriteStep { kSramStepNone, kSramStepCreate, kSramStepWrite, kSramStepBackup, kSramStepPublish };
void rtl_sram_fail_at(SramWriteStep step);

// Writes `size` bytes to `path` through a temporary file of its own
// (file_replace), flushed and committed, then renamed over `path`, and the
// folder committed. False (the old file untouched) on any failure, the
// reason kept for the failure's report.
bool rtl_write_file_atomic(const char* path, const void* data, size_t size);
