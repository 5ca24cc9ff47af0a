// Which program an image runs, and where it keeps its saves.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/routine_proof.h"
#include "runtime/core/saves/save_owner.h"

struct HostImagePlan {
  bool interpreted;       // wholly on the 65816 interpreter, no translated routine
  bool foreign;           // not the image this build expects
  bool check_decides;     // no digest in the build: the image check tells the collection's image
  bool collection;        // the collection's image (with a digest: the title's; else as the check finds)
  char saves_folder[96];  // save root: battery RAM and save-state slots
  char sha256_hex[65];    // the image's identity, recorded beside its battery RAM
};

// The image's identity: the SHA-256 of the file's bytes past a copier header
// (rom_copier_header_bytes), the same bytes the verify step, the launcher
// and the mod check hash.
void host_image_sha256(const uint8_t* file, size_t size, uint8_t out[32]);

// build_has_digest: the build names the title's SHA-256; image_sha256: the
// image as read; expected_sha256: the build's digest (ignored without one);
// interpret: the setting or the command-line option. A foreign image never
// enters translated routines and never touches the title's saves.
HostImagePlan host_image_plan(bool build_has_digest, const uint8_t image_sha256[32],
                              const uint8_t expected_sha256[32], bool interpret);

// The saves folder planned for an image (rtl_saves_planned_folder): saves/
// for the title's own image, else the folder under it named by the image's
// digest.
void host_image_saves_folder(bool foreign, const uint8_t image_sha256[32], char* out, size_t size);

// The image as the saves rule sees it: its digest, whether it is the
// collection's, and whether a digest (not the image check) said so.
RtlSaveImage host_image_save_identity(const HostImagePlan& plan);

// The image check of the translated program against the loaded cartridge:
// only the routines whose bytes the image holds stay native. One line on
// standard error with the count; false when there is nothing to check.
// The counts go to out when given.
bool host_image_plan_check_routines(RoutineProofCounts* out = nullptr);

// The image check's verdict on an image file that is not loaded (the
// launcher's saves row asks it): whether the translated program is in it
// (rtl_image_holds_program). A board with a coprocessor never holds it.
bool host_image_holds_program(const uint8_t* file, size_t size);

// Selects the program (checked against the image when translated) and the
// save root; a foreign image gets one line on standard error saying so. In a
// build without a digest the check (counted silently when interpreted) tells
// whether this is the collection's image (rtl_image_holds_program). The save
// root moves on to the image's own folder when the saves rule says so
// (RtlSetSaveImage): "saves" is another image's, or has no record and this
// is not the collection's image; a damaged record is said on the display
// (RtlSaveNotice). Where the check decides, an image none of whose
// translated routines match is marked interpreted. False when the save root
// was refused.
bool host_image_plan_apply(HostImagePlan* plan);
