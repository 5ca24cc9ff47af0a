; Program 2, bank $03, $D000-$D7FF: the reset of slots 8 down to 0.
.include "kit.inc"
data_bank $03

; ---- Slots 8-0 reset $D56B -------------------------------------------------------

chunk $D56B
entry bank_03_D56B, M1X1, jsr
block $D56B
  ldx #$08
block $D56D
  jsr $CDE2
block $D570
  dex
  bpl $D56D
block $D573
  sta $06CB
  ldx $9E
at $D578
  rts
