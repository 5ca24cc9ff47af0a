; Keeps one word of battery RAM in work RAM, as a game keeps its save: the
; reset reads $70:0002 into $7E:0020 and every NMI writes $7E:0020 back, so
; battery RAM changes only when the word in work RAM does (an input script's
; poke during play).
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  lda $700002
  sta $7E0020
  sep #$20
  .a8
  lda #$80
  sta NMITIMEN          ; NMI on
  rep #$20
  .a16
loop:
  lda $7E0010
  inc a
  sta $7E0010
  bra loop

nmi:
  rep #$20
  pha
  lda $7E0020
  sta $700002
  sep #$20
  lda RDNMI
  rep #$20
  pla
  rti

irq:
  rti

SNES_HEADER "KAVOSET SAVE WORD", $20, $07, $03, $02
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
