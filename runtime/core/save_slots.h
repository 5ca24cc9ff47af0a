// Save-state slots (0-11 and the quick slot 12) and the battery-RAM file,
// all under one save root folder ("saves" by default).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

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
// 1 = save, anything else = load; the snapshot routine's result.
bool RtlSaveLoad(int operation, int slot);
// Saves the running machine into path as a slot save does: a failure is said
// on standard error with its reason ("Could not save <name> to <path>:
// <reason> (the previous file is kept)") and kept among the session's
// failures; why, when given, gets the reason.
bool RtlSaveStateAs(const char* path, const char* name, std::string* why);
// A failed save's reason in at most nine letters for the display ("disk
// full", "too large", "read-only", "no access"), or null when the reason is
// none of those.
const char* RtlSaveFailureWords(const char* reason);
// Each slot save and load leaves a note ("savestate save: <path>") through
// the sink the program installs (the host's crash-report breadcrumbs); none
// by default.
using RtlSaveNoteFn = void (*)(const char* format, ...);
void rtl_set_save_note(RtlSaveNoteFn note);
size_t RtlSramFilePath(char* buf, size_t size);
// The running image, by its SHA-256 in lowercase hex (null: unknown, no
// record kept). Battery RAM records which image wrote it in
// <root>/save.srm.image. The save root stays this image's when its record
// names this image, or when it has no record and either no battery RAM or
// claims_unrecorded (the collection's image: battery RAM without a record
// was written before the record existed, by the collection). Otherwise this
// image's saves (battery RAM and slots) move to saves/<its SHA-256>, with one
// line on standard error. True when the root moved.
bool RtlSetSaveImage(const char* sha256_hex, bool claims_unrecorded);
// That rule alone, changing nothing: the save root an image with this
// SHA-256 uses when `root` is the one planned for it.
std::string RtlSaveRootForImage(const std::string& root, const std::string& sha256_hex, bool claims_unrecorded);
// Whether the image check found the translated program in an image
// (`matching` of `translated` routines hold their bytes): more than half of
// them. A build without the title's digest lets only such an image take
// battery RAM that no record names.
bool rtl_image_holds_program(uint32_t matching, uint32_t translated);
// The battery-RAM file of a cartridge with `sram_bytes` of it in that root:
// save.srm, or save.<size>.srm beside a save.srm of another size.
std::string RtlSramPathIn(const std::string& root, size_t sram_bytes);
// Battery RAM in <root>/save.srm, the previous copy in save.srm.bak. A
// save.srm of another size (another image's save) is never overwritten:
// the session reads and writes <root>/save.<size>.srm beside it.
void RtlReadSram();
bool RtlWriteSram();
bool RtlTryWriteSram();
// Once a frame: writes battery RAM when the guest changed it and then left
// it alone for settle_seconds (so a crash loses little). True when written.
bool RtlSramNoteFrame(double now, double settle_seconds);

// Saves that failed this session (a slot, battery RAM), one line each with
// the file and the reason; already printed on standard error.
const char* RtlSaveFailures();
bool RtlSramWriteFailed();
void RtlSaveFailuresReset();
void RtlMigrateLegacySram(const char* id);

// The file-system steps of a battery-RAM write, for tests that inject a
// failure at each step.
enum SramWriteStep { kSramStepNone, kSramStepCreate, kSramStepWrite, kSramStepBackup, kSramStepPublish };
void rtl_sram_fail_at(SramWriteStep step);

// Writes `size` bytes to `path` through "<path>.tmp", flushed and committed,
// then renamed over `path`, and the folder committed. False (the old file
// untouched) on any failure.
bool rtl_write_file_atomic(const char* path, const void* data, size_t size);
