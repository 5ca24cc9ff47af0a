; A guest that keeps the CPU busy all frame: 16-bit arithmetic, loads and
; stores, subroutine calls and a block move, with NMI on.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  sep #$20
  .a8
  lda #$80
  sta NMITIMEN
  rep #$20
  .a16
loop:
  lda $7E0010
  clc
  adc #$0123
  sta $7E0010
  jsr work
  ldx #$0000
  ldy #$1000
  lda #$003F
  mvn $7E, $7E
  bra loop

work:
  ldx #$0010
:
  lda $7E0100,x
  eor #$5A5A
  sta $7E0100,x
  dex
  dex
  bne :-
  rts

nmi:
  rti

irq:
  rti

SNES_HEADER "KAVOSET BENCH BUSY", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
