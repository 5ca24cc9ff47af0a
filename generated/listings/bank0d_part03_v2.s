; Program 4, bank $0D, $9800-$9FFF: the digit counters and records, the
; blinking cursor, game state 7 $9A4C, the reset $9D11 with its tail
; $9D66, the area start-up $9D90 (and its last part $9E1D), mode step 2
; $9E5A, the level start $9ED1, the life loss $9F7E (with its tail
; $A009-$A025, code of no other routine), the mode-step dispatcher $9FC6
; and mode step 0 $9FD4.
.include "kit.inc"
data_bank $0D

interpreted fn_0D_9FEC, $9FEC
interpreted fn_0D_9E3F, $9E3F

chunk $9CF0
; The block of $0B45-$0B61 that mode step 2 loads (stand-in bytes, each
; its own).
at $9CF0
.repeat 29, k
  .byte $60 + k
.endrepeat

chunk $9D11
; The reset: the display shadows, one colour, the list emptied; the work
; RAM below $0800 cleared, keeping $07C8-$07FF only when the six kept
; digits are digits and $07FF is $A5; then the reset tail.
entry fn_0D_9D11, M1X1, jsr
block $9D11
  lda #$80
  sta $1201
  lda #$FF
  sta f:$001102
  lda #$7F
  sta f:$001103
  inc $1200
  lda #$FF
  sta $1702
  sta $1703
  lda #$09
  sta $120D
  lda #$10
  sta $120B
  lda #$20
  sta $120A
  lda #$20
  sta $0EE0
  lda #$40
  sta $0EE1
  lda #$80
  sta $0EE2
  ldx #$05
  ldy #$FE
: blk
  lda $07C8,x
  cmp #$0A
  bcs $9D62
blk
  dex
  bpl :-
blk
  lda $07FF
  cmp #$A5
  bne $9D62
blk
  ldy #$C7
block $9D62
  jsl $0FF733
; The reset tail: the marker, more of the work RAM cleared, the area byte,
; the area start-up.
entry fn_0D_9D66, M1X1, jsr
block $9D66
  lda #$A5
  sta $07FF
  sta $07B7
  stz $0EF6
  stz $0EF9
  stz $0EF7
  stz $0EF8
  ldy #$6F
at $9D7C
  jsl $0FF733
blk
  lda #$18
  sta $07B2
at $9D85
  jsl $0EC34C
at $9D89
blk
  jsr $9D90
blk
  stz $0E7F
at $9D8F
  rts
; Mode step 0 of $AB70: the area prepared from the start value, the
; scroll words, the area set-up, then the next mode step.
carried_inline $9E1D
entry fn_0D_9D90, M1X1, jsr
block $9D90
  lda $075F
  cmp #$0D
  bcc :+
at $9D97
blk
  jsl $0EC34C
: blk
  ldy #$4B
at $9D9D
  jsl $0FF733
blk
  lda #$00
  ldx #$29
: blk
  sta $0788,x
  dex
  bpl :-
blk
  lda $075B
  ldy $0752
  beq :+
blk
  lda $0751
: blk
  sta $071A
  sta $0725
  sta $0728
  phy
  rep #$20
  and #$00FF
  xba
  sta $42
  lsr a
  sta $0EFD
  lsr a
  sta $0EEE
  sep #$20
  ply
at $9DD3
  jsr $AD3E
blk
  ldy #$00
  and #$01
  beq :+
blk
  ldy #$04
: blk
  sty $0720
  stz $0721
  asl a
  asl a
  asl a
  asl a
  sta $06A0
  lda #$FF
  sta $1300
  sta $1301
  sta $1302
  sta $1303
  sta $1304
  lda #$0B
  sta $071E
at $9E01
  jsl $0EC3BD
blk
  lda $07FB
  bne :+
blk
  lda $075F
  cmp #$03
  bcc $9E1D
blk
  bne :+
blk
  lda $075C
  cmp #$03
  bcc $9E1D
: blk
  inc $06CC
entry fn_0D_9E1D, M1X1, jsr
block $9E1D
  lda $075B
  beq :+
blk
  lda #$02
  sta $0710
: blk
  lda $DB
  cmp #$07
  beq :+
blk
  cmp #$41
  beq :+
blk
  lda #$80
  sta $1602
: blk
  lda #$01
  sta $0E7F
  inc $0772
at $9E3E
  rts

chunk $9E5A
; Mode step 2 of $AB70: the object area and some state cleared, the block
; at $0B41-$0B61, the flag store, then the next mode step.
entry fn_0D_9E5A, M1X1, jsr
block $9E5A
  lda #$02
  sta $0E7F
  lda #$20
  tsb $1601
  lda #$00
  sta $1201
  sta $0774
  sta $0F04
  sta $0F02
  tay
: blk
  sta $0300,y
  iny
  bne :-
blk
  sta $0759
  sta $0769
  sta $0728
  lda #$FF
  sta $03A0
  sta $1702
  lda $071A
  and #$01
  sta $0F05
  lda #$38
  sta $0B43
  lda #$48
  sta $0B42
  lda #$58
  sta $0B41
  ldx #$1C
: blk
  lda $9CF0,x
  sta $0B45,x
  dex
  bpl :-
at $9EAC
blk
  jsr $A04E
blk
  inc $0722
  inc $0772
at $9EB5
  rts

chunk $9A4C
; Game state 7: the mode step moves on after the last life, else the game
; state (with the upload request once).
entry fn_0D_9A4C, M1X1, jsr
block $9A4C
  lda $0770
  cmp #$03
  beq $9A69
blk
  lda $0F07
  bne :+
blk
  lda #$1D
  sta $0773
  inc $0F07
: blk
  lda #$00
  sta $0774
  inc $073C
at $9A68
  rts
block $9A69
  lda #$20
  sta $07B0
  lda #$1E
  sta $0773
  inc $0772
at $9A76
  rts

chunk $9EB6
; The start tables of the level start (stand-in bytes: each entry its own
; value, so that a wrong index shows): $0219 by $0752, the X index by
; $0752 from 2 on, $0237 and $0256 by X, the timer's hundreds by $0715.
at $9EB6
  .byte $11, $12
at $9EB8
  .byte $23, $24, $02, $01
at $9EBC
  .byte $31, $32, $33, $34, $35, $36, $37, $38, $39
at $9EC5
  .byte $41, $42, $43, $44, $45, $46, $47, $48
at $9ECD
  .byte $05, $06, $04, $07

; The level start: the start cells, slot 0's box, the fixed colour, the
; timer reload, the objects, then sub-state 7.
entry fn_0D_9ED1, M1X1, jsr
block $9ED1
  lda $071A
  sta $78
  lda #$28
  sta $070A
  lda #$01
  sta $0202
  sta $BB
  stz $28
  dec $0480
  ldy #$00
  sty $075B
  lda $5C
  bne :+
blk
  iny
: blk
  sty $0704
  ldx $0710
  ldy $0752
  cpy #$00
  beq :+
blk
  cpy #$01
  beq :+
blk
  ldx $9EB8,y
: blk
  lda $9EB6,y
  sta $0219
  lda $9EBC,x
  sta $0237
  lda $9EC5,x
  sta $0256
  ldx #$00
at $9F19
  jsr $E9A9
at $9F1C
blk
  jsl $0E98C3
blk
  lda $0715
  beq :+
blk
  tay
  lda $0757
  beq :+
blk
  lda $9ECD,y
  sta $07E9
  lda #$01
  sta $07EB
  stz $07EA
  stz $0757
  stz $07AF
: blk
  lda $0758
  beq :+
blk
  lda #$03
  sta $28
  ldx #$00
at $9F4A
  jsr $BCE2
blk
  lda #$F0
  sta $44
  ldx #$09
  ldy #$00
at $9F55
  jsr $B7C9
: blk
  ldy $5C
  bne :+
at $9F5C
blk
  jsr $B542
: blk
  lda #$07
  sta $0F
at $9F63
  rts

chunk $9F64
; The restart points, two a byte (stand-in bytes, each nibble its own).
at $9F64
  .byte $10, $32, $54, $76, $98, $BA, $DC, $FE, $21, $43, $65, $87, $A9
  .byte $CB, $ED, $0F, $12, $34, $56, $78, $9A, $BC, $DE, $F0, $13, $57

; The life loss: none left ends the game's mode, else the restart point,
; the exchanged play cells, the area again and mode step 0.
entry fn_0D_9F7E, M1X1, jsr
block $9F7E
  lda #$01
  sta $0E7F
  sta $0E67
  stz $0722
  dec $075A
  bpl :+
blk
  stz $0772
  lda #$03
  sta $0770
at $9F96
  rts
: blk
  lda $075F
  asl a
  tax
  lda $075C
  and #$02
  beq :+
blk
  inx
: blk
  ldy $9F64,x
  lda $075C
  lsr a
  tya
  bcs :+
blk
  lsr a
  lsr a
  lsr a
  lsr a
: blk
  and #$0F
  cmp $071A
  beq :+
blk
  bcc :+
blk
  lda #$00
: blk
  sta $075B
at $9FC0
  jsr $A026
blk
  jmp $A009

; The mode-step dispatcher: step 0, the game-state dispatcher, step 2 on
; the interpreter.
entry fn_0D_9FC6, M1X1, jsr
block $9FC6
  lda $0772
  asl a
  tax
at $9FCB
  jmp ($9FCE,x)
jump_table $9FCE, 3
  .word $9FD4, $89BD, $9FEC
; Mode step 0: the game state, the cursor, the sound request, the step.
entry fn_0D_9FD4, M1X1, jsr
block $9FD4
  stz $073C
  stz $0722
  stz $0F06
  stz $0B78
  lda #$0A
  sta $1602
  inc $0774
  inc $0772
at $9FEB
  rts

chunk $A009
; The life loss's tail: the area for the restart, the power cells, mode
; step 0 with one more life lost.
block $A009
  jsl $0EC34C
blk
  lda #$01
  sta $0754
  inc $0757
  stz $0747
  stz $0756
  stz $0F
  stz $0772
  lda #$01
  sta $0770
at $A025
  rts

chunk $981F
; The digit-row records (stand-in bytes, each its own value): per selector
; d the VRAM address's low byte, the step and length bits and the digit
; count n; then the index just past each row's last digit.
at $981F
  .byte $41, $00, $06, $00
  .byte $42, $00, $02, $00
  .byte $43, $00, $03, $00
  .byte $44, $00, $04, $00
  .byte $45, $00, $05, $00
  .byte $46, $00, $06, $00
at $9837
  .byte $06, $0C, $11, $16, $1B, $24

; Two selectors in A, low nibble first: a record for each that names a row.
carried_inline $9848
entry fn_0D_983D, M1X1, jsr
block $983D
  sta $00
at $983F
  jsr $9848
blk
  lda $00
  lsr a
  lsr a
  lsr a
  lsr a
; One selector: the record of its digit row at the end of the list.
entry fn_0D_9848, M1X1, jsr
block $9848
  clc
  adc #$01
  and #$0F
  cmp #$06
  bcs $98A9
blk
  pha
  asl a
  asl a
  tay
  ldx #$20
  lda #$58
  cpy #$00
  bne :+
blk
  lda #$02
  ldx #$08
: blk
  stx $F9
  ldx $1700
  sta $1702,x
  lda $981F,y
  sta $1703,x
  lda $9820,y
  sta $1704,x
  lda $9821,y
  sta $03
  asl a
  dec a
  sta $1705,x
  stx $02
  plx
  lda $9837,x
  sec
  sbc $03
  tay
  ldx $02
: blk
  lda $07C8,y
  sta $1706,x
  lda $F9
  sta $1707,x
  inx
  inx
  iny
  dec $03
  bne :-
blk
  lda #$FF
  sta $1706,x
  inx
  inx
  inx
  inx
  stx $1700
block $98A9
  rts

; Six signed digit deltas added to the row ending at $07C8 + Y, with carry
; and borrow; then the deltas cleared.
entry fn_0D_98AA, M1X1, jsr, ysel36
block $98AA
  lda $0770
  beq $98C5
blk
  ldx #$05
: blk
  clc
  lda $0145,x
  adc $07C8,y
  bmi $98D2
blk
  cmp #$0A
  bcs $98D9
block $98BE
  sta $07C8,y
  dey
  dex
  bpl :-
block $98C5
  ldx #$06
  lda #$00
: blk
  sta $0144,x
  dex
  bpl :-
blk
  nop
  nop
at $98D1
  rts
; A negative sum: 9, and a borrow from the next delta.
block $98D2
  lda #$09
  dec $0144,x
  bra $98BE
; Ten or more: a carry into the next delta; out of the top digit the five
; below it are 9 and the top one $13 - 10.
block $98D9
  cpx #$00
  bne :++
blk
  ldx #$04
  lda #$09
: blk
  sta $07CF,x
  dex
  bpl :-
blk
  inx
  lda #$13
: blk
  sec
  sbc #$0A
  inc $0144,x
  bra $98BE

; The row at $07CE kept at $07C8 when it is not smaller.
entry fn_0D_98F2, M1X1, jsr
block $98F2
  phd
  sec
  ldx #$05
  ldy #$05
  lda #$07
  xba
  lda #$00
  tcd
: blk
  lda $CE,x
  sbc $07C8,y
  dex
  dey
  bpl :-
blk
  bcc :++
blk
  inx
  iny
: blk
  lda $CE,x
  sta $07C8,y
  inx
  iny
  cpy #$06
  bne :-
: blk
  pld
at $9917
  rts

interpreted fn_0D_99A5, $99A5

chunk $9979
; The cursor sprite and its vertical positions (stand-in bytes).
at $9979
  .byte $30, $00, $2E, $20
at $997D
  .byte $90, $A0, $B0, $C0, $D0

chunk $99CA
; The blinking cursor: $1603 restarts the count; the sprite at $0800.
entry fn_0D_99CA, M1X1, jsr
block $99CA
  lda $1603
  beq $99D2
blk
  stz $0B78
entry bank_0D_99D2, M1X1, jsr
block $99D2
  inc $0B78
  lda $0B78
  and #$10
  lsr a
  lsr a
  lsr a
  lsr a
  ora #$02
  sta $0C00
  ldy #$03
: blk
  lda $9979,y
  sta $0800,y
  dey
  bpl :-
blk
  ldy $0F06
  lda $997D,y
  sta $0801
at $99F7
  rts

; The differential harness's inputs for these routines.
.include "bank0d_part03_v2_cells.inc"
