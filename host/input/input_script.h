// Input scripts (--script): pad presses, waits, work-RAM pokes and waits on
// work-RAM values, state loads, resets, turbo, machine-state dumps and quit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum : uint32_t {
  kScriptLoadState = 0x80000000u,
  kScriptPoke = 0x40000000u,
  kScriptForcePoke = 0x20000000u,
  kScriptReset = 0x10000000u,
  kScriptUntil = 0x08000000u,
  kScriptDump = 0x04000000u,
  kScriptQuit = 0x02000000u,
  kScriptTurbo = 0x01000000u,
};

// Longest script line read; a longer line is refused whole.
constexpr size_t kScriptMaxLine = 255;
// Most frames one wait (or a press, a poke or a time-out) can count.
constexpr int32_t kScriptMaxWait = INT32_MAX - 1;

struct ScriptEntry {
  uint32_t kind;
  int32_t frames, wait;
  uint32_t address;
  std::vector<uint8_t> bytes;
  uint8_t width, negate;
  uint16_t value;
  int32_t timeout, elapsed;
  std::string name;
};

struct ScriptPoke {
  uint32_t address;
  std::vector<uint8_t> bytes;
};

extern std::vector<ScriptEntry> g_script_entries;
extern int g_script_index, g_script_phase, g_script_counter;
extern uint32_t g_script_controllers;
extern int g_script_quit, g_script_failed;
extern std::vector<ScriptPoke> g_script_force_pokes;

bool LoadInputScript(const char* path);
void ResetInputScript();
uint32_t TickScript();
uint32_t ParseButtonMask(const char* text);
bool ParseHexBytes(uint32_t address, const char* text, std::vector<uint8_t>* out);
// Writes the force-pokes into work RAM (before and after every frame).
void ScriptApplyForcePokes();
