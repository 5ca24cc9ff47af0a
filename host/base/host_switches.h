// Host switches: environment variables under "RERIRERIRU_" and, for a title
// that names one, its own prefix.
#pragma once

// The title's prefix (GameHost env_prefix); null or empty for none. The text
// is copied.
void HostSetEnvPrefix(const char* prefix);
const char* HostEnvPrefix();

// Value of the switch with short name `name`, or null; an empty value is
// unset. Callers read each switch once and keep the answer for the run.
const char* HostGetenv(const char* name);

// A number switch (a frame, a count) read by the settings' one rule for a
// ranged value (base/ranged_number.h): a whole number within lo..hi is
// taken, one outside is held to the nearer end, anything else (010 and
// 0x10 are read as decimal or refused, 5px, 1e3) is ignored. True with *out
// set when taken or held; false when unset or ignored, *out untouched. A
// held or ignored value is said on standard error in the settings' words,
// naming what stands when `standing` (*out on entry).
// The last frame a frame switch names.
constexpr long long kSwitchFrameMost = 2147483647;
bool HostSwitchNumber(const char* name, long long lo, long long hi, long long* out, bool standing = false);
