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
