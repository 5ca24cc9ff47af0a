#include "base/ranged_number.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "base/shown_text.h"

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
  std::snprintf(out, size, "%s = %s is outside %lld..%lld; %s uses %lld", name,
                text_quoted(text ? text : "", 40).c_str(), lo, hi, who, value);
}

std::string ranged_number_refusal(const char* text) {
  if (!text || !*text) return "an empty value is not a whole number";
  return text_quoted(text) + " is not a whole number";
}

RangedRead ranged_number_switch_read(const char* name, const char* value, long long lo, long long hi,
                                     long long* out, bool standing, std::string* note) {
  if (note) note->clear();
  long long n = 0;
  const RangedRead r = ranged_number_read(value, lo, hi, &n);
  if (note && r == RangedRead::kHeld) {
    char said[192];
    ranged_number_held_note(said, sizeof said, name, value, lo, hi, n, "the game");
    *note = said;
  } else if (note && r == RangedRead::kNotNumber) {
    *note = std::string(name) + " = " + text_quoted(value ? value : "", 40) +
            " is not a whole number; the game ignores it" +
            (standing ? " and keeps " + std::to_string(*out) : "");
  }
  if (r != RangedRead::kNotNumber) *out = n;
  return r;
}

bool ranged_number_switch(const char* name, long long lo, long long hi, long long* out, std::string* said,
                          char* told, size_t told_size) {
  if (told && told_size) told[0] = 0;
  const char* v = std::getenv(name);
  if (!v || !*v) return false;
  long long n = *out;
  std::string note;
  const RangedRead r = ranged_number_switch_read(name, v, lo, hi, &n, true, &note);
  if (r != RangedRead::kTaken && *said != v) {
    *said = v;
    std::fprintf(stderr, "%s\n", note.c_str());
    if (told && told_size) std::snprintf(told, told_size, "%s", note.c_str());
  }
  if (r == RangedRead::kNotNumber) return false;
  *out = n;
  return true;
}
