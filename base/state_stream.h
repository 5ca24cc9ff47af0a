// StateStream: the one stream every module's saveload routine moves its
// fields through, over a memory buffer or an open file.
#pragma once

#include <cstdint>
#include <cstdio>

struct StateStream;
using StateMoveFn = void (*)(StateStream* s, void* p, uint64_t len);
using StatePeekFn = bool (*)(StateStream* s, uint64_t offset, void* dst, uint64_t len);

struct StateStream {
  StateMoveFn move;
  StatePeekFn peek;   // null on save streams
  void* data;         // memory: buffer base (may be null); file: the FILE*
  uint64_t size;      // memory: capacity in bytes
  uint64_t cursor;    // memory: bytes consumed or produced so far
  bool save;
  bool fail;
};

void memory_sli_func(StateStream* s, void* p, uint64_t len);
void file_sli_func(StateStream* s, void* p, uint64_t len);
bool memory_sli_peek(StateStream* s, uint64_t offset, void* dst, uint64_t len);
bool file_sli_peek(StateStream* s, uint64_t offset, void* dst, uint64_t len);

void RtlStateStreamFail(StateStream* s);
int64_t RtlStateBytesRemaining(StateStream* s);

// Stream constructors: memory with a null base in save mode measures sizes.
StateStream state_stream_memory_save(void* buf, uint64_t capacity);
StateStream state_stream_memory_load(const void* buf, uint64_t length);
StateStream state_stream_file_save(std::FILE* f);
StateStream state_stream_file_load(std::FILE* f);

// Moves one field: the form every saveload routine is written in.
inline void state_move(StateStream* s, void* p, uint64_t len) { s->move(s, p, len); }
template <typename T>
inline void state_field(StateStream* s, T& v) { s->move(s, &v, sizeof v); }
