; First guest program: reset, native mode, a counting loop at $7E:0010.
.include "snes.inc"

.segment "CODE"
reset:
  sei
  clc
  xce                 ; native mode
  rep #$30            ; 16-bit A, X, Y
  .a16
  .i16
  ldx #$01FF
  txs
  lda #$0000
  sta $7E0010
loop:
  lda $7E0010
  inc a
  sta $7E0010
  bra loop

nmi:
irq:
  rti

SNES_HEADER "KAVOSET TEST COUNT", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
