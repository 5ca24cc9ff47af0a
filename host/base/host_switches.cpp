#include "host/base/host_switches.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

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
