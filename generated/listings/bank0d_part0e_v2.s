; Program 4, bank $0D, $F000-$F7FF: the six-sprite chain of the current
; object (its heads $F009-$F0B2 and $F26B-$F28A here, the rest from $F0B3
; on in sprite_chain.inc, which $0D:EFF3 runs too), the sprite row writers
; $F2E7 and $F2FE with the row removal $F303 (each running on into code of
; other ranges: $FFAC-$FFF3, $FF64-$FFAB and $EB9F-$EBA5), the large
; sprite $F348 and the group of four $F39C. The rows $F700, $F726, $F7AD
; and $F7DA stay on the interpreter.
.include "kit.inc"
.include "bank0d.inc"
.include "sprite_rows.inc"
data_bank $0D

; ---- Harness start states -----------------------------------------------------------------------

; ---- The chain's heads ----------------------------------------------------------------------------

chunk $F009
; The heads' branches into the next region go on in the same body; only
; those to $F072 and $F26B are tail calls.
carried_inline $F01F
carried_inline $F043
carried_inline $F057
carried_inline $F09E
; The picture choice: with dp $EF below 4 and Y at least 2, X = $5A, or
; X = $7E and the first row one line down for mode 2.
entry fn_0D_F009, M1X1, jsr, ysel4
block $F009, 7
  lda $EF
  cmp #$04
  bcs $F01F
block $F00F, 4
  cpy #$02
  bcc $F01F
block $F013, 9
  ldx #$5A
  ldy $EF
  cpy #$02
  bne $F01F
block $F01B, 7
  ldx #$7E
  inc $02
; The tile set for dp $EC = 4: X = $72 (mode 2), $54 or $8A (mode 6, by
; dp $ED bit 5) or $66, and the first row one or two lines down.
entry fn_0D_F01F, M1X1, jsr
block $F01F, 7
  lda $EC
  cmp #$04
  bne $F043
block $F025, 14
  ldx #$72
  inc $02
  ldy $EF
  cpy #$02
  beq $F033
block $F02F, 7
  ldx #$66
  inc $02
block $F033, 4
  cpy #$06
  bne $F043
block $F037, 9
  ldx #$54
  lda $ED
  and #$20
  bne $F043
block $F03F, 7
  ldx #$8A
  dec $02
; Mode 5: by dp $ED to the ladder $F072 (X = $B4 with bit 3) or to $F0B3.
entry fn_0D_F043, M1X1, jsr
block $F043, 10
  ldy $9E
  lda $EF
  cmp #$05
  bne $F057
block $F04B, 5
  lda $ED
  beq $F072
block $F04F, 4
  and #$08
  beq $F0B3
; The guest charges this block 4 cycles: LDX and the always-taken branch
; at $F055, with no cycle for taking it.
block $F053, 4
  ldx #$B4
uncounted_taken $F055
  bra $F072
; The offsets $48 and $3C against the slot's byte at $07A2.
entry fn_0D_F057, M1X1, jsr, ysel6
block $F057, 4
  cpx #$48
  beq $F072
block $F05B, 8
  lda $07A2,y
  cmp #$05
  bcs $F0B3
block $F062, 4
  cpx #$3C
  bne $F072
block $F066, 4
  cmp #$01
  beq $F0B3
block $F06A, 18
  inc $02
  inc $02
  inc $02
  bra $F0A5
; The ladder on dp $EF: 6, 8, $0C and $18 on to $F0B3; $15 by $075F (X =
; $A2 and dp $EC = 3 unless it is 7 or $0C); any other value to $F09E
; with Y = 0.
entry fn_0D_F072, M1X1, jsr
block $F072, 7
  lda $EF
  cmp #$06
  beq $F0B3
value_test $F078, $08, $F0B3, 4
value_test $F07C, $0C, $F0B3, 4
block $F080, 4
  cmp #$18
  bcs $F0B3
block $F084, 6
  ldy #$00
  cmp #$15
  bne $F09E
block $F08A, 10
  iny
  lda $075F
  cmp #$07
  beq $F0B3
value_test $F092, $0C, $F0B3, 4
; LDA #$03 leaves Z clear: the branch is always taken.
block $F096, 9
  ldx #$A2
  lda #$03
  sta $EC
  bne $F0B3
; The next picture (X + 6) unless dp $09 meets the mask byte at $EE15 + Y,
; dp $ED has bit 7 or 5 or $0747 is set.
entry fn_0D_F09E, M1X1, jsr, ysel7
block $F09E, 9
  lda $09
  and $EE15,y
  bne $F0B3
block $F0A5, 11
  lda $ED
  and #$A0
  ora $0747
  bne $F0B3
block $F0AE, 8
  txa
  clc
  adc #$06
  tax
  kit_at $F0B3, "the chain"

; $F0B3-$F26A and $F28B-$F2E6, with the rows of this range it holds.
sprite_chain_entries = 1
.include "sprite_chain.inc"

chunk $F26B
; The tail for A = 4: all six hidden (dp $29 + X bit 5), or the top row's
; attributes palette 4.
entry fn_0D_F26B, M1X1, jsr
block $F26B, 4
  cmp #$04
  bne $F29F
block $F26F, 8
  lda $29,x
  and #$20
  bne $F28B
block $F275, 29
  lda $0903,y
  and #$F0
  ora #$08
  sta $0903,y
  lda $0907,y
  and #$F0
  ora #$08
  sta $0907,y
  bra $F29F
  kit_at $F28B, "the chain's hiding"

; ---- Sprite rows ------------------------------------------------------------------------------------

chunk $F2E7
; One row of two entries at $0900 + Y from the tile pair at $ECDD + X, the
; line $F9 replaced by $F0; the rest at $FFAC.
carried_inline $FFCA
entry fn_0D_F2E7, M1X1, jsr
block $F2E7, 21
  lda $ECDD,x
  sta $00
  lda $ECDE,x
  sta $01
  lda $02
  cmp #$F9
  bne $F2FB
block $F2F7, 5
  lda #$F0
  sta $02
block $F2FB, 3
  jmp $FFAC
; One row of two entries at $0800 + Y, the right tile from A; the rest at
; $FF64.
carried_inline $FF78
entry fn_0D_F2FE, M1X1, jsr
block $F2FE, 6
  sta $01
  jmp $FF64
; The row at A from the slot's entries off the picture: Y = A + the base
; byte $0B46 + X (slot 10 takes slot 9's); the two stores and the return
; at $EB9F.
entry bank_0D_F303, M1X1, jsr
block $F303, 7
  stx $9E
  cpx #$0A
  bne $F30A
block $F309, 2
  dex
block $F30A, 16
  clc
  adc $0B46,x
  tay
  lda #$F0
  ldx $9E
  jmp $EB9F

chunk $EB9F
block $EB9F, 16
.include "sprite_column_tail.inc"

chunk $FF64
block $FF64, 12
  row_kind $FF78
block $FF6C, 17
  row_mirrored $0800, $FF82, $FF76
block $FF78, 15
  row_normal $0800
block $FF82, 71
.include "sprite_pair_tail.inc"

chunk $FFAC
block $FFAC, 12
  row_kind $FFC0
block $FFB4, 17
  row_mirrored $0900, $FFCA, $FFBE
block $FFC0, 15
  row_normal $0900
block $FFCA, 71
  row_tail $0900, $FFF3

; ---- Object sprites for $0D:BE0F ------------------------------------------------------------------

chunk $F348
; The slot's large sprite at $0800 + the offset $0B51 + X: position $03B1,
; $03BC, tile 0 for selector $FD else 2, attributes $2B; its high bits 2,
; or 3 when the position minus the scroll position leaves 0-255.
entry bank_0D_F348, M1X1, jsr
block $F348, 44
  ldy $0B51,x
  lda $03B1
  sta $0800,y
  lda $03BC
  sta $0801,y
  lda #$2B
  sta $0803,y
  lda #$02
  sta $0C00,y
  lda $03EA,x
  cmp #$FD
  bne $F36C
block $F368, 5
  lda #$00
  bra $F36E
block $F36C, 2
  lda #$02
block $F36E, 44
  sta $0802,y
  lda $85,x
  sta $E5
  lda $0226,x
  sta $E4
  rep #$20
  lda $E4
  sec
  sbc $42
  sta $E4
  sep #$20
  lda $E5
  beq $F38E
block $F389, 7
  lda #$03
  sta $0C00,y
block $F38E, 6
  rts

chunk $F39C
; A group of four entries at $0800 + B (B = $0B51 + X): tiles $75 or $84
; and attributes by dp $0F, the flip bits from dp $09, lines capped at
; $F0, columns from $03B1/$03B2 and the difference $03F3 + X - $071C, the
; first two hidden by bit 7 of $03D4, high-bit bytes by $03D4 and $03D5.
entry bank_0D_F39C, M1X1, jsr
block $F39C, 14
  lda #$2C
  sta $00
  lda #$75
  ldy $0F
  cpy #$05
  beq $F3AE
block $F3A8, 7
  lda #$2A
  sta $00
  lda #$84
block $F3AE, 12
  ldy $0B51,x
  iny
at $F3B2
  jsr $EB84
block $F3B5, 24
  lda $09
  asl a
  asl a
  asl a
  asl a
  and #$C0
  ora $00
  iny
at $F3C0
  jsr $EB84
block $F3C3, 12
  dey
  dey
  lda $03BC
  cmp #$F0
  bcc $F3CE
block $F3CC, 2
  lda #$F0
block $F3CE, 6
  jsr $EB8A
; The two ADCs run without a CLC between them: both carries count.
block $F3D1, 46
  lda $03B1
  sta $0800,y
  lda $03F3,x
  sec
  sbc $071C
  sta $00
  sec
  sbc $03B1
  adc $00
  adc #$06
  sta $0804,y
  lda $03BD
  cmp #$F0
  bcc $F3F4
block $F3F2, 2
  lda #$F0
block $F3F4, 46
  sta $0809,y
  sta $080D,y
  lda $03B2
  sta $0808,y
  lda $00
  sec
  sbc $03B2
  adc $00
  adc #$06
  sta $080C,y
  lda $03D4
  asl a
  bcc $F418
block $F413, 8
  lda #$F0
at $F415
  jsr $EB8A
block $F418, 6
  lda $03D4
  beq $F425
block $F41D, 12
  lda #$01
  sta $0C00,y
  sta $0C08,y
block $F425, 6
  lda $03D5
  beq $F432
block $F42A, 12
  lda #$01
  sta $0C04,y
  sta $0C0C,y
block $F432, 6
  rts

; ---- Interpreter-only rows --------------------------------------------------------------------------

interpreted fn_0D_F700, $F700
interpreted fn_0D_F726, $F726
interpreted fn_0D_F7AD, $F7AD
interpreted fn_0D_F7DA, $F7DA

; The differential harness's inputs for these routines.
.include "bank0d_part0e_v2_cells.inc"
