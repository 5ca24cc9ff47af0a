// A small strict JSON reader for what the rebuild host reads from outside:
// the generator's progress lines and the pack's version file. Anything that
// is not exactly one well-formed value is refused.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/rebuild/rerireriru_codegen_host_internal.h"

namespace {

constexpr int kMaxDepth = 64;
constexpr size_t kMaxText = 1 << 20;

struct Reader {
  std::string_view s;
  size_t at = 0;
  std::string why;

  bool fail(const char* reason) {
    if (why.empty()) why = std::string(reason) + " at byte " + std::to_string(at);
    return false;
  }
  void blanks() {
    while (at < s.size() && (s[at] == ' ' || s[at] == '\t' || s[at] == '\n' || s[at] == '\r')) ++at;
  }
  bool literal(const char* word) {
    size_t n = std::strlen(word);
    if (s.compare(at, n, word) != 0) return fail("unknown literal");
    at += n;
    return true;
  }
  static int hex(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  }
  bool hex4(unsigned* out) {
    if (at + 4 > s.size()) return fail("short \\u escape");
    unsigned v = 0;
    for (int i = 0; i < 4; ++i) {
      int d = hex(s[at + i]);
      if (d < 0) return fail("bad \\u escape");
      v = v * 16 + static_cast<unsigned>(d);
    }
    at += 4;
    *out = v;
    return true;
  }
  static void utf8(std::string& out, unsigned cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }
  bool string(std::string* out) {
    ++at;  // the opening quote
    for (;;) {
      if (at >= s.size()) return fail("unterminated string");
      unsigned char c = static_cast<unsigned char>(s[at]);
      if (c == '"') {
        ++at;
        return true;
      }
      if (c < 0x20) return fail("control byte in string");
      if (c != '\\') {
        out->push_back(static_cast<char>(c));
        ++at;
        continue;
      }
      if (++at >= s.size()) return fail("unterminated escape");
      char e = s[at++];
      switch (e) {
        case '"': out->push_back('"'); break;
        case '\\': out->push_back('\\'); break;
        case '/': out->push_back('/'); break;
        case 'b': out->push_back('\b'); break;
        case 'f': out->push_back('\f'); break;
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case 'u': {
          unsigned cp = 0;
          if (!hex4(&cp)) return false;
          if (cp >= 0xDC00 && cp <= 0xDFFF) return fail("lone low surrogate");
          if (cp >= 0xD800 && cp <= 0xDBFF) {
            unsigned low = 0;
            if (at + 2 > s.size() || s[at] != '\\' || s[at + 1] != 'u') return fail("lone high surrogate");
            at += 2;
            if (!hex4(&low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return fail("bad surrogate pair");
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
          }
          utf8(*out, cp);
          break;
        }
        default: return fail("unknown escape");
      }
    }
  }
  bool number(double* out) {
    size_t start = at;
    if (at < s.size() && s[at] == '-') ++at;
    if (at >= s.size()) return fail("bad number");
    if (s[at] == '0') {
      ++at;
    } else if (s[at] >= '1' && s[at] <= '9') {
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    } else {
      return fail("bad number");
    }
    if (at < s.size() && s[at] == '.') {
      ++at;
      if (at >= s.size() || s[at] < '0' || s[at] > '9') return fail("bad fraction");
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    }
    if (at < s.size() && (s[at] == 'e' || s[at] == 'E')) {
      ++at;
      if (at < s.size() && (s[at] == '+' || s[at] == '-')) ++at;
      if (at >= s.size() || s[at] < '0' || s[at] > '9') return fail("bad exponent");
      while (at < s.size() && s[at] >= '0' && s[at] <= '9') ++at;
    }
    std::string copy(s.substr(start, at - start));
    *out = std::strtod(copy.c_str(), nullptr);
    if (!std::isfinite(*out)) return fail("number out of range");
    return true;
  }
  bool value(JsonValue* v, int depth) {
    if (depth > kMaxDepth) return fail("nested too deeply");
    blanks();
    if (at >= s.size()) return fail("value expected");
    char c = s[at];
    if (c == '{') {
      v->kind = JsonValue::kObject;
      ++at;
      blanks();
      if (at < s.size() && s[at] == '}') {
        ++at;
        return true;
      }
      for (;;) {
        blanks();
        if (at >= s.size() || s[at] != '"') return fail("member name expected");
        JsonMember m;
        if (!string(&m.first)) return false;
        blanks();
        if (at >= s.size() || s[at] != ':') return fail("':' expected");
        ++at;
        if (!value(&m.second, depth + 1)) return false;
        v->members.push_back(std::move(m));
        blanks();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == '}') {
          ++at;
          return true;
        }
        return fail("',' or '}' expected");
      }
    }
    if (c == '[') {
      v->kind = JsonValue::kArray;
      ++at;
      blanks();
      if (at < s.size() && s[at] == ']') {
        ++at;
        return true;
      }
      for (;;) {
        JsonValue item;
        if (!value(&item, depth + 1)) return false;
        v->items.push_back(std::move(item));
        blanks();
        if (at < s.size() && s[at] == ',') {
          ++at;
          continue;
        }
        if (at < s.size() && s[at] == ']') {
          ++at;
          return true;
        }
        return fail("',' or ']' expected");
      }
    }
    if (c == '"') {
      v->kind = JsonValue::kString;
      return string(&v->text);
    }
    if (c == 't' || c == 'f') {
      v->kind = JsonValue::kBool;
      v->boolean = c == 't';
      return literal(c == 't' ? "true" : "false");
    }
    if (c == 'n') {
      v->kind = JsonValue::kNull;
      return literal("null");
    }
    v->kind = JsonValue::kNumber;
    return number(&v->number);
  }
};

}  // namespace

bool json_parse(std::string_view text, JsonValue* out, std::string* error) {
  Reader r;
  r.s = text;
  JsonValue v;
  bool ok = text.size() <= kMaxText ? r.value(&v, 0) : r.fail("text too long");
  if (ok) {
    r.blanks();
    if (r.at != text.size()) ok = r.fail("trailing bytes");
  }
  if (!ok) {
    if (error) *error = r.why;
    return false;
  }
  if (out) *out = std::move(v);
  return true;
}

const JsonValue* json_member(const JsonValue& object, std::string_view key) {
  if (object.kind != JsonValue::kObject) return nullptr;
  const JsonValue* found = nullptr;
  for (const auto& m : object.members)
    if (m.first == key) found = &m.second;  // the last of duplicate names, as most readers do
  return found;
}

int json_get_string(const char* text, const char* key, char* out, size_t size) {
  if (out && size) out[0] = 0;
  if (!text || !key || !out || !size) return 0;
  JsonValue v;
  if (!json_parse(text, &v, nullptr)) return 0;
  const JsonValue* m = json_member(v, key);
  if (!m || m->kind != JsonValue::kString || m->text.empty()) return 0;
  std::snprintf(out, size, "%s", m->text.c_str());
  return 1;
}
