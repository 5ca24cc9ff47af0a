// The coverage gate over one window's copies.
#include "coverage_gate.h"

#include <cstdio>
#include <cstring>
#include <map>

namespace {

// The widths a variant's name ends in (_M1X0 ...), or -1.
int entry_state(const char* name) {
  const size_t n = std::strlen(name);
  if (n < 5 || name[n - 5] != '_' || name[n - 4] != 'M' || name[n - 2] != 'X') return -1;
  return (name[n - 3] == '1' ? 2 : 0) | (name[n - 1] == '1' ? 1 : 0);
}

bool matches(const GateReason& r, const GateCopy& c) {
  const bool block = r.block24 == 0 || (r.last24 ? c.block24 >= r.block24 && c.block24 <= r.last24
                                                 : c.block24 == r.block24);
  return (!r.entry || std::strcmp(r.entry, c.entry) == 0) && block;
}

struct Figures {
  uint32_t copies = 0, run = 0, unreachable = 0, yield_points = 0, stopped = 0, no_yield = 0, open = 0;
  void add(const Figures& f) {
    copies += f.copies;
    run += f.run;
    unreachable += f.unreachable;
    yield_points += f.yield_points;
    stopped += f.stopped;
    no_yield += f.no_yield;
    open += f.open;
  }
};

std::string line(const char* what, const Figures& f) {
  char buf[320];
  const int n = std::snprintf(buf, sizeof buf,
                              "%s: %u body copies, %u run, %u unreachable (listed), %u never run; %u yield points, %u "
                              "stopped, %u unable to fire (listed), %u never stopped",
                              what, f.copies, f.run, f.unreachable, f.copies - f.run - f.unreachable - f.open,
                              f.yield_points, f.stopped, f.no_yield, f.yield_points - f.stopped - f.no_yield);
  std::string out(buf, (size_t)n);
  if (f.open) out += "; " + std::to_string(f.open) + " open gaps (listed)";
  return out + "\n";
}

}  // namespace

std::string gate_copy_name(const GateCopy& c) {
  char buf[160];
  const int own = entry_state(c.entry);
  if (own >= 0 && own == c.state)
    std::snprintf(buf, sizeof buf, "%s $%06X", c.entry, c.block24);
  else
    std::snprintf(buf, sizeof buf, "%s $%06X m%dx%d", c.entry, c.block24, c.state >> 1 & 1, c.state & 1);
  return buf;
}

GateReport coverage_gate(const char* window, const std::vector<GateCopy>& copies, const GateRuns& runs,
                         const std::vector<GateReason>& reasons) {
  GateReport rep;
  std::vector<bool> used(reasons.size(), false);
  std::map<std::string, Figures> per_entry;  // in name order
  std::map<uint32_t, uint32_t> bodies_of;     // block -> copies of it
  std::string listed;
  for (const GateCopy& c : copies) {
    Figures& f = per_entry[c.entry];
    bodies_of[c.block24]++;
    const GateReason* unreachable = nullptr;
    const GateReason* no_yield = nullptr;
    const GateReason* open = nullptr;
    size_t open_at = 0;
    for (size_t i = 0; i < reasons.size(); i++) {
      if (!matches(reasons[i], c)) continue;
      if (reasons[i].kind == kGateOpen) {
        open = &reasons[i];
        open_at = i;
        continue;
      }
      used[i] = true;
      (reasons[i].kind == kGateUnreachable ? unreachable : no_yield) = &reasons[i];
    }
    const std::string name = gate_copy_name(c);
    const bool reached = runs.reached.count(c.key) != 0;
    const bool stopped_here = runs.stopped.count(c.key) != 0;
    // An open gap is used while the copy is one: never run, or a yield
    // point never stopped at.
    if (open && (!reached || (c.yield_point && !stopped_here))) {
      used[open_at] = true;
      f.copies++;
      f.open++;
      listed += "  " + name + " open: " + open->why + "\n";
      continue;
    }
    f.copies++;
    if (unreachable) {
      f.unreachable++;
      if (reached) rep.reached_unreachable.push_back(name);
      listed += "  " + name + " unreachable: " + unreachable->why + "\n";
      continue;
    }
    if (!reached) {
      rep.never_run.push_back(name);
      continue;
    }
    f.run++;
    if (!c.yield_point) continue;
    f.yield_points++;
    const bool stopped = runs.stopped.count(c.key) != 0;
    if (no_yield) {
      f.no_yield++;
      if (stopped) rep.stopped_no_yield.push_back(name);
      listed += "  " + name + " no yield: " + no_yield->why + "\n";
    } else if (stopped) {
      f.stopped++;
    } else {
      rep.never_stopped.push_back(runs.in_slice.count(c.key) ? name : name + " (reached outside a slice only)");
    }
  }
  for (size_t i = 0; i < reasons.size(); i++)
    if (!used[i]) {
      char buf[96];
      std::snprintf(buf, sizeof buf, "%s $%06X", reasons[i].entry ? reasons[i].entry : "(any entry)",
                    reasons[i].block24);
      rep.stale_reasons.push_back(buf);
    }
  Figures all;
  uint32_t shared = 0;
  for (const auto& [block, n] : bodies_of)
    if (n > 1) shared += n;
  for (const auto& [name, f] : per_entry) all.add(f);
  char head[192];
  std::snprintf(head, sizeof head, "%s: %zu variant entries, %zu blocks, %u copies of blocks more than one body holds\n",
                window, per_entry.size(), bodies_of.size(), shared);
  rep.figures = head + line(window, all);
  for (const auto& [name, f] : per_entry) rep.figures += line(("  " + name).c_str(), f);
  rep.figures += listed;
  return rep;
}
