; The harness's own window: the instructions no landed routine uses yet,
; each in a small routine the harness runs natively and on the interpreter
; like the landed windows' entries. PHP/PLP (the widths pushed, and widths
; the path does not hold), XCE both ways, the block moves, JMP (abs) and
; JML [abs] to targets read at run time, BRK, COP, WAI and STP, which the
; translation leaves to the interpreter, calls whose callee comes back in
; emulation mode, and a routine called in emulation mode.
.include "kit.inc"
data_bank $00

; The indirect jumps' pointers in bank 0: the targets at $9000 and $9010.
harness_cell $7E1F30, $00
harness_cell $7E1F31, $90
harness_cell $7E1F32, $10
harness_cell $7E1F33, $90
harness_cell $7E1F34, $3E
; The mode the callee at $80E0 comes back in: native, or emulation.
harness_cell $7E1F86, $00
harness_cell $7E1F86, $01

chunk $8000
; PLP pulls the widths PHP pushed: a 16-bit store between, 8-bit after.
entry kit_ops_8000, M1X1, jsr
block $8000
  php
  rep #$30
  lda #$1234
  sta $1F00
  plp
.a8
.i8
  lda #$56
  sta $1F02
  rts

  .res $8010 - *, $FF
; PLP of a byte the routine pushed itself, whose widths the path does not
; hold: the rest runs on the interpreter from the next instruction.
entry kit_ops_8010, M1X1, jsr
block $8010
  lda #$00
  pha
  plp
  sep #$30
  lda #$56
  sta $1F04
  rts

  .res $8020 - *, $FF
; XCE with the carry clear stays in native mode (the carry takes the old
; emulation bit); with it set the path goes on on the interpreter, which
; comes back to native mode and to the stack the routine left.
.a16
.i16
entry kit_ops_8020, M0X0, jsr
block $8020
  clc
  xce
  tsx
  stx $1F10
  lda #$0000
  rol a
  sta $1F12
  sec
  xce
  clc
  xce
  rep #$30
  ldx $1F10
  txs
  sep #$30
  rts

  .res $8040 - *, $FF
; Block moves inside a block: four bytes from $7E:1F40 up to $7F:1F48 by
; MVN, four from $7F:1F43 down to $7E:1F5F by MVP (two banks, so that a
; swapped source and destination shows); the data bank ends as the last
; destination's.
.a16
.i16
entry kit_ops_8040, M0X0, jsr
block $8040
  lda #$0003
  ldx #$1F40
  ldy #$1F48
  mvn #$7E, #$7F
  lda #$0003
  ldx #$1F43
  ldy #$1F5F
  mvp #$7F, #$7E
  phb
  phb
  pla
  sta $1F60
  rts
.a8
.i8

  .res $8060 - *, $FF
; The jumps through pointers in bank 0: to $9000 by JMP (abs), to $3E:9010
; by JML [abs]; the targets are no entries, so the interpreter runs them.
entry kit_ops_8060, M1X1, jsr
block $8060
  jmp ($1F30)
  .res $8063 - *, $FF
entry kit_ops_8063, M1X1, jsr
block $8063
  jml [$1F32]

  .res $8070 - *, $FF
; BRK and COP go to their vectors on the interpreter, whose handlers return
; past the signature byte; STP and WAI stop the processor there.
entry kit_ops_8070, M1X1, jsr
block $8070
  lda #$11
  brk $00
  sta $1F70
  cop $00
  sta $1F71
  rts
  .res $8080 - *, $FF
entry kit_ops_8080, M1X1, jsr
block $8080
  lda #$22
  sta $1F72
  stp
  .res $8090 - *, $FF
entry kit_ops_8090, M1X1, jsr
block $8090
  lda #$33
  sta $1F73
  wai
  rts

  .res $80A0 - *, $FF
; An entry on the operand of a JSR: from $80A3 the bytes $AD $80 $E8 (the
; JSR's target and the INX of the return block) decode as LDA $E880, and
; the path joins the listing's instructions at the STX.
entry kit_ops_80A0, M1X1, jsr
block $80A0
  ldx #$00
  jsr $80AD
operand_block $80A3, 14, $80A6, kit_ops_80A3, M1X1, jsr
block $80A5
  inx
  stx $1F76
  rts
  .res $80AD - *, $FF
  lda #$66
  rts

; A callee the interpreter runs (no entry of its own) that comes back in
; emulation mode (while the cell $1F86 is not zero; in native mode
; otherwise), at two call sites whose callers go on with what the two
; modes do apart. Here the pushes after the call cross the bottom of page 1:
; in emulation mode the stack wraps to $01FF, in native mode it runs on to
; $00FF. The caller sets its stack low in page 1 first, goes back to native
; mode after the pushes, notes the stack there and puts its own back.
entry kit_ops_80B0, M1X1, jsr
block $80B0
  rep #$10
  tsx
  stx $1F80
  ldx #$0103
  txs
  sep #$10
  lda #$71
  jsr $80E0
block $80C1
  pha
  inc a
  pha
  inc a
  pha
  inc a
  pha
  inc a
  pha
  clc
  xce
  rep #$10
  tsx
  stx $1F82
  ldx $1F80
  txs
  sep #$10
  rts

  .res $80E0 - *, $FF
; The callee.
  ldy $1F86
  beq :+
  sec
  xce
: rts

  .res $80F0 - *, $FF
; Here the return address holds a REP of both widths, where the caller is
; held to the mode alone: in emulation mode the REP leaves m and x set, so
; the 16-bit LDX #$EAEA after it is LDX #$EA and a NOP, and the store after
; them stores one byte. The stack is in page 1 for the call (emulation mode
; keeps it there) and goes back after it.
entry kit_ops_80F0, M1X1, jsr
block $80F0
  rep #$10
  tsx
  stx $1F80
  ldx #$0180
  txs
  sep #$10
  jsr $80E0
block $80FF
  rep #$30
  ldx #$EAEA
  stx $1F84
  sep #$30
  clc
  xce
  rep #$10
  ldx $1F80
  txs
  sep #$10
  rts

  .res $8120 - *, $FF
; A body for m = x = 1 whose code means other work in emulation mode, where
; REP #$30 leaves m and x set: there the pushes and pulls are a byte each,
; $03,S reads the pushed A instead of X's low byte and the store is one
; byte. The caller at $9020 calls it from the interpreter in both modes.
entry kit_ops_8120, M1X1, jsr
block $8120
  rep #$30
  pha
  phx
  phy
  lda $03,s
  sta $1F90
  ply
  plx
  pla
  sep #$30
  rts

chunk $9000
; The jump targets.
  lda #$44
  sta $1F74
  rts
  .res $9010 - *, $FF
  lda #$55
  sta $1F75
  rts
  .res $9020 - *, $FF
; The caller of $8120 (no entry: the interpreter runs it), with the stack in
; page 1: its call in native mode bounces into the translated routine, its
; call in emulation mode runs the routine's code on the interpreter.
  jsr $8120
  sec
  xce
  jsr $8120
  clc
  xce
  rts
