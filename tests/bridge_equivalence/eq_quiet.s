; A guest that idles in loops of no writes and no dynamic reads, for the
; quiescence records: each lap of mode 0 takes 63 steps, of mode 1 64 steps
; and of mode 2 65 steps, so that its state repeats just inside, right at and
; just past the 64 records kept. Mode 3 runs 100 steps straight before its
; laps, which swap the accumulator's bytes (the state repeats every other
; lap) and jump to code 64 bytes on, whose PCs share the low bits of the
; first ones: one run of equal epochs far longer than the records kept.
; The laps are entered in their middle, by a branch forward. Mode 4 reads
; a direct-page byte that never changes 39 steps after its write: a new run
; of equal epochs whose step count goes on, so that its 20-step laps lie in
; the upper slots of the records and then wrap around the ring. Each loop starts with a write, within
; the run that then laps; the NMI handler counts frames at $7E:0020 and
; returns to that write.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  rep #$30
  .a16
  .i16
  lda $7E0040
  and #$00FF
  asl a
  tax
  lda mode_table,x
  sta $7E0032             ; where the NMI handler returns to
  sep #$20
  .a8
  lda #$80
  sta NMITIMEN
  rep #$20
  .a16
  jmp ($0032)

mode_table:
  .word entry63, entry64, entry65, entry_long, entry_read

entry63:
  sta $7E0030
lap63:                    ; 62 NOPs and the branch
  .res 62, $EA
  bra lap63
entry64:
  sta $7E0030
lap64:
  .res 63, $EA
  bra lap64
entry65:
  sta $7E0030
lap65:
  .res 64, $EA
  bra lap65

entry_long:
  lda #$1234
  sta $7E0030
  .res 100, $EA
  bra mid_long            ; into the lap: its first repeat lies there
lap_long:                 ; 18 steps a lap
  xba
  .res 4, $EA
mid_long:
  .res 6, $EA
  bra far_long
  .res 51, $EA
far_long:                 ; lap_long + 64
  .res 5, $EA
  bra lap_long

entry_read:
  sta $7E0030
  .res 38, $EA
  lda $50                 ; a dynamic read: the epochs move, the steps go on
lap_read:                 ; 20 steps a lap
  .res 19, $EA
  bra lap_read

nmi:
  rep #$20
  .a16
  pha
  lda $7E0020
  inc a
  sta $7E0020
  lda $7E0032
  sta 4,s                 ; the interrupted PC, past A and P
  pla
  rti

irq:
  rti

SNES_HEADER "KAVOSET EQ QUIET", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
