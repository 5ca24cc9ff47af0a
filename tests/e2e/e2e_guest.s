; End-to-end guest: a coloured backdrop, NMI on, a main-loop counter, an NMI
; counter mirrored into battery RAM, and a gate the input script opens:
; once $7E:0020 holds $5A the main loop writes $A5 to $7E:0022. The main
; loop also copies pad 1's low byte (A, X, L, R) from the auto-joypad read
; into $7E:0024.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  lda #$0000
  sta $7E0010
  sta $7E0012
  sta $7E0020
  sta $7E0022
  sta $7E0024
  sep #$20
  .a8
  lda #$80
  sta INIDISP           ; forced blank while CGRAM is written
  stz $2121             ; CGRAM address 0: the backdrop
  lda #$1F              ; red 31 ...
  sta $2122
  lda #$7C              ; ... and blue 31: magenta
  sta $2122
  lda #$0F
  sta INIDISP           ; screen on, full brightness
  lda #$81
  sta NMITIMEN          ; NMI and the auto-joypad read on
  rep #$20
  .a16
loop:
  lda $7E0010
  inc a
  sta $7E0010
  sep #$20
  .a8
  lda $4218             ; JOY1L: A $80, X $40, L $20, R $10
  sta $7E0024
  lda $7E0020
  cmp #$5A
  bne :+
  lda #$A5
  sta $7E0022
:
  rep #$20
  .a16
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

SNES_HEADER "KAVOSET E2E", $20, $07, $03, $02
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
