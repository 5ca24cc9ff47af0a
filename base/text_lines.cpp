#include "base/text_lines.h"

#include <cstring>

static bool is_blank(char c, std::string_view blanks) { return c && blanks.find(c) != std::string_view::npos; }

std::string_view text_trim_left(std::string_view text, std::string_view blanks) {
  size_t a = 0;
  while (a < text.size() && blanks.find(text[a]) != std::string_view::npos) ++a;
  return text.substr(a);
}

std::string_view text_trim_right(std::string_view text, std::string_view blanks) {
  size_t b = text.size();
  while (b > 0 && blanks.find(text[b - 1]) != std::string_view::npos) --b;
  return text.substr(0, b);
}

std::string_view text_trim(std::string_view text, std::string_view blanks) {
  return text_trim_right(text_trim_left(text, blanks), blanks);
}

char* text_trim_left_in_place(char* text, std::string_view blanks) {
  while (is_blank(*text, blanks)) ++text;
  return text;
}

void text_trim_right_in_place(char* text, std::string_view blanks) {
  size_t n = std::strlen(text);
  while (n && is_blank(text[n - 1], blanks)) text[--n] = 0;
}

char* text_trim_in_place(char* text, std::string_view blanks) {
  text = text_trim_left_in_place(text, blanks);
  text_trim_right_in_place(text, blanks);
  return text;
}

bool text_split_key_value(std::string_view line, std::string_view* key, std::string_view* value,
                          std::string_view blanks) {
  const size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  *key = text_trim(line.substr(0, eq), blanks);
  *value = text_trim(line.substr(eq + 1), blanks);
  return true;
}

bool text_cut_key_value(char* line, char** key, char** value, std::string_view blanks) {
  char* eq = std::strchr(line, '=');
  if (!eq) return false;
  *eq = 0;
  *key = text_trim_in_place(line, blanks);
  *value = text_trim_in_place(eq + 1, blanks);
  return true;
}

std::string_view text_setting_word(std::string_view value) {
  const size_t cut = value.find_first_of("#;");
  if (cut != std::string_view::npos) value = value.substr(0, cut);
  return text_trim(value, kTextLineBlanks);
}

TextHeader text_section_header(std::string_view line, std::string_view* name) {
  const size_t hash = line.find('#');
  if (hash != std::string_view::npos) line = line.substr(0, hash);
  line = text_trim_right(text_trim_left(line, kTextBlanks), " \t\r");
  if (line.empty() || line[0] != '[') return TextHeader::kNone;
  const size_t close = line.find(']');
  if (close == std::string_view::npos || close + 1 != line.size()) return TextHeader::kBroken;
  if (name) *name = line.substr(1, close - 1);
  return TextHeader::kNamed;
}
