// Save states ("SLTR" containers of the machine's blocks), snapshots in
// memory, rollback snapshots with their "RBRS" residue, and the execution
// state that slot files carry beside the machine blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct StateStream;

constexpr uint32_t kSnapshotVersion = 11;
constexpr uint32_t kSnapshotOldestVersion = 6;
constexpr size_t kResidueBytes = 18568;
constexpr size_t kResidueV6Bytes = 18536;
constexpr uint64_t kSnapshotMaxFileBytes = 64ull << 20;  // larger files are refused before reading

uint64_t RtlStateGeneration();
bool RtlSaveSnapshot(const char* path);
// A refused load's reason goes to why (when given), in words the display
// shows after "Slot 3 NOT loaded: ": "cannot read <path>: <why>" (a folder,
// a pipe, a device in the slot's place), "made by a newer build", "not a
// save state", "another image's" (saved by another cartridge or image),
// "damaged".
bool RtlLoadSnapshot(const char* path, std::string* why = nullptr);
// The same for the bytes of a save state file already read (name: for the
// messages).
bool RtlLoadSnapshotFile(const uint8_t* data, size_t size, const char* name, std::string* why = nullptr);
// The battery RAM a save state file's bytes carry (g_sram_size bytes inside
// data), found without loading anything; null when the state does not fit
// this machine or the cartridge has no battery RAM.
const uint8_t* RtlSnapshotBatteryRam(const uint8_t* data, size_t size);
size_t RtlSaveSnapshotToMemory(uint8_t* buffer, size_t capacity);
bool RtlLoadSnapshotFromMemory(const uint8_t* buffer, size_t length);
size_t RtlSnapshotGuestSize(uint32_t* out_version);
size_t RtlRollbackSnapshotBound();
size_t RtlRollbackSaveToMemory(uint8_t* buffer, size_t capacity);
bool RtlRollbackLoadFromMemory(const uint8_t* buffer, size_t length);
size_t RtlNetplaySnapshotToMemory(uint8_t* buffer, size_t capacity);
size_t RtlNetplaySnapshotHashedBytes(size_t snapshot_length);
bool RtlSaveSnapshotRingBlanked(const char* path);
void RtlNetplayAudioReset();
void RtlSaveExecutionState(StateStream* s);
bool RtlLoadExecutionState(StateStream* s);
void RtlApplyExecutionState();
void rtl_rb_residue_capture(uint8_t* residue);
void rtl_rb_residue_apply(const uint8_t* residue);
