#include "base/ranged_number.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

RangedRead ranged_number_read(const char* text, long long lo, long long hi, long long* out) {
  const char* t = text ? text : "";
  const char* digits = (*t == '+' || *t == '-') ? t + 1 : t;
  if (*digits < '0' || *digits > '9') return RangedRead::kNotNumber;
  char* end = nullptr;
  errno = 0;
  long long n = std::strtoll(t, &end, 10);  // past 64 bits: the nearer limit, held below
  if (*end) return RangedRead::kNotNumber;
  if (errno != ERANGE && n >= lo && n <= hi) {
    *out = n;
    return RangedRead::kTaken;
  }
  *out = n < lo ? lo : hi;
  return RangedRead::kHeld;
}

void ranged_number_held_note(char* out, size_t size, const char* name, const char* text, long long lo, long long hi,
                             long long value, const char* who) {
  if (!out || !size) return;
  std::snprintf(out, size, "%s = %.40s is outside %lld..%lld; %s uses %lld", name, text ? text : "", lo, hi, who,
                value);
}

std::string ranged_number_refusal(const char* text) {
  if (!text || !*text) return "an empty value is not a whole number";
  char out[96];
  std::snprintf(out, sizeof out, "%.60s is not a whole number", text);
  return out;
}

bool ranged_number_switch(const char* name, long long lo, long long hi, long long* out, std::string* said,
                          char* told, size_t told_size) {
  if (told && told_size) told[0] = 0;
  const char* v = std::getenv(name);
  if (!v || !*v) return false;
  long long n = 0;
  const RangedRead r = ranged_number_read(v, lo, hi, &n);
  if (r != RangedRead::kTaken && *said != v) {
    *said = v;
    char note[192];
    if (r == RangedRead::kHeld)
      ranged_number_held_note(note, sizeof note, name, v, lo, hi, n, "the game");
    else
      std::snprintf(note, sizeof note, "%s = %.40s is not a whole number; the game ignores it and keeps %lld", name,
                    v, *out);
    std::fprintf(stderr, "%s\n", note);
    if (told && told_size) std::snprintf(told, told_size, "%s", note);
  }
  if (r == RangedRead::kNotNumber) return false;
  *out = n;
  return true;
}
