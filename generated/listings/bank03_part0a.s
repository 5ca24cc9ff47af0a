; Program 2, bank $03, $D000-$D7FF: the table-entry set-up $D4A0 and the
; reset of slots 8 down to 0.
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

; ---- Table-entry set-up $D4A0 ------------------------------------------------------
; Entry [$0369] - 2 of the four 13-byte tables at $0300; filled when bit 7
; of A is set. $D4D0 after it has no translated body.

chunk $D4A0
entry bank_03_D4A0, M1X1, jsr
block $D4A0
  phx
  ldx $0369
  dex
  dex
  stx $0334
  and #$80
  beq $D4CE
block $D4AD
  stz $030D,x
  lda #$01
  sta $0300,x
  lda $04
  and #$1F
  asl a
  asl a
  asl a
  sta $E4
  lda #$00
  sec
  sbc $42
  clc
  adc $E4
  sta $031A,x
  lda #$03
  sta $0327,x
block $D4CE
  plx
at $D4CF
  rts

; The differential harness's inputs for these routines.
.include "bank03_part0a_cells.inc"
