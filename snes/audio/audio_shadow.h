// Verifier of the float re-mix: follows the loudness of the hardware and
// re-mix outputs, judges them window by window (level ratio and lagged
// correlation), calibrates a level correction and grants or withdraws trust.
#pragma once

#include "snes/audio/dsp_shadow.h"

// Everything 0, gain 1.0, one good window needed for the first takeover.
void shadow_verifier_init(DspShadow* state);

// One sample of both mixes in full-scale units (1.0 = 32,768).
void shadow_verifier_judge(DspShadow* state, float hwLeft, float hwRight, float mixLeft, float mixRight);
