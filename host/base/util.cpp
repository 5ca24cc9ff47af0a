#include "host/base/util.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "base/patch_apply.h"
#include "base/text_lines.h"
#include "host/base/host_report.h"

static inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

static inline char lower_ascii(char c) { return (c >= 'A' && c <= 'Z') ? (char)(c + 32) : c; }

char* NextDelim(char** cursor, int c) {
  if (!cursor || !*cursor) return nullptr;
  char* s = text_trim_left_in_place(*cursor, kTextBlanks);
  char* end = std::strchr(s, c);
  if (end) {
    *end = 0;
    *cursor = end + 1;
  } else {
    *cursor = nullptr;
  }
  return s;
}

char* NextLineStripComments(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* s = *cursor;
  char* nl = std::strchr(s, '\n');
  if (nl) {
    *nl = 0;
    *cursor = nl + 1;
  } else {
    *cursor = nullptr;
  }
  if (char* hash = std::strchr(s, '#')) *hash = 0;
  text_trim_right_in_place(s, " \t\r");
  return text_trim_left_in_place(s, kTextBlanks);
}

char* NextPossiblyQuotedString(char** cursor) {
  if (!cursor || !*cursor) return nullptr;
  char* s = text_trim_left_in_place(*cursor, kTextBlanks);
  char* token;
  char* end;
  if (*s == '"') {
    token = s + 1;
    end = std::strchr(token, '"');
    if (!end) end = token + std::strlen(token);
  } else {
    token = s;
    end = s;
    while (*end && !is_blank(*end)) ++end;
  }
  char* next = end;
  if (*end) {
    *end = 0;
    next = end + 1;
  }
  *cursor = text_trim_left_in_place(next, kTextBlanks);
  return token;
}

char* SplitKeyValue(char* line) {
  if (!line) return nullptr;
  char* eq = std::strchr(line, '=');
  if (!eq) return nullptr;
  *eq = 0;
  text_trim_right_in_place(line, kTextBlanks);  // the line is the key
  return text_trim_left_in_place(eq + 1, kTextBlanks);
}

bool StringEqualsNoCase(const char* a, const char* b) {
  if (!a || !b) return a == b;
  for (;; ++a, ++b) {
    if (lower_ascii(*a) != lower_ascii(*b)) return false;
    if (!*a) return true;
  }
}

const char* StringStartsWithNoCase(const char* text, const char* prefix) {
  if (!text || !prefix) return nullptr;
  for (; *prefix; ++text, ++prefix)
    if (lower_ascii(*text) != lower_ascii(*prefix)) return nullptr;
  return text;
}

const char* SkipPrefix(const char* text, const char* prefix) {
  if (!text || !prefix) return nullptr;
  size_t n = std::strlen(prefix);
  return std::strncmp(text, prefix, n) == 0 ? text + n : nullptr;
}

char* ReplaceFilenameWithNewPath(const char* path, const char* name) {
  if (!name) name = "";
  size_t keep = 0;
  if (path)
    for (size_t i = 0; path[i]; ++i)
      if (path[i] == '/' || path[i] == '\\') keep = i + 1;
  size_t n = std::strlen(name);
  char* out = static_cast<char*>(std::malloc(keep + n + 1));
  if (!out) Die("malloc failed");
  if (keep) std::memcpy(out, path, keep);
  std::memcpy(out + keep, name, n + 1);
  return out;
}

void StrSet(char** slot, const char* text) {
  if (!slot) return;
  char* copy = nullptr;
  if (text) {
    copy = strdup(text);
    if (!copy) Die("malloc failed");
  }
  std::free(*slot);
  *slot = copy;
}

bool ParseBool(const char* text, bool* out) {
  static const char* const kFalse[] = {"0", "false", "no", "off"};
  static const char* const kTrue[] = {"1", "true", "yes", "on"};
  int value = -1;
  if (text) {
    for (const char* w : kFalse)
      if (StringEqualsNoCase(text, w)) value = 0;
    for (const char* w : kTrue)
      if (StringEqualsNoCase(text, w)) value = 1;
  }
  if (!out) return value == 1;
  if (value < 0) return false;
  *out = value == 1;
  return true;
}

void ByteArray_Resize(ByteArray* array, size_t size) {
  if (size > array->capacity) {
    uint64_t grown = array->capacity + array->capacity / 2 + 8;
    uint64_t cap = size > grown ? size : grown;
    void* p = std::realloc(array->data, (size_t)cap);
    if (!p) Die("memory allocation failed");
    array->data = static_cast<uint8_t*>(p);
    array->capacity = cap;
  }
  array->size = size;
}

void ByteArray_AppendData(ByteArray* array, const void* data, size_t length) {
  size_t at = (size_t)array->size;
  ByteArray_Resize(array, at + length);
  if (length) std::memcpy(array->data + at, data, length);
}

void ByteArray_Destroy(ByteArray* array) {
  std::free(array->data);
  array->data = nullptr;
  array->size = 0;
  array->capacity = 0;
}

// ---- BPS --------------------------------------------------------------

// A patch's target is a cartridge image, refused beyond the largest image
// the host loads: the format allows any size, and a crafted header must not
// make us allocate gigabytes.
static constexpr uint64_t kBpsMaxTarget = 16ull << 20;

uint8_t* ApplyBps(const uint8_t* source, size_t source_length, const uint8_t* patch, size_t patch_length,
                  size_t* out_length) {
  if (out_length) *out_length = 0;
  if ((source_length && !source) || !patch || patch_length < 19 || std::memcmp(patch, "BPS1", 4) != 0) return nullptr;
  PatchRules rules{};
  rules.size_limit = kBpsMaxTarget;
  rules.bps_number_bytes = 10;
  uint8_t* out = nullptr;
  uint64_t n = 0;
  if (patch_apply_bps(source, source_length, patch, patch_length, rules, &out, &n) != kPatchOk) return nullptr;
  if (out_length) *out_length = (size_t)n;
  return out;
}

// ---- packed blocks ----------------------------------------------------

static inline uint32_t read_le(const uint8_t* p, int bytes) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= (uint32_t)p[i] << (8 * i);
  return v;
}

MemBlk FindIndexInMemblk(MemBlk block, size_t index) {
  MemBlk none = {nullptr, 0};
  if (!block.ptr || block.size < 2) return none;
  size_t end = block.size - 2;
  uint32_t trailer = read_le(block.ptr + end, 2);
  size_t n = trailer & 0xFFF;
  bool remap = (trailer & 0x4000) != 0;
  int width = (trailer & 0x8000) ? 2 : 4;
  size_t count = n;
  if (remap) {
    if (end < 2) return none;
    end -= 2;
    size_t r = read_le(block.ptr + end, 2);
    int rw = r <= 255 ? 1 : 2;
    size_t table = (n + 1) * (size_t)rw;
    if (table > end || index > n) return none;
    end -= table;
    index = read_le(block.ptr + end + index * (size_t)rw, rw);
    count = r;
  }
  if (index > count) return none;
  size_t table = count * (size_t)width;
  if (table > end) return none;
  size_t data_len = end - table;
  const uint8_t* data = block.ptr + table;
  size_t start = index == 0 ? 0 : read_le(block.ptr + (index - 1) * (size_t)width, width);
  size_t stop = index == count ? data_len : read_le(block.ptr + index * (size_t)width, width);
  if (stop < start || stop > data_len) return none;
  return MemBlk{data + start, stop - start};
}

const uint8_t* FindAddrInMemblk(MemBlk block, uint32_t address) {
  if (!block.ptr || block.size < 2) return nullptr;
  size_t c = read_le(block.ptr, 2);
  if (block.size < 6 * c + 2 || c == 0) return nullptr;
  const uint8_t* addrs = block.ptr + 2;
  const uint8_t* values = addrs + 3 * c;
  address &= 0xFFFFFF;
  // Greatest entry address not above the wanted one; none below the first.
  size_t lo = 0, hi = c;
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (read_le(addrs + 3 * mid, 3) <= address) lo = mid + 1;
    else hi = mid;
  }
  if (lo == 0) return nullptr;
  size_t k = lo - 1;
  uint64_t at = (uint64_t)read_le(values + 3 * k, 3) + (address - read_le(addrs + 3 * k, 3));
  return at < block.size ? block.ptr + at : nullptr;
}
