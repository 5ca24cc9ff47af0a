; Program 4, bank $0D, $D000-$D7FF: the reset of slots 8 down to 0, $D462.
; The other rows of this range stay on the interpreter.
.include "kit.inc"
data_bank $0D
block_sites

chunk $D462
; $CCEA for slots 8 down to 0 (never slot 9), then $06CB = 0 and X from
; dp $9E.
entry bank_0D_D462, M1X1, jsr
block $D462
  ldx #$08
block $D464
  jsr $CCEA
block $D467
  dex
  bpl $D464
block $D46A
  sta $06CB
  ldx $9E
at $D46F
  rts

; The differential harness's inputs for these routines.
.include "bank0d_part0a_v2_cells.inc"
