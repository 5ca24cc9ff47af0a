; Program 4, bank $0D, $8800-$8FFF (and the record builder's run on to
; $9023): the rising number display $88D5 with its return-only $8898, the
; game-state dispatcher $89BD and its state routines, the text builder
; $8DBF/$8DEA, the state-advance step $8ED6 with its inner entry $8EE7 and
; the record builder $8EF0/$8F34/$8FA9 for the list at $1A00. Game states
; 4, 6, 9 and 10 are the interpreter's.
.include "kit.inc"
data_bank $0D

interpreted fn_0D_8A0D, $8A0D
interpreted fn_0D_8ABF, $8ABF
interpreted fn_0D_8AE0, $8AE0
interpreted fn_0D_8B6F, $8B6F

; ---- the rising number display ------------------------------------------------

chunk $8898
entry fn_0D_8898, M1X1, jsr
block $8898
  rts

chunk $88B1
; The two tiles of each value code (two bytes a code from $88B1) and the
; credit bytes (high nibble the delta cell, low nibble the digit) from
; $88C9: stand-in bytes, each its own, the second tile $0E for code 5.
at $88B1
  .byte $A0, $A1, $A2, $A3, $A4, $A5, $A6, $A7, $A8, $A9, $AA, $0E
  .byte $AC, $AD, $AE, $AF, $B0, $B1, $B2, $B3, $B4, $B5, $B6, $B7
at $88C9
  .byte $00, $51, $42, $33, $24, $15, $06, $57, $48, $39, $2A, $1B

; One frame of slot X's display: off when the countdown has run out, the
; credit on the count $2B, the pair moved up to line $17 and drawn.
harness_for $8898, $89BC
harness_x $00
harness_x $03, 2
harness_x $09
harness_dp_cell $9E, $00
harness_dp_cell $9E, $03, 2
.repeat 2, k
  harness_cell $7E0110 + 3 * k, $00
  harness_cell $7E0110 + 3 * k, $04, 2
  harness_cell $7E0110 + 3 * k, $06
  harness_cell $7E0110 + 3 * k, $05
  harness_cell $7E0110 + 3 * k, $0B, 2
  harness_cell $7E0110 + 3 * k, $0C
  harness_cell $7E0138 + 3 * k, $00
  harness_cell $7E0138 + 3 * k, $01
  harness_cell $7E0138 + 3 * k, $2B, 3
  harness_cell $7E0138 + 3 * k, $10
  harness_cell $7E0124 + 3 * k, $17
  harness_cell $7E0124 + 3 * k, $18
  harness_cell $7E0124 + 3 * k, $60
  harness_cell $7E0E51 + 6 * k, $00
  harness_cell $7E0E51 + 6 * k, $01
  harness_cell $7E0E50 + 6 * k, $F8
  harness_cell $7E0E50 + 6 * k, $20
.endrepeat
harness_cell $7E0119, $0C
harness_cell $7E0119, $05
harness_cell $7E0141, $00
harness_cell $7E0141, $2B
harness_cell $7E0B58, $08
harness_cell $7E0B58, $80
harness_cell $7E0B58, $00
harness_cell $7E0809, $F0
harness_cell $7E0809, $00, 2
harness_cell $7E0881, $F0
harness_cell $7E0881, $00
harness_cell $7E075A, $10
harness_cell $7E075A, $7F
harness_for_all
entry fn_0D_88D5, M1X1, jsr
block $88D5
  lda $0110,x
at $88D8
  beq $8898
blk
  cmp #$0B
  bcc :+
blk
  lda #$0B
  sta $0110,x
  cpx #$09
  beq :+
blk
  sta $0284
: blk
  tay
  lda $0138,x
  bne :+
blk
  stz $0110,x
at $88F3
  rts
: blk
  dec $0138,x
  cmp #$2B
  bne $891B
blk
  cpy #$0B
  bne :+
at $88FF
blk
  jsl $048596
blk
  lda #$05
  sta $1603
: blk
  lda $88C9,y
  lsr a
  lsr a
  lsr a
  lsr a
  tax
  lda $88C9,y
  and #$0F
  sta $0145,x
at $8918
  jsr $BB27
; The free pair: from $0B58 in steps of 8 up to $90, else $0B58's.
block $891B
  ldx $9E
  ldy $0B58
: blk
  lda $0801,y
  cmp #$F0
  beq :+
blk
  iny
  iny
  iny
  iny
  iny
  iny
  iny
  iny
  cpy #$90
  bne :-
blk
  ldy $0B58
: blk
  lda $0124,x
  cmp #$18
  bcc :+
blk
  sbc #$01
  sta $0124,x
: blk
  lda $0124,x
at $8945
  jsr $EB8A
blk
  stx $E0
  txa
  asl a
  tax
  rep #$20
  lda $0E50,x
  sta $E2
  clc
  adc #$0008
  sta $DE
  sep #$20
  ldx $E0
  stz $DD
  lda $E3
  beq :+
blk
  inc $DD
: blk
  lda $DD
  sta $0C00,y
  lda $0110,x
  stz $DD
  cmp #$06
  bcc :+
blk
  cmp #$0B
  beq :+
blk
  lda #$02
  sta $DD
: blk
  lda $DF
  beq :+
blk
  inc $DD
: blk
  lda $DD
  sta $0C04,y
  lda $E2
  sta $0800,y
  lda $DE
  sta $0804,y
  lda $0110,x
  asl a
  tax
  lda $88B1,x
  sta $0802,y
  lda $88B2,x
  sta $0806,y
  tax
  lda #$32
  sta $0803,y
  cpx #$0E
  bne :+
blk
  inc a
: blk
  sta $0807,y
  ldx $9E
  bra $89BC
  .res $89BC - *, $FF
at $89BC
  rts

; ---- the game-state dispatcher and its states -----------------------------------

chunk $89BD
; The state routine of $073C through the table at $89C5.
harness_for $89BD, $89BD
harness_seeds 48
.repeat 16, k
  harness_cell $7E073C, k
.endrepeat
harness_cell $7E073C, $49
harness_cell $7E073C, $83
harness_cell $7E073C, $8F
harness_for_all
harness_cell $7E0770, $00, 2
harness_cell $7E0770, $01
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $701FF2, $00, 2
harness_cell $701FF2, $01
harness_cell $7FFB05, $00
harness_cell $7FFB05, $7F
harness_cell $7FFB05, $80
harness_cell $7E1701, $00
harness_cell $7E0E22, $00
harness_cell $7E0E22, $01
entry fn_0D_89BD, M1X1, jsr
block $89BD
  lda $073C
  asl a
  tax
at $89C2
  jmp ($89C5,x)
jump_table $89C5, 16
  .word $89E5, $89EE, $8A32, $8A56, $8ABF, $8ED6, $8AE0, $9A4C
  .word $8ED6, $8B6F, $8A0D, $8A23, $8A28, $8B9D, $8BB3, $8BCB
; State 0: with $0770 set, the request cleared and the palette asked for.
entry fn_0D_89E5, M1X1, jsr
block $89E5
  lda $0770
  beq $8A20
blk
  ldx #$03
  bra $8A18
; State 1: the colour work of $0E:98C3 with $0744 = 2 and $0756 = 0, both
; kept.
entry fn_0D_89EE, M1X1, jsr
block $89EE
  lda $0744
  pha
  lda $0756
  pha
  stz $0756
  lda #$02
  sta $0744
at $89FE
  jsl $0E98C3
blk
  pla
  sta $0756
  pla
  sta $0744
  jmp $8BC7

chunk $8A18
; The shared code of state 0.
block $8A18
  stz $0773
  lda #$01
  sta $1200
block $8A20
  jmp $8BC7
; State 11: the next state once $0E22 is 0 (inside $0E:98B8).
entry fn_0D_8A23, M1X1, jsr
block $8A23
  jsl $0E98B8
block $8A27
  rts
; State 12.
entry fn_0D_8A28, M1X1, jsr
block $8A28
  inc $073C
at $8A2B
  rts
; The request code in A, then the next state.
block $8A2C
  sta $0773
  jmp $8BC7
; State 2: text 0, patched when $0753 is set.
entry fn_0D_8A32, M1X1, jsr
block $8A32
  lda #$00
at $8A34
  jsr $8DBF
blk
  lda $0753
  beq :+
blk
  lda #$15
  sta $1706
  lda #$1E
  sta $1708
  lda #$12
  sta $170A
  sta $170E
  lda #$10
  sta $170C
: blk
  jmp $8BC7
; State 3: the digit records, then one record of three words at the
; list's end (the saved digits in place of $075F/$075C when allowed).
entry fn_0D_8A56, M1X1, jsr
block $8A56
  jsr $BB2D
blk
  rep #$30
  ldx $1700
  lda #$7358
  sta $1702,x
  lda #$0500
  sta $1704,x
  sep #$20
  lda $075F
  inc a
  sta $1706,x
  lda #$20
  sta $1707,x
  sta $1709,x
  sta $170B,x
  lda #$24
  sta $1708,x
  lda $075C
  inc a
  sta $170A,x
  lda #$FF
  sta $170C,x
  lda $0770
  bne :+
blk
  lda $701FF2
  bne :+
blk
  lda $7FFB05
  bmi :+
blk
  lda $7FFB00
  inc a
  sta $1706,x
  lda $7FFB01
  inc a
  sta $170A,x
: blk
  rep #$20
  txa
  clc
  adc #$000A
  sta $1700
  sep #$30
  jmp $8BC7
at $8ABF

chunk $8ADA
; The state index two higher.
entry fn_0D_8ADA, M1X1, jsr
block $8ADA
  inc $073C
  jmp $8BC7
at $8AE0

chunk $8B9D
; State 13: with $0770 set the mode step moves on, else the run of words
; of $0F:E893 and upload request 5.
entry fn_0D_8B9D, M1X1, jsr
block $8B9D
  lda $0770
  bne $8BD0
at $8BA2
blk
  jsl $0FE893
blk
  stz $0EC2
  lda #$80
  sta $0ED6
  lda #$05
  jmp $8A2C
; State 14: with $0770 set the mode step moves on, else $0300-$04FF
; cleared and the list's start rewritten.
carried_inline $8BBA
entry fn_0D_8BB3, M1X1, jsr
block $8BB3
  lda $0770
  bne $8BD0
blk
  ldx #$00
; A into $0300 + X and $0400 + X, X down to 1 (from 0 all 256).
entry fn_0D_8BBA, M1X1, jsr
block $8BBA
  sta $0300,x
  sta $0400,x
  dex
  bne $8BBA
at $8BC3
blk
  jsl $0FF317
; The next state.
block $8BC7
  inc $073C
at $8BCA
  rts
; State 15: the digit records of $FA, then the next mode step.
entry fn_0D_8BCB, M1X1, jsr
block $8BCB
  lda #$FA
at $8BCD
  jsr $BB30
; The next mode step.
block $8BD0
  inc $0772
at $8BD3
  rts

; ---- the text builder --------------------------------------------------------------

chunk $8BD4
; The texts (stand-in bytes): text i at offset $10 i (text 9 at $0110, so
; that the offset's high byte counts), i + 3 bytes of $i0 + k each, then
; $FF; text 8 is empty.
.repeat 9, i
  .if i = 8
    .byte $FF
    .res 15, $EE
  .else
    .repeat i + 3, k
      .byte i * $10 + k + 1
    .endrepeat
    .byte $FF
    .res 12 - i, $EE
  .endif
.endrepeat
  .res $8BD4 + $110 - *, $FF
.repeat 12, k
  .byte $90 + k
.endrepeat
  .byte $FF
  .res $8D39 - *, $FF
at $8D39
; The appended text, its $FF included.
  .byte $58, $A0, $00, $0B, $C1, $C2, $C3, $C4, $C5, $C6, $C7, $C8, $FF
  .res $8D7A - *, $FF
at $8D7A
  .byte $D0, $D1, $D2, $D3, $D4, $D5, $D6, $D7, $D8, $D9
at $8D84
  .byte $E0, $E1, $E2, $E3, $E4, $E5, $E6, $E7, $E8, $E9
at $8D8E
  .byte $F0, $F1, $F2, $F3, $F4, $F5, $F6, $F7, $F8, $F9
at $8D98
  .byte $31, $32, $33, $34, $35, $36, $37, $38, $39, $3A, $3B
at $8DA3
  .byte $00, $10, $20, $30, $40, $50, $60, $70, $80, $10
at $8DAD
  .byte $00, $00, $00, $00, $00, $00, $00, $00, $00, $01

; Selector 0's text index: 1 when $077A is set (the path comes back here
; from $8DBF).
block $8DB7
  lda $077A
  beq $8DD4
block $8DBC
  iny
  bra $8DD4

; A text of the selector in A at the list's start; selector 1 writes the
; lives and the two counts into it, 0, 2 and 3 may overlay it, 4 and above
; append a second text at the list's offset.
harness_for $8DB7, $8ED5
harness_a $00
harness_a $01, 2
harness_a $02
harness_a $03
harness_a $80
harness_a $83
harness_a $05
harness_cell $7E077A, $00
harness_cell $7E077A, $01
harness_cell $7E075F, $08
harness_cell $7E075F, $02
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0770, $00
harness_cell $7E0770, $03
harness_cell $7E0761, $00
harness_cell $7E0761, $80
harness_cell $7E075A, $08
harness_cell $7E075A, $09
harness_cell $7E075A, $FF
harness_cell $7E075A, $63
harness_cell $7E075A, $E5
harness_cell $7E1700, $00
harness_cell $7E1700, $F8
harness_for_all
carried_inline $8DEA
entry fn_0D_8DBF, M1X1, jsr
block $8DBF
  pha
  asl a
  tay
  beq $8DB7
blk
  cpy #$04
  bcc $8DD4
blk
  cpy #$08
  bcc :+
blk
  ldy #$08
: blk
  lda $077A
  bne $8DD4
blk
  iny
block $8DD4
  sty $F3
  ldx $8DA3,y
  lda $075F
  cmp #$08
  bne $8DEA
blk
  cpy #$07
  bne $8DEA
blk
  dey
  ldx $8DA3,y
  sty $F3
; The shared path: Y the text index, X its offset's low byte, the
; selector on the stack (the guest pulls it without having pushed it
; here).
harness_for $8DEA, $8DEA
harness_pushed $00
harness_pushed $01, 2
harness_pushed $02
harness_pushed $03
harness_pushed $04
harness_cell $7E077A, $00
harness_cell $7E077A, $01, 3
harness_cell $7E0770, $00
harness_cell $7E0770, $03
harness_cell $7E0761, $00
harness_cell $7E0761, $80
harness_dp_cell $F3, $04
harness_dp_cell $F3, $06
harness_dp_cell $F3, $07
harness_for_all
entry fn_0D_8DEA, M1X1, jsr, pushed_ysel10_xsel16
block $8DEA
  rep #$30
  lda $8DAD,y
  xba
  and #$FF00
  sta $DE
  txa
  ora $DE
  tax
  sep #$20
  ldy #$0000
: blk
  lda $8BD4,x
  cmp #$FF
  beq :+
blk
  sta $1702,y
  inx
  iny
  bra :-
: blk
  sta $1702,y
  sep #$10
  pla
  tax
  cmp #$04
  bcs $8E1C
blk
  dex
  beq $8E1F
blk
  bra $8E68
block $8E1C
  jmp $8EB3
; Selector 1: the lives plus one in decimal digits, $075F + 1 and
; $075C + 1.
block $8E1F
  lda $075A
  inc a
  cmp #$0A
  bcc p01_ones
blk
  stz $E4
  stz $E5
: blk
  sec
  sbc #$64
  bcc :+
blk
  inc $E4
  bra :-
: blk
  clc
  adc #$64
: blk
  sec
  sbc #$0A
  bcc :+
blk
  inc $E5
  bra :-
: blk
  clc
  adc #$0A
  sta $E6
  lda $E4
  beq :+
blk
  sta $170E
: blk
  lda $E5
  sta $1710
  lda $E6
p01_ones:
blk
  sta $1712
  ldy $075F
  iny
  sty $172C
  ldy $075C
  iny
  sty $1730
  bra $8E67
  .res $8E67 - *, $FF
at $8E67
  rts
; Selectors 0, 2 and 3: the overlay when $077A is set and the bit of
; $0753 (inverted for selector 2 unless $0770 is 3 or $0761 has bit 7).
block $8E68
  lda $077A
  beq $8EB2
blk
  lda $0753
  dex
  bne p01_bit
blk
  ldy $0770
  cpy #$03
  beq p01_bit
blk
  ldy $0761
  bmi p01_bit
blk
  eor #$01
p01_bit:
blk
  lsr a
  bcc $8EB2
blk
  ldy #$09
  lda $F3
  cmp #$04
  beq p01_pair
blk
  cmp #$06
  beq p01_pair
: blk
  lda $8D8E,y
  sta $1706,y
  dey
  bpl :-
blk
  bra $8EB2
p01_pair:
: blk
  lda $8D7A,y
  sta $1706,y
  lda $8D84,y
  sta $1714,y
  dey
  bpl :-
blk
  bra $8EB2
  .res $8EB2 - *, $FF
block $8EB2
  rts
; Selectors 4 and above: the second text at the list's offset and one of
; its bytes from $8D98 by the selector minus $80.
block $8EB3
  pha
  ldy $1700
  phx
  ldx #$00
: blk
  lda $8D39,x
  sta $1702,y
  iny
  inx
  cmp #$FF
  bne :-
blk
  plx
  pla
  sec
  sbc #$80
  tax
  sty $1700
  lda $8D98,x
  sta $16F9,y
at $8ED5
  rts

; ---- the state-advance step ---------------------------------------------------------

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

; ---- the record builder for the list at $1A00 ------------------------------------

; One record at $1A02 + $1A00: the address bytes $0720/$0721, $3D80, four
; words $0024, then two table words for each of the cells $06A1-$06AD;
; the end mark, the $0ECE count and $0E:87FF, the address step and
; request 6.
harness_for $8EF0, $9023
harness_seeds 48
harness_cell $7E0EC9, $00, 4
harness_cell $7E0EC9, $01
harness_cell $7E0EE7, $00
harness_cell $7E0EE7, $05
harness_cell $7E06A1, $00, 2
harness_cell $7E06A1, $41
harness_cell $7E06A1, $C2
harness_cell $7E06A1, $83
harness_cell $7E06AC, $00
harness_cell $7E06AC, $01
harness_cell $7E06AC, $02
harness_cell $7E06AC, $03
harness_cell $7E06AC, $04
harness_cell $7E06AC, $05
harness_cell $7E071F, $00
harness_cell $7E071F, $01
harness_cell $7E0743, $00, 3
harness_cell $7E0743, $01
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01, 4
harness_dp_cell $5C, $03
harness_dp_cell $01, $00
harness_cell $7E1A01, $00
harness_cell $7E1701, $00
harness_cell $7E0ECE, $00
harness_cell $7E0ECF, $00
harness_cell $7E0ECF, $01
harness_cell $7E0721, $1F
harness_cell $7E0721, $FF
harness_cell $7E0721, $05
harness_for_all
carried_inline $8F34
carried_inline $8FA9
entry fn_0D_8EF0, M1X1, jsr
block $8EF0
  lda $0EC9
  bne $8EEF
blk
  rep #$30
  ldy $1A00
  sty $00
  lda $0720
  sta $1A02,y
  xba
  sta $0ECC
  lda #$3D80
  sta $1A04,y
  lda #$0024
  sta $1A06,y
  sta $1A08,y
  sta $1A0A,y
  sta $1A0C,y
  sep #$30
  ldx #$00
  lda $0EE7
  beq $8F34
blk
  sta $0EE6
  lda $0720
  sta $0EF5
  lda $0721
  inc a
  sta $0EF4
; Entered at its own row: the cells from X on (the last one, or all
; thirteen), written at the record $1A00 names, and the word the close
; tests after the last.
harness_for $8F34, $8F34
harness_x $0C, 2
harness_x $00
harness_dp_cell $00, $00
harness_cell $7E1A00, $00
harness_cell $7E1A0A, $24
harness_cell $7E1A0A, $A4
harness_cell $7E1A0A, $08
harness_cell $7E1A0B, $00
harness_cell $7E1A0B, $10
harness_cell $7E1A0B, $0A
harness_for_all
; One cell X: the words of its table entry after the header.
entry fn_0D_8F34, M1X1, jsr
block $8F34
  stx $02
  lda $06A1,x
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  tay
  lda $910B,y
  sta $06
  lda $910F,y
  sta $07
  rep #$30
  lda $06A1,x
  and #$003F
  asl a
  asl a
  asl a
  sta $03
  lda $071F
  lsr a
  bcs :+
blk
  lda #$0004
  bra :++
: blk
  lda #$0000
: blk
  clc
  adc $03
  tay
  ldx $00
  lda ($06),y
  sta $1A0E,x
  iny
  iny
  lda ($06),y
  sta $1A10,x
  inc $00
  inc $00
  inc $00
  inc $00
  sep #$30
  ldx $02
  inx
  cpx #$0D
  bcs :+
at $8F88
blk
  jmp $8F34
; Both tile words $18A2/$18A3 in place of the four $0024 words.
: blk
  rep #$30
  ldy $1A00
  lda $1A0E,y
  cmp #$18A2
  beq :+
blk
  cmp #$18A3
  bne $8FA9
: blk
  sta $1A06,y
  sta $1A08,y
  sta $1A0A,y
  sta $1A0C,y
; Entered at its own row: the record at $1A02 + 0, its word ten bytes
; before the end each value the tests name.
harness_for $8FA9, $8FA9
harness_dp_cell $00, $00
harness_cell $7E1A06, $24
harness_cell $7E1A06, $A4
harness_cell $7E1A06, $08
harness_cell $7E1A06, $6A
harness_cell $7E1A07, $00
harness_cell $7E1A07, $10
harness_cell $7E1A07, $0A
harness_cell $7E1A07, $08
harness_for_all
; The record closed at dp $00 + 14.
entry fn_0D_8FA9, M0X0, jsr
block $8FA9
  lda $00
  clc
  adc #$000E
  tay
  lda #$FFFF
  sta $1A02,y
  sty $1A00
  lda $0743
  and #$00FF
  bne $9007
blk
  lda $5C
  and #$00FF
  beq $9007
blk
  cmp #$0003
  beq $9007
blk
  lda $19F8,y
  cmp #$086A
  beq :+
blk
  cmp #$0863
  bne :++
: blk
  inc $0ECE
: blk
  lda $19F8,y
  cmp #$0024
  beq :+
blk
  cmp #$10A4
  beq :+
blk
  cmp #$0A08
  bne $9003
blk
  lda $0ECE
  and #$FF00
  sta $0ECE
  bra $9003
: blk
  lda $0ECE
  ora #$0100
  sta $0ECE
block $9003
  jsl $0E87FF
block $9007
  sep #$30
  inc $0721
  lda $0721
  and #$1F
  bne :+
blk
  stz $0721
  lda $0720
  eor #$04
  sta $0720
: blk
  lda #$06
  sta $0773
at $9023
  rts

chunk $910B
; The entry tables' addresses by the cell's top two bits (stand-in bytes:
; four tables 8 bytes apart, so that each entry reads as its neighbour's
; in the next table).
at $910B
  .byte $13, $1B, $23, $2B
at $910F
  .byte $91, $91, $91, $91
; The entries: the words the record's tests look at, then a fill of words
; each its own.
  .word $18A2, $0101, $086A, $0202
  .word $0024, $18A3, $10A4, $0303
  .word $0A08, $0404, $0863, $0505
  .word $0606, $0A08, $0707, $0024
  .word $0863, $10A4, $086A, $0808
  .word $1234, $18A2, $0A08, $0909
.repeat 264, k
  .word $4000 + k * 3
.endrepeat
