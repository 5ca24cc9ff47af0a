// The bridge's beam catch-up: in the fast form the run loop syncs the beam
// only at the steps that reach its next event and leaves the quiet steps'
// syncs owed; whatever looks at the beam settles them first.
#include <cstdint>

#include "runtime/core/bridge/interp_bridge.h"
#include "runtime/core/bridge/interp_bridge_internal.h"
#include "snes/machine/snes.h"

void bridge_beam_settle_owed() {
  g_br.beam_owed = false;
  // A sync from elsewhere may have passed the owed clock already.
  if (g_snes && g_br.beam_owed_to > g_snes->masterClock) snes_sync_master_clock(g_snes, g_br.beam_owed_to);
}

void interp_bridge_beam_settle() { bridge_beam_settle(); }

void interp_bridge_beam_view(int* line, int* dot) {
  const Snes* snes = g_snes;
  int v = 0, h = 0;
  if (snes) {
    v = snes->vPos;
    h = snes->hPos;
    // Owed below the run loop's next sync point, the stretch holds no event.
    const uint64_t at = g_br.beam_owed_to, from = snes->masterClock;
    if (g_br.beam_owed && at > from && at < g_br.beam_sync_at && h + (at - from) < kSnesMasterPerLine)
      h += (int)(at - from);
  }
  if (line) *line = v;
  if (dot) *dot = h;
}
