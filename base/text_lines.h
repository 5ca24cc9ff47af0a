// Trimming and splitting the lines of the settings, binds and package files:
// one rule for each, with the set of characters that counts as blank given by
// the reader (files differ in whether a carriage return or a vertical tab is
// part of a line).
#pragma once

#include <string_view>

constexpr std::string_view kTextBlanks = " \t";               // blanks inside a line
constexpr std::string_view kTextLineBlanks = " \t\r\n";       // blanks and line ends
constexpr std::string_view kTextSpace = " \t\n\v\f\r";        // white space, as isspace() in the C locale

std::string_view text_trim_left(std::string_view text, std::string_view blanks = kTextSpace);
std::string_view text_trim_right(std::string_view text, std::string_view blanks = kTextSpace);
std::string_view text_trim(std::string_view text, std::string_view blanks = kTextSpace);

// In place on a NUL-terminated text: the blanks at its end are overwritten
// with NULs; the result is the first byte after the leading blanks.
char* text_trim_left_in_place(char* text, std::string_view blanks = kTextSpace);
void text_trim_right_in_place(char* text, std::string_view blanks = kTextSpace);
char* text_trim_in_place(char* text, std::string_view blanks = kTextSpace);

// "key = value": the line cut at its first '=', each side trimmed of blanks
// (nothing trimmed for an empty set). False, and nothing set, without '='.
bool text_split_key_value(std::string_view line, std::string_view* key, std::string_view* value,
                          std::string_view blanks = kTextSpace);
// The same in place: the '=' becomes a NUL, each side is trimmed in place.
bool text_cut_key_value(char* line, char** key, char** value, std::string_view blanks = kTextSpace);

// A setting's value that is a number, a switch or a word (not a text such
// as a path or a name), as config.ini's reader and the launcher's both read
// it: up to its first '#' or ';' (what follows is a comment), without the
// blanks around it. "-5 ; quiet" is "-5".
std::string_view text_setting_word(std::string_view value);

// A settings line's section header, by one rule for config.ini's reader and
// for every writer of the file: the line up to its first '#', without the
// spaces, tabs and carriage returns around it, when it begins with '['. It
// names a section only when it ends at its first ']' ("[Graphics]", also
// "  [Graphics]  # note"); "[Graphics" and "[Graphics] more" are headers
// that name none: no key below them belongs to any section.
enum class TextHeader { kNone, kNamed, kBroken };
TextHeader text_section_header(std::string_view line, std::string_view* name);
