; A guest for coverage capture's call gaps: it copies two routines into
; work RAM ($7E:2000, and $7F:3000 called with an 8-bit accumulator) and
; calls them, a ROM routine (with 16-bit registers, and again with 8-bit
; ones set by SEP and given back by PLP) and three targets of an indirect
; jump every lap, thousands of times a frame, so that each RAM routine
; passes the 64 calls whose bytes are all checked and then the checks every
; 256th call. Laps 193 to 320 of every 1,024 run the first routine with one
; operand byte rewritten: the check at its 257th call finds it changed, one
; every 512th call would not. The NMI handler counts frames at $7E:0020.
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
  ldx #$0000
copy:
  lda f:ram_a,x
  sta f:$7E2000,x
  lda f:ram_b,x
  sta f:$7F3000,x
  inx
  inx
  cpx #$0010
  bne copy
  ldx #$0000
main:
  jsl $7E2000
  sep #$20
  .a8
  jsl $7F3000
  rep #$20
  .a16
  jsr rom_sub
  php
  sep #$30
  .a8
  .i8
  jsr rom_sub             ; the same instructions under other flags
  plp
  .a16
  .i16
  jmp (targets,x)
back:
  inx
  inx
  cpx #$0006
  bne :+
  ldx #$0000
: lda $7E0030
  inc a
  sta $7E0030
  and #$03FF
  cmp #$00C0
  beq flip
  cmp #$0140
  bne main
flip:
  lda $7E2001             ; the operand of LDA $0012: $12 <-> $14
  eor #$0006
  sta $7E2001
  bra main

rom_sub:
  inc $0016
  rts

t0:
  nop
  jmp back
t1:
  inc $0018
  jmp back
t2:
  jmp back

targets:
  .word t0, t1, t2

ram_a:                    ; 16-bit accumulator
  .byte $AD, $12, $00     ; LDA $0012
  .byte $1A               ; INC A
  .byte $8D, $12, $00     ; STA $0012
  .byte $6B               ; RTL
  .res 8, $EA
ram_b:                    ; 8-bit accumulator
  .byte $EE, $13, $00     ; INC $0013
  .byte $6B               ; RTL
  .res 12, $EA

nmi:
  rep #$20
  .a16
  pha
  NMI_COUNT_FRAME

irq:
  rti

SNES_HEADER "KAVOSET EQ RAMCALLS", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
