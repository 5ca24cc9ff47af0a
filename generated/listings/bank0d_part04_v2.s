; Program 4, bank $0D, $A000-$A7FF: the state exchange $A026 with its
; return-only entry $A04D, the flag store $A04E and the direct-page slot
; routines $A61A and $A7F1. The jump table at $A0BF, the counters and the
; interpreter-only routines of this range are not listed yet.
.include "kit.inc"
data_bank $0D

chunk $A026
; The two play-cell blocks exchanged and bit 0 of $0753 flipped, unless
; $077A is 0 or $0761 has bit 7 set; the carry tells which.
harness_for $A026, $A04D
harness_cell $7E077A, $00
harness_cell $7E077A, $01, 3
harness_cell $7E0761, $80
harness_cell $7E0761, $03, 3
harness_for_all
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
harness_for $A61A, $A61A
harness_a $33, 2
harness_a $00
.repeat 9, k
  harness_dp_cell $1C + k, $33
  harness_dp_cell $1C + k, $21
.endrepeat
harness_for_all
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
harness_for $A7F1, $A7F1
.repeat 8, k
  harness_dp_cell $10 + k, $00
  harness_dp_cell $10 + k, $05, 3
.endrepeat
harness_for_all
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
