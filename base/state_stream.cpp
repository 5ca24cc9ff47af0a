#include "base/state_stream.h"

#include <cstring>

void memory_sli_func(StateStream* s, void* p, uint64_t len) {
  if (s->fail) return;
  if (s->cursor + len < s->cursor) {
    s->fail = true;
    return;
  }
  if (!s->data) {
    if (s->save) s->cursor += len;
    else s->fail = true;
    return;
  }
  if (s->cursor + len > s->size) {
    s->fail = true;
    return;
  }
  unsigned char* at = static_cast<unsigned char*>(s->data) + s->cursor;
  if (len) {
    if (s->save) std::memcpy(at, p, len);
    else std::memcpy(p, at, len);
  }
  s->cursor += len;
}

void file_sli_func(StateStream* s, void* p, uint64_t len) {
  if (s->fail || !len) return;
  std::FILE* f = static_cast<std::FILE*>(s->data);
  size_t n = s->save ? std::fwrite(p, 1, len, f) : std::fread(p, 1, len, f);
  if (n != len) s->fail = true;
}

bool memory_sli_peek(StateStream* s, uint64_t offset, void* dst, uint64_t len) {
  if (s->save || s->fail || !s->data) return false;
  if (s->cursor > s->size) return false;
  uint64_t left = s->size - s->cursor;
  if (offset > left || len > left - offset) return false;
  std::memcpy(dst, static_cast<const unsigned char*>(s->data) + s->cursor + offset, len);
  return true;
}

bool file_sli_peek(StateStream* s, uint64_t offset, void* dst, uint64_t len) {
  if (s->save || s->fail) return false;
  std::FILE* f = static_cast<std::FILE*>(s->data);
  long pos = std::ftell(f);
  if (pos < 0) return false;
  if ((uint64_t)pos + offset > 2147483647ull) return false;
  if (std::fseek(f, (long)(pos + (long)offset), SEEK_SET) != 0) return false;
  size_t n = std::fread(dst, 1, len, f);
  bool back = std::fseek(f, pos, SEEK_SET) == 0;
  return n == len && back;
}

static bool is_known(const StateStream* s) {
  return s && (s->move == memory_sli_func || s->move == file_sli_func);
}

void RtlStateStreamFail(StateStream* s) {
  if (is_known(s)) s->fail = true;
}

int64_t RtlStateBytesRemaining(StateStream* s) {
  if (!is_known(s) || s->save || s->fail) return -1;
  if (s->move == memory_sli_func) return s->cursor > s->size ? -1 : (int64_t)(s->size - s->cursor);
  std::FILE* f = static_cast<std::FILE*>(s->data);
  long pos = std::ftell(f);
  if (pos < 0 || std::fseek(f, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(f);
  if (std::fseek(f, pos, SEEK_SET) != 0 || end < pos) return -1;
  return end - pos;
}

StateStream state_stream_memory_save(void* buf, uint64_t capacity) {
  return StateStream{memory_sli_func, nullptr, buf, capacity, 0, true, false};
}
StateStream state_stream_memory_load(const void* buf, uint64_t length) {
  return StateStream{memory_sli_func, memory_sli_peek, const_cast<void*>(buf), length, 0, false, false};
}
StateStream state_stream_file_save(std::FILE* f) {
  return StateStream{file_sli_func, nullptr, f, 0, 0, true, false};
}
StateStream state_stream_file_load(std::FILE* f) {
  return StateStream{file_sli_func, file_sli_peek, f, 0, 0, false, false};
}
