; A guest for the run loop's notes of control transfers. Each lap takes 40
; jumps over a byte each (their origins 4 bytes apart, so that many share
; the low bits the run's own note of recent edges goes by, and far more
; than it holds), then a short inner loop whose branch back adds to one
; entry, a subroutine called from two places (one origin, two targets of
; its return), and a write. Every lap thus sends the inner loop's entry out of
; the ring's last 8 and new entries in. The NMI handler counts frames at
; $7E:0020.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  lda #$80
  sta NMITIMEN
  rep #$30
  .a16
  .i16
main:
  .repeat 40
  jmp * + 4
  .byte $00
  .endrepeat
  ldx #$0006
inner:
  dex
  bne inner
  jsr sub                 ; one return, two places it goes back to
  nop
  jsr sub
  lda $7E0030
  inc a
  sta $7E0030
  jmp main

sub:
  inx
  rts

nmi:
  rep #$20
  .a16
  pha
  lda $7E0020
  inc a
  sta $7E0020
  pla
  rti

irq:
  rti

SNES_HEADER "KAVOSET EQ EDGES", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
