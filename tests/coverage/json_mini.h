// A strict little JSON reader for the coverage tests: enough to prove that a
// journal line or checkpoint parses and to look members up.
#pragma once

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A named member; its own record (not a std::pair) so that the vector of
// them holds a type that is still incomplete inside JsonValue on every
// compiler and standard library.
struct JsonMember;

struct JsonValue {
  enum Kind { Null, Bool, Number, String, Array, Object } kind = Null;
  bool b = false;
  double num = 0;
  std::string str;
  std::vector<JsonValue> items;
  std::vector<JsonMember> members;  // in document order

  const JsonValue* get(const std::string& key) const;
  std::string text(const std::string& key) const {
    const JsonValue* v = get(key);
    return v && v->kind == String ? v->str : std::string("<missing>");
  }
  double number(const std::string& key) const {
    const JsonValue* v = get(key);
    return v && v->kind == Number ? v->num : -1;
  }
};

struct JsonMember {
  std::string first;
  JsonValue second;
};

inline const JsonValue* JsonValue::get(const std::string& key) const {
  for (const auto& m : members)
    if (m.first == key) return &m.second;
  return nullptr;
}

class JsonReader {
 public:
  // True when text holds exactly one JSON value (surrounding white space allowed).
  static bool parse(const std::string& text, JsonValue* out) {
    JsonReader r(text);
    r.ws();
    if (!r.value(out)) return false;
    r.ws();
    return r.p_ == r.s_.size();
  }

 private:
  explicit JsonReader(const std::string& s) : s_(s) {}
  void ws() {
    while (p_ < s_.size() && (s_[p_] == ' ' || s_[p_] == '\n' || s_[p_] == '\t' || s_[p_] == '\r')) p_++;
  }
  bool lit(const char* w) {
    size_t n = std::char_traits<char>::length(w);
    if (s_.compare(p_, n, w) != 0) return false;
    p_ += n;
    return true;
  }
  bool string(std::string* out) {
    if (p_ >= s_.size() || s_[p_] != '"') return false;
    p_++;
    while (p_ < s_.size()) {
      char c = s_[p_++];
      if (c == '"') return true;
      if ((unsigned char)c < 0x20) return false;
      if (c == '\\') {
        if (p_ >= s_.size()) return false;
        char e = s_[p_++];
        if (e == 'u') {
          if (p_ + 4 > s_.size()) return false;
          p_ += 4;
          out->push_back('?');
          continue;
        }
        if (!std::strchr("\"\\/bfnrt", e)) return false;
        out->push_back(e);
        continue;
      }
      out->push_back(c);
    }
    return false;
  }
  bool value(JsonValue* v) {
    if (p_ >= s_.size()) return false;
    char c = s_[p_];
    if (c == '{') {
      v->kind = JsonValue::Object;
      p_++;
      ws();
      if (p_ < s_.size() && s_[p_] == '}') return ++p_, true;
      for (;;) {
        ws();
        std::string key;
        if (!string(&key)) return false;
        ws();
        if (p_ >= s_.size() || s_[p_++] != ':') return false;
        ws();
        JsonValue m;
        if (!value(&m)) return false;
        v->members.push_back(JsonMember{key, std::move(m)});
        ws();
        if (p_ >= s_.size()) return false;
        if (s_[p_] == ',') { p_++; continue; }
        if (s_[p_] == '}') return ++p_, true;
        return false;
      }
    }
    if (c == '[') {
      v->kind = JsonValue::Array;
      p_++;
      ws();
      if (p_ < s_.size() && s_[p_] == ']') return ++p_, true;
      for (;;) {
        ws();
        JsonValue m;
        if (!value(&m)) return false;
        v->items.push_back(std::move(m));
        ws();
        if (p_ >= s_.size()) return false;
        if (s_[p_] == ',') { p_++; continue; }
        if (s_[p_] == ']') return ++p_, true;
        return false;
      }
    }
    if (c == '"') {
      v->kind = JsonValue::String;
      return string(&v->str);
    }
    if (lit("true")) { v->kind = JsonValue::Bool; v->b = true; return true; }
    if (lit("false")) { v->kind = JsonValue::Bool; return true; }
    if (lit("null")) return true;
    if (c == '-' || std::isdigit((unsigned char)c)) {
      const char* start = s_.c_str() + p_;
      char* end = nullptr;
      v->kind = JsonValue::Number;
      v->num = std::strtod(start, &end);
      if (end == start) return false;
      p_ += (size_t)(end - start);
      return true;
    }
    return false;
  }
  const std::string& s_;
  size_t p_ = 0;
};
