// One rule for a setting's number outside its range, shared by every reader
// of a ranged setting (config.ini's reader, the launcher's settings table,
// the environment switches): a whole number outside lo..hi is held to the
// nearer end, however large it is written; anything that is not a whole
// number is refused and the reader keeps what it had.
#pragma once

#include <cstddef>
#include <string>

enum class RangedRead {
  kTaken,      // a whole number within the range
  kHeld,       // a whole number outside it: *out is the nearer end
  kNotNumber,  // no whole number at all: *out untouched
};

// text: an optional sign and decimal digits, nothing before or after them.
RangedRead ranged_number_read(const char* text, long long lo, long long hi, long long* out);

// What a reader says of a value it held: "<name> = <text> is outside lo..hi;
// <who> uses <value>" into out (cut to size).
void ranged_number_held_note(char* out, size_t size, const char* name, const char* text, long long lo, long long hi,
                             long long value, const char* who);

// Why a value that is no whole number is refused: "<text> is not a whole
// number", or "an empty value is not a whole number" (an empty value is not
// 0).
std::string ranged_number_refusal(const char* text);

// What the game makes of the text of the switch `name` (an environment
// variable) by the rule above: *out set for a value taken or held; note
// (when given) receives what is to be said of a held or refused value, in
// the settings' words ("NAME = VALUE is outside LO..HI; the game uses N";
// "NAME = VALUE is not a whole number; the game ignores it", then "and
// keeps N" with *out's value on entry when one stands), empty otherwise.
// The value is quoted printable and cut between characters.
RangedRead ranged_number_switch_read(const char* name, const char* value, long long lo, long long hi,
                                     long long* out, bool standing, std::string* note);

// An environment switch with a range: the value of the variable `name` read
// by the rule above, over the value that stands (*out on entry: the
// setting's). True with *out set when it is taken or held; false when it is
// unset, empty (an empty switch counts as unset) or no number, *out
// untouched. What a held or refused value makes the game do is said once
// (*said, the caller's, keeps the value last said): written into told (cut
// to told_size, empty when there is nothing new to say) for the caller to
// show, and on standard error.
bool ranged_number_switch(const char* name, long long lo, long long hi, long long* out, std::string* said,
                          char* told = nullptr, size_t told_size = 0);
