; Counts frames in work RAM and battery RAM: the main loop increments $7E:0010,
; the NMI handler increments $7E:0012 and copies it to SRAM at $70:0000.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  lda #$0000
  sta $7E0010
  sta $7E0012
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
  lda $7E0012
  inc a
  sta $7E0012
  sta $700000
  sep #$20
  lda RDNMI
  rep #$20
  pla
  rti

irq:
  rti

SNES_HEADER "KAVOSET TEST SAVES", $20, $07, $03, $02
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
