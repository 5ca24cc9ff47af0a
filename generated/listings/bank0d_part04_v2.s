; Program 4, bank $0D, $A000-$A7FF: the state exchange $A026 with its
; return-only entry $A04D, the flag store $A04E, the jump table $A0BF and
; the counters $A0D4 and $A3BF, and the direct-page slot routines $A61A
; and $A7F1. The other routines of this range are the interpreter's.
.include "kit.inc"
data_bank $0D

interpreted fn_0D_A054, $A054
interpreted fn_0D_A165, $A165
interpreted fn_0D_A1FD, $A1FD
interpreted fn_0D_A219, $A219
interpreted fn_0D_A243, $A243
interpreted fn_0D_A263, $A263
interpreted fn_0D_A280, $A280
interpreted fn_0D_A29C, $A29C
interpreted fn_0D_A316, $A316
interpreted fn_0D_A37E, $A37E
interpreted fn_0D_A3DD, $A3DD
interpreted fn_0D_A457, $A457
interpreted fn_0D_A4C7, $A4C7

chunk $A0BF
; The routine of index A (bit 7 dropped) through the table at $A0C4.
entry fn_0D_A0BF, M1X1, jsr
block $A0BF
  asl a
  tax
at $A0C1
  jmp ($A0C4,x)
jump_table $A0C4, 8
  .word $A0D4, $8EF0, $8EF0, $A165, $A0D4, $8EF0, $8EF0, $A165
; Three counters: $0726 through 1-15, 0 (then $0725 + 1), $06A0 modulo 32.
entry fn_0D_A0D4, M1X1, jsr
block $A0D4
  inc $0726
  lda $0726
  and #$0F
  bne :+
blk
  stz $0726
  inc $0725
: blk
  inc $06A0
  lda $06A0
  and #$1F
  sta $06A0
at $A0EF
  rts

chunk $A3BF
; The word at $072C two higher (three when $010B is set); $072B and $010B
; cleared.
entry fn_0D_A3BF, M1X0, jsr
block $A3BF
  rep #$20
  inc $072C
  inc $072C
  lda $010B
  and #$00FF
  beq :+
blk
  inc $072C
: blk
  sep #$20
  lda #$00
  sta $072B
  sta $010B
at $A3DC
  rts

chunk $A026
; The two play-cell blocks exchanged and bit 0 of $0753 flipped, unless
; $077A is 0 or $0761 has bit 7 set; the carry tells which.
carried_inline $A04D
entry fn_0D_A026, M1X1, jsr
block $A026
  sec
  lda $077A
  beq $A04D
blk
  lda $0761
  bmi $A04D
blk
  lda $0753
  eor #$01
  sta $0753
  ldx #$06
: blk
  lda $075A,x
  pha
  lda $0761,x
  sta $075A,x
  pla
  sta $0761,x
  dex
  bpl :-
blk
  clc
entry fn_0D_A04D, M1X1, jsr
block $A04D
  rts
; $06C9 = $FF.
entry fn_0D_A04E, M1X1, jsr
block $A04E
  lda #$FF
  sta $06C9
at $A053
  rts

chunk $A61A
; The state byte of every slot 0-8 whose identifier is A, cleared.
entry bank_0D_A61A, M1X1, jsr
block $A61A
  sta $00
  lda #$00
  ldx #$08
: blk
  ldy $1C,x
  cpy $00
  bne :+
blk
  sta $10,x
: blk
  dex
  bpl :--
block $A62B
  rts

chunk $A7F1
; The first slot 0-7 with a zero state byte: X and the carry clear, or X = 8
; and the carry set.
entry bank_0D_A7F1, M1X1, jsr
block $A7F1
  ldx #$00
: blk
  clc
  lda $10,x
  beq $A7FD
blk
  inx
  cpx #$08
  bne :-
block $A7FD
  rts

; The differential harness's inputs for these routines.
.include "bank0d_part04_v2_cells.inc"
