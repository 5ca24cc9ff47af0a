; A guest that busy-waits on the CPU's I/O registers, as games do between
; frames. Mode 0 ($7E:0040): it polls HVBJOY ($4212) for sixteen H-blank
; edges, then for the start of V-blank and the end of the auto-joypad read
; (on in this mode), then for the end of V-blank, every frame. Mode 1: it
; multiplies and divides through $4202-$4206 and reads the results back at
; $4214/$4216, bytes and words, accumulating them in work RAM. NMI is on and
; counts frames at $7E:0020.
.include "snes.inc"

WRMPYA = $4202
WRMPYB = $4203
WRDIVL = $4204
WRDIVB = $4206
RDDIVL = $4214
RDMPYL = $4216

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  lda $40
  bne math
  lda #$81
  sta NMITIMEN

frame:
  ldx #16
line:
hb_on:
  bit HVBJOY
  bvc hb_on
hb_off:
  bit HVBJOY
  bvs hb_off
  dex
  bne line
vb_on:
  lda HVBJOY
  bpl vb_on
  inc $10
joy_busy:
  lda HVBJOY
  lsr a
  bcc joy_busy
joy_done:
  lda HVBJOY
  lsr a
  bcs joy_done
vb_off:
  lda HVBJOY
  bmi vb_off
  bra frame

math:
  lda #$80
  sta NMITIMEN
math_loop:
  lda $10
  sta WRMPYA
  lda $11
  sta WRMPYB
  rep #$20
  .a16
  lda RDMPYL
  clc
  adc $12
  sta $12
  lda $14
  sta WRDIVL
  sep #$20
  .a8
  lda $10
  ora #$01
  sta WRDIVB
  nop
  nop
  nop
  nop
  nop
  nop
  nop
  nop
  lda RDDIVL
  eor $16
  sta $16
  rep #$20
  .a16
  lda RDDIVL
  clc
  adc $18
  sta $18
  inc $10
  lda $14
  adc #$0135
  sta $14
  sep #$20
  .a8
  lda RDMPYL + 1
  sta $1A
  bra math_loop

nmi:
  rep #$20
  .a16
  pha
  NMI_COUNT_FRAME

irq:
  rti

SNES_HEADER "KAVOSET BENCH POLL", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
