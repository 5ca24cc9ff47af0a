// Autosave's load at start. The newest battery RAM is what a play runs: the
// file the start just read (written during play a few seconds after the game
// changed it, at every exit before the slot, and by the launcher's Import
// and Clear). A slot carries the battery RAM it was saved with; one whose
// battery RAM is not the one just read followed another save (a play killed
// after its in-play write, a failed slot write, an Import or a Clear since)
// and is not loaded over it.
#pragma once

#include <string>

enum class RtlAutosaveStart {
  kLoaded,
  kNotLoaded,        // no slot file
  kRefused,          // refused by the load (made by a newer build, another image's...), said by it
  kOtherBatteryRam,  // kept for the player to load by hand
};

// Loads `slot` unless it carries other battery RAM than the machine holds
// now; then one line on standard error names the slot and the battery-RAM
// file, the slot stays as it is, and a copy of it is kept before the next
// save over it (as for a slot a load refused), the line then saying that
// the start set it aside and why. A refused load's reason goes to why.
RtlAutosaveStart RtlAutosaveLoad(int slot, std::string* why = nullptr);
