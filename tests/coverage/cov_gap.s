; Guest program for the coverage tests: a main loop that calls one ROM
; subroutine and one routine it copied into work RAM. Without dispatch rows
; both calls are interpreted call gaps.
;   $7E:0010 subroutine counter   $7E:0012 work-RAM routine counter
;   $7E:0020 NMI count
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  ldx #$0000
copy:                     ; ram_routine -> $7E:2000
  lda ram_routine,x
  sta $7E2000,x
  inx
  cpx #ram_routine_end - ram_routine
  bne copy
  lda #$80
  sta NMITIMEN
  rep #$20
  .a16
loop:
  jsr sub
  jsl $7E2000
  bra loop

sub:
  lda $7E0010
  inc a
  sta $7E0010
  rts

ram_routine:              ; runs at $7E:2000 with a 16-bit accumulator
  lda $0012
  inc a
  sta $0012
  rtl
ram_routine_end:

nmi:
  rep #$20
  .a16
  pha
  sep #$20
  .a8
  lda RDNMI
  rep #$20
  .a16
  lda $7E0020
  inc a
  sta $7E0020
  pla
  rti

unused:
  rti

SNES_HEADER "KAVOSET COVERAGE", $20, $07, $00
SNES_VECTORS unused, unused, unused, nmi, unused, reset, unused, unused, nmi, unused
