// The calls the runtime core makes into coverage capture (defined by
// coverage/tier2_capture*). Capture is off by default, and then each call
// returns at once.
#pragma once

#include <cstdint>
#include <cstdio>

bool tier2_capture_enabled();
void tier2_capture_instruction(uint32_t pc24, uint32_t mx, uint32_t e, int32_t cycles);
void tier2_capture_set_default_enabled(int on);
void tier2_capture_set_identity(const char* sha_hex, const char* module_id, const char* program_digest,
                                const char* mapper);
void tier2_capture_set_build_digest(const char* digest);
// The registered game's id, which names capture's files ("unknown" until a
// game registers); capture keeps its own copy.
void tier2_capture_set_title(const char* title);
const char* tier2_capture_title();
using Tier2EntryProbe = const char* (*)(uint32_t pc24, uint32_t variant);
void tier2_capture_set_entry_probe(Tier2EntryProbe probe);
void tier2_capture_set_checkpoint_hook(void (*hook)());
void Tier2CoverageReset();
void Tier2CoverageTick();
void Tier2CoverageWriteDefaultManifest(const char* title);
// Used by the bridge's coverage records and its periodic checkpoint.
uint64_t tier2_capture_next_sequence();
const char* tier2_capture_entry_reason(uint32_t pc24, uint32_t flag_code);
FILE* tier2_capture_journal(const char* title);
void tier2_capture_write_header(FILE* f, const char* title, int kind);
void tier2_capture_flush();
bool tier2_capture_has_identity();
const char* tier2_capture_manifest_path(const char* title);
void Tier2CoverageWriteManifest(const char* path, const char* title);
