; Bank $11: program 6's raster-split interrupt handler.
.include "kit.inc"
data_bank $00

chunk $8006
entry bank_11_8006, M1X1, jsl, sched
block $8006, 3
  jmp $956C

chunk $956C
block $956C, 16
  phb
  phk
  plb
  lda $4211
  bpl $95A5
block $9574, 6
  lda $024B
  beq $95A5
block $9579, 4
  cmp #$BE
  beq $9580
block $957D, 4
  brl $95A7
wait_hblank $9580
block $9585, 23
  lda $F3
  sta $210D
  lda $024F
  sta $210D
  stz $210E
  stz $210E
block $9596, 8
  lda $024B
  cmp #$FF
  bne $95A5
block $959D, 10
  stz $024B
  lda #$81
  sta $4200
block $95A5, 10
  plb
at $95A6
  rtl
wait_hblank $95A7
block $95AC, 27
  lda $0202
  sta $210F
  lda $0203
  sta $210F
  stz $2110
  stz $2110
  bra $9596

; The differential harness's inputs for these routines.
.include "bank11_cells.inc"
