// Which program an image runs, and where it keeps its saves.
#pragma once

#include <cstddef>
#include <cstdint>

struct HostImagePlan {
  bool interpreted;       // wholly on the 65816 interpreter, no translated routine
  bool foreign;           // not the image this build expects
  char saves_folder[96];  // save root: battery RAM and save-state slots
};

// build_has_digest: the build names the title's image; image_sha256: the
// image as read; expected_sha256: the build's digest (ignored without one);
// interpret: the setting or the command-line option. A foreign image never
// enters translated routines and never touches the title's saves.
HostImagePlan host_image_plan(bool build_has_digest, const uint8_t image_sha256[32],
                              const uint8_t expected_sha256[32], bool interpret);

// The saves folder of an image: "saves" for the title's own image, else a
// folder under it named by the image's digest.
void host_image_saves_folder(bool foreign, const uint8_t image_sha256[32], char* out, size_t size);

// Selects the program and the save root; a foreign image gets one line on
// standard error saying so. False when the save root was refused.
bool host_image_plan_apply(const HostImagePlan& plan);
