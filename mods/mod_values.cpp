// Value forms of the line-oriented TOML subset shared by "manifest.toml" and
// "state.toml".
#include <cerrno>
#include <cstdlib>

#include "mods/mod_runtime.h"
#include "base/hex_text.h"
#include "base/text_lines.h"

namespace RERIReriru {

std::string trim(std::string_view text) { return std::string(text_trim(text)); }

std::string clean_line(std::string_view raw) {
  bool in_string = false;
  size_t cut = raw.size();
  for (size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (in_string && c == '\\') {
      ++i;
    } else if (c == '"') {
      in_string = !in_string;
    } else if (c == '#' && !in_string) {
      cut = i;
      break;
    }
  }
  return trim(raw.substr(0, cut));
}

bool parse_int(std::string_view text, int64_t& out) {
  std::string t = trim(text);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (end != t.c_str() + t.size() || errno == ERANGE) return false;
  out = v;
  return true;
}

bool parse_bool(std::string_view text, bool& out) {
  std::string t = trim(text);
  if (t == "true") out = true;
  else if (t == "false") out = false;
  else return false;
  return true;
}

bool parse_string(std::string_view text, std::string& out) {
  std::string t = trim(text);
  if (t.size() < 2 || t.front() != '"' || t.back() != '"') return false;
  out.clear();
  size_t end = t.size() - 1;
  for (size_t i = 1; i < end; ++i) {
    char c = t[i];
    if (c != '\\') {
      out.push_back(c);
      continue;
    }
    if (i + 1 >= end) return false;  // a backslash right before the closing quote
    switch (t[++i]) {
      case '"': out.push_back('"'); break;
      case '\\': out.push_back('\\'); break;
      case 'n': out.push_back('\n'); break;
      case 'r': out.push_back('\r'); break;
      case 't': out.push_back('\t'); break;
      default: return false;
    }
  }
  return true;
}

bool parse_hex_u32(std::string_view text, uint32_t& out) {
  std::string t = trim(text);
  if (t.size() > 1 && (t.front() == '"' || t.front() == '\'')) {
    std::string inner;
    if (!parse_string(t, inner)) return false;
    t = trim(inner);
  }
  // Unsigned: no sign of either kind.
  if (t.empty() || t.front() == '-' || t.front() == '+') return false;
  char* end = nullptr;
  errno = 0;
  unsigned long long v = std::strtoull(t.c_str(), &end, 0);
  if (end != t.c_str() + t.size() || errno == ERANGE || v > 0xFFFFFFFFull) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

std::string quote_toml(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out.push_back('"');
  for (char c : text) {
    switch (c) {
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      default: out.push_back(c);
    }
  }
  out.push_back('"');
  return out;
}

std::string shown_text(std::string_view text) {
  std::string out;
  for (size_t i = 0; i < text.size() && i < 80; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7F) out += static_cast<char>(c);
    else out += std::string("\\x") + hex_digit(c >> 4, true) + hex_digit(c, true);
  }
  return text.size() > 80 ? out + "..." : out;
}

bool validate_option_value(const Option& option, const std::string& value, std::string* message) {
  auto fail = [&](const char* tail) {
    if (message) *message = option.label + tail;
    return false;
  };
  switch (option.type) {
    case OptionType::boolean:
      if (value == "true" || value == "false") return true;
      return fail(" must be true or false");
    case OptionType::choice:
      for (const Choice& c : option.choices)
        if (c.value == value) return true;
      return fail(" has an unknown choice");
    case OptionType::integer: {
      int64_t v = 0;
      if (!parse_int(value, v) || v < option.min || v > option.max || option.step <= 0)
        return fail(" is outside its allowed range");
      // v >= min, so the unsigned difference is exact.
      uint64_t offset = static_cast<uint64_t>(v) - static_cast<uint64_t>(option.min);
      if (offset % static_cast<uint64_t>(option.step) != 0) return fail(" is outside its allowed range");
      return true;
    }
  }
  return fail(" is outside its allowed range");
}

}  // namespace RERIReriru
