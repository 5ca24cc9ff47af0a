; Program 4, bank $0D, $8800-$8FFF: the state-advance step $8ED6 with its
; inner entry $8EE7. The game-state dispatcher and its states, the rising
; number display, the text builder and the record builder of this range
; stay on the interpreter until they are listed.
.include "kit.inc"
data_bank $0D

chunk $8ED6
; Game states 5 and 8: unless $07B0 is set, the scroll hold (not in mode
; 3), then $07B0 = 7 and the next game state.
harness_for $8ED6, $8EE7
harness_cell $7E07B0, $00, 2
harness_cell $7E07B0, $01
harness_cell $7E0770, $00
harness_cell $7E0770, $03
harness_cell $7E073C, $05
harness_cell $7E073C, $FF
harness_for_all
carried_inline $8EE7
entry fn_0D_8ED6, M1X1, jsr
block $8ED6
  lda $07B0
  bne $8EEF
blk
  lda $0770
  cmp #$03
  beq $8EE7
blk
  lda #$01
  sta $0E7F
entry fn_0D_8EE7, M1X1, jsr
block $8EE7
  lda #$07
  sta $07B0
  inc $073C
block $8EEF
  rts
