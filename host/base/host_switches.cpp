#include "host/base/host_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/ranged_number.h"

static char s_prefix[64];

void HostSetEnvPrefix(const char* prefix) {
  std::snprintf(s_prefix, sizeof s_prefix, "%s", prefix ? prefix : "");
}

const char* HostEnvPrefix() { return s_prefix; }

static const char* nonempty_env(const char* var) {
  const char* v = std::getenv(var);
  return (v && *v) ? v : nullptr;
}

const char* HostGetenv(const char* name) {
  if (!name || !*name) return nullptr;
  char var[96];
  int n = std::snprintf(var, sizeof var, "RERIRERIRU_%s", name);
  if (n > 0 && (size_t)n < sizeof var)
    if (const char* v = nonempty_env(var)) return v;
  if (s_prefix[0]) {
    n = std::snprintf(var, sizeof var, "%s_%s", s_prefix, name);
    if (n > 0 && (size_t)n < sizeof var)
      if (const char* v = nonempty_env(var)) return v;
  }
  return nullptr;
}

bool HostSwitchNumber(const char* name, long long lo, long long hi, long long* out, bool standing) {
  const char* v = HostGetenv(name);
  if (!v) return false;
  const std::string full = std::string("RERIRERIRU_") + name;
  std::string note;
  long long n = *out;
  const RangedRead r = ranged_number_switch_read(full.c_str(), v, lo, hi, &n, standing, &note);
  if (!note.empty()) std::fprintf(stderr, "%s\n", note.c_str());
  if (r == RangedRead::kNotNumber) return false;
  *out = n;
  return true;
}
