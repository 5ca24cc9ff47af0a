// The beam frame driver: runs the guest CPU through one video frame against
// the machine's beam (NMI at frame start, IRQs when due, WAI sleep), and
// draws the frame from the recorded PPU writes.
#pragma once

#include <cstdint>

struct Ppu;

void snes_beam_frame_driver_run_frame();
void snes_beam_frame_driver_draw_ppu_frame();
using BeamLineObserver = void (*)(Ppu* ppu, int line, void* user);
void snes_beam_frame_driver_draw_ppu_frame_observed(BeamLineObserver observer, void* user);
void snes_beam_frame_driver_reset();
// Push the interrupted context (PB in both modes, PCH, PCL, P) and run the
// handler at vector through the bridge under deadline.
void run_interrupt(uint16_t vector, uint64_t deadline);
// Driver state, for tests and the rollback residue.
uint32_t snes_beam_frame_driver_resume_pc();
bool snes_beam_frame_driver_wai_halted();
void snes_beam_frame_driver_set_state(uint32_t resume_pc, bool wai_halted);
