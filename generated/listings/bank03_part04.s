; Program 2, bank $03, $A000-$A7FF: the table jump $A300 and the counter
; step $A315.
.include "kit.inc"
data_bank $03

; ---- Table jump ---------------------------------------------------------------
; The entry number in A; bit 7 leaves by the carry. Numbers from 8 on read
; the table past its end (the code of $A315) at run time.

chunk $A300
harness_a $00
harness_a $01
harness_a $02
harness_a $03
harness_a $04
harness_a $05
harness_a $06
harness_a $07
harness_a $84
harness_a $86
entry fn_03_A300, M1X1, jsr
block $A300
  asl a
  tax
at $A302
  jmp ($A305,x)
jump_table $A305, 8
  .word $A315, $922D, $922D, $A436, $A315, $922D, $922D, $A436

; $0726 counts 0-15 and carries into $0725; $06A0 counts 0-31.
entry fn_03_A315, M1X1, jsr
block $A315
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
at $A330
  rts
