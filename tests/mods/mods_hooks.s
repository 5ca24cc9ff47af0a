; Guest program for the mod runtime's live hooks: the main loop writes its
; counter to APU port 0 and $5A to port 1, forever.
;   $7E:0010 main-loop counter
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  lda #$0000
  tcd
  sep #$20
  .a8
  pha
  plb
  lda #$80
  sta NMITIMEN
loop:
  lda $7E0010
  sta $2140
  lda #$5A
  sta $2141
  lda $7E0010
  inc a
  sta $7E0010
  bra loop

nmi:
irq:
unused:
  rti

SNES_HEADER "KAVOSET MOD HOOK TEST", $20, $07, $00
SNES_VECTORS unused, unused, unused, nmi, irq, reset, unused, unused, nmi, irq
