// The image check's verdict held as an invariant, not as a list of paths: a
// watch the tests install through routine_proof_set_watch (as the step
// budget installs the step cap's hook) takes the verdict where the
// start-up's check decides, and wherever a frame, a reset, a load or a
// rollback ends it finds the slot flags, the off list and the dispatch
// lookup of every off slot as the check left them. A path that turned a
// slot back on fails at once, named: the path whose end found the change,
// and the last one before it where the slots still held.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "runtime/core/cpu_state.h"
#include "runtime/core/program_module.h"
#include "runtime/core/routine_proof.h"

struct RoutineSlotsWatch {
  void (*fail)(const std::string& what) = nullptr;
  bool decided = false;
  bool failed = false;         // said once: what follows a change is no news
  std::vector<uint8_t> flags;  // g_dispatch_slot_off as the check left it
  struct Off {
    uint32_t addr24;
    uint8_t state;
    std::string name;
    bool operator==(const Off&) const = default;
  };
  std::vector<Off> off;                  // the off list as the check left it
  std::string last = "the start";        // the last path whose end found them held
  std::map<std::string, uint64_t> seen;  // path ends by name
};
inline RoutineSlotsWatch& routine_slots_watch() {
  static RoutineSlotsWatch w;
  return w;
}

inline std::vector<RoutineSlotsWatch::Off> routine_slots_watch_off_now() {
  std::vector<RoutineSlotsWatch::Off> out;
  uint32_t addr24 = 0;
  uint8_t state = 0;
  const char* name = nullptr;
  for (uint32_t i = 0; routine_proof_off_at(i, &addr24, &state, &name); i++)
    out.push_back({addr24, state, name ? name : "(no listing)"});
  return out;
}

// The verdict as the slots stand now.
inline void routine_slots_watch_take() {
  RoutineSlotsWatch& w = routine_slots_watch();
  w.flags.assign(g_dispatch_slot_off, g_dispatch_slot_off + g_dispatch_table_count * 4);
  w.off = routine_slots_watch_off_now();
  w.decided = true;
}

inline std::string routine_slots_watch_slot(uint32_t slot) {
  char buf[96];
  std::snprintf(buf, sizeof buf, "$%02X:%04X M%dX%d", g_dispatch_table[slot / 4].addr >> 16 & 0xFF,
                g_dispatch_table[slot / 4].addr & 0xFFFF, (int)(slot >> 1 & 1), (int)(slot & 1));
  return buf;
}

// Empty while the slots hold the verdict, else the first difference.
inline std::string routine_slots_watch_difference() {
  RoutineSlotsWatch& w = routine_slots_watch();
  for (uint32_t s = 0; s < w.flags.size(); s++)
    if (!g_dispatch_slot_off[s] != !w.flags[s])
      return "the slot of " + routine_slots_watch_slot(s) +
             (w.flags[s] ? " is on, which the check left off" : " is off, which the check left on");
  const std::vector<RoutineSlotsWatch::Off> now = routine_slots_watch_off_now();
  if (now != w.off)
    return "the off list holds " + std::to_string(now.size()) + " slots, where the check left " +
           std::to_string(w.off.size());
  // Each off slot off to the lookup too, in native mode and its own widths
  // (another active table would not be gated; in emulation mode no slot is
  // usable).
  const uint8_t e = g_cpu.flag_e, m = g_cpu.flag_m, x = g_cpu.flag_x;
  std::string found;
  g_cpu.flag_e = 0;
  for (const RoutineSlotsWatch::Off& o : w.off) {
    g_cpu.flag_m = o.state >> 1 & 1;
    g_cpu.flag_x = o.state & 1;
    if (found.empty() && (_cpu_dispatch_lookup(&g_cpu, o.addr24) || cpu_dispatch_has_entry(&g_cpu, o.addr24)))
      found = o.name + " is reached natively by the dispatch lookup, which the check left off";
  }
  g_cpu.flag_e = e;
  g_cpu.flag_m = m;
  g_cpu.flag_x = x;
  return found;
}

// The watch: the verdict at the start-up's check (a later check must come
// to the same), then the slots held against it at every path's end.
inline void routine_slots_watch_at(const char* path) {
  RoutineSlotsWatch& w = routine_slots_watch();
  w.seen[path]++;
  if (!w.decided) {
    if (std::strcmp(path, kRoutineProofDecided) == 0) {
      routine_slots_watch_take();
      w.last = path;
    }
    return;
  }
  const std::string diff = routine_slots_watch_difference();
  if (!diff.empty() && !w.failed) {
    w.failed = true;
    if (w.fail) w.fail("the image check's slots changed after " + w.last + ", by the end of " + path + ": " + diff);
  }
  if (diff.empty()) w.last = path;
}

// Installs the watch with what a change does (a test's failure); with
// `now` the verdict is the slots as they stand (a start-up that already
// ran), else the next check's.
inline void routine_slots_watch_install(void (*fail)(const std::string& what), bool now) {
  RoutineSlotsWatch& w = routine_slots_watch();
  w = RoutineSlotsWatch{};
  w.fail = fail;
  if (now) {
    routine_slots_watch_take();
    w.last = "the watch's start";
  }
  routine_proof_set_watch(routine_slots_watch_at);
}

inline void routine_slots_watch_remove() {
  routine_proof_set_watch(nullptr);
  routine_slots_watch() = RoutineSlotsWatch{};
}

// The path ends seen, one "name: count" per line.
inline std::string routine_slots_watch_seen() {
  std::string out;
  for (const auto& [path, n] : routine_slots_watch().seen) out += path + ": " + std::to_string(n) + "\n";
  return out;
}
