; A guest that watches the beam all frame: H, V and H+V timer IRQs whose
; points move on every IRQ, the mode changed each frame, and a main loop
; that latches and reads the beam counters, HVBJOY and the auto-read joypad
; between its work-RAM sums; in the V-only frames it sets the V point on
; the line the beam is on, behind the beam.
;   $10 main-loop counter   $12 NMI count   $14 IRQ count   $18 sample index
;   $7E:2000.. beam samples, 8 bytes each
.include "snes.inc"

SLHV   = $2137
OPHCT  = $213C
OPVCT  = $213D
STAT78 = $213F
JOY1L  = $4218

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  rep #$20
  .a16
  lda #100
  sta HTIMEL
  lda #40
  sta VTIMEL
  sep #$20
  .a8
  lda #$B1                ; NMI, H+V IRQ, joypad auto-read
  sta NMITIMEN
  cli
  rep #$30
  .a16
  .i16
loop:
  lda $10
  inc a
  sta $10
  and #$000F
  bne work
  ; Sample the beam.
  sep #$20
  .a8
  ldx $18
  lda STAT78              ; resets the counter read order
  lda SLHV
  lda OPHCT
  sta $7E2000,x
  lda OPHCT
  sta $7E2001,x
  lda OPVCT
  sta $7E2002,x
  lda OPVCT
  sta $7E2003,x
  lda HVBJOY
  sta $7E2004,x
  lda JOY1L
  sta $7E2005,x
  rep #$20
  .a16
  ; In the V-only frames, put the V point on the line the beam is on: it
  ; lies behind the beam, so it is late and the frame misses its IRQ.
  lda $12
  and #$0003
  cmp #$0001
  bne :+
  lda $7E2002,x
  and #$01FF
  sta VTIMEL
:
  txa
  clc
  adc #$0008
  and #$0FF8
  sta $18
work:
  lda $20
  clc
  adc $10
  eor #$5A5A
  sta $20
  lda $7E0300
  adc $20
  sta $7E0302
  bra loop

nmi:
  rep #$30
  .a16
  .i16
  pha
  sep #$20
  .a8
  lda RDNMI
  rep #$20
  .a16
  inc $12
  ; The IRQ kind for the next frame: H+V, V only, H only, H+V.
  lda $12
  and #$0003
  tax
  sep #$20
  .a8
  lda irq_modes,x
  sta NMITIMEN
  rep #$30
  .a16
  pla
  rti

irq:
  rep #$30
  .a16
  .i16
  pha
  sep #$20
  .a8
  lda TIMEUP
  rep #$20
  .a16
  inc $14
  ; Move both points: H over the whole line (some values past its end or
  ; behind the beam), V over the picture.
  lda $14
  asl a
  asl a
  asl a
  adc $14
  adc $14
  and #$01FF
  sta HTIMEL
  lda $14
  and #$007F
  adc #$0008
  sta VTIMEL
  pla
  rti

irq_modes:
  .byte $B1, $A1, $91, $B1

SNES_HEADER "KAVOSET EQ BEAM", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
