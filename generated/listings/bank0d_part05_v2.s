; Program 4, bank $0D, $A800-$AFFF: the horizontal scroll step $AC76, its
; last step $AD34 and the right-edge sum $AD3E. The column-buffer writers,
; the long-call entries, the dispatchers and the state routines of this
; range stay on the interpreter until they are listed.
.include "kit.inc"
data_bank $0D

chunk $AC76
; The horizontal scroll step: the accumulated amount decides the step,
; the wait on $0F01, the new position and the values derived from it,
; then slot 0 placed at an edge by the code $0D:FE34 returns.
harness_for $AC76, $AC76
harness_seeds 64
harness_cell $7E03A1, $00
harness_cell $7E03A1, $01
harness_cell $7E03A1, $05, 2
harness_cell $7E06FF, $00, 2
harness_cell $7E06FF, $7F
harness_cell $7E06FF, $80
harness_cell $7E0723, $00, 3
harness_cell $7E0723, $01
harness_cell $7E0755, $4F
harness_cell $7E0755, $60, 2
harness_cell $7E0755, $70, 2
harness_cell $7E078D, $00, 3
harness_cell $7E078D, $01
harness_cell $7E0F01, $00
harness_cell $7E071C, $FF
harness_cell $7E071C, $00
harness_cell $7E071C, $80
harness_cell $7E071A, $00
harness_cell $7E071A, $03
harness_dp_cell $0C, $01
harness_dp_cell $0C, $02
harness_for_all
entry fn_0D_AC76, M1X1, jsr, sched
block $AC76
  clc
  lda $03A1
  adc $06FF
  sta $06FF
  lda $0723
  bne $AD02
blk
  lda $0755
  cmp #$50
  bcc $AD02
blk
  lda $078D
  bne $AD02
blk
  lda $06FF
  dec a
  bmi $AD02
blk
  tay
  bne :+
blk
  iny
: blk
  lda $0755
  cmp #$70
  bcc :+
blk
  ldy $06FF
: blk
  bra $ACAA
  .res $ACAA - *, $FF
; The wait: only other code clears $0F01.
block $ACAA
  lda $0F01
  bne $ACAA
interrupt_wait $ACAA
blk
  sty $0775
  tya
  clc
  adc $073D
  sta $073D
  lda $071C
  sta $00
  lda $071A
  sta $01
  rep #$30
  tya
  clc
  adc $00
  sta $00
  lsr a
  sta $0EFD
  lsr a
  sta $0EEE
  sep #$30
  lda $00
  sta $071C
  sta $073F
  sta $42
  lda $01
  sta $071A
  sta $43
  and #$01
  sta $00
  lda $0778
  and #$FE
  ora $00
  sta $0778
  bra $ACF8
  .res $ACF8 - *, $FF
at $ACF8
  jsr $AD3E
blk
  lda #$08
  sta $07A1
  bra $AD07
block $AD02
  lda #$00
  sta $0775
block $AD07
  ldx #$00
at $AD09
  jsr $FE34
blk
  sta $00
  ldy #$00
  lda $00
  bmi :+
blk
  ldy #$01
  and #$20
  beq $AD34
: blk
  sec
  lda $071C,y
  sbc $AD3A,y
  sta $0219
  lda $071A,y
  sbc #$00
  sta $78
  lda $0C
  cmp $AD3C,y
  beq $AD34
blk
  stz $5D
; The last step, also a routine of its own.
entry fn_0D_AD34, M1X1, jsr
block $AD34
  lda #$00
  sta $03A1
at $AD39
  rts
; The edge offsets and the dp $0C values that keep dp $5D (stand-in bytes).
at $AD3A
  .byte $10, $20
at $AD3C
  .byte $01, $02
; P + $FF: the right edge.
harness_for $AD3E, $AD3E
harness_cell $7E071C, $00
harness_cell $7E071C, $01
harness_cell $7E071C, $FF
harness_for_all
entry fn_0D_AD3E, M1X1, jsr
block $AD3E
  clc
  lda $071C
  adc #$FF
  sta $071D
  lda $071A
  adc #$00
  sta $071B
at $AD4F
  rts
