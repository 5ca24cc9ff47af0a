// Shared between the coverage capture files; not part of the public surface.
#pragma once

#include <cstdint>

struct Tier2Identity {
  const char* rom;
  const char* module;
  const char* program;
  const char* build;
  const char* executable;
  const char* mapper;
  const char* capture_id;
};

// Builds the paths and capture identifier when they are not built yet.
void tier2_capture_ensure_paths(const char* title);
Tier2Identity tier2_capture_identity();
uint64_t tier2_capture_sequence();
int32_t tier2_capture_journal_failed_count();
void tier2_capture_add_journal_failure();
// Cleans a text like the identity texts (control bytes, '"', '\\' become '_').
void tier2_capture_clean(char* dst, size_t cap, const char* src, size_t max_len);

// Instruction cost table (freed at each identity change).
void tier2_costs_free();
// The clock of the journal flush and checkpoint that the frame tick and the
// run loop's periodic call share.
int64_t tier2_capture_now();
void tier2_capture_forget_times();
void tier2_capture_timed_checkpoint();
void tier2_capture_verbose_line(const char* path);
