; The smallest machine a save state can be loaded into: a loop, with
; battery RAM so the slot code has all it handles.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
loop:
  bra loop

vector:
  rti

SNES_HEADER "KAVOSET TEST READERS", $20, $07, $03, $02
SNES_VECTORS vector, vector, vector, vector, vector, reset, vector, vector, vector, vector
