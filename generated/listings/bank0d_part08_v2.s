; Program 4, bank $0D, $C000-$C7FF: the timed-record start $C06E, the entry
; table clears $C124 and $C13D, the slot state check $C250 with the
; table-matched trigger $C2E9 and the pending state $C354, the lowering
; step $C2A4, the scale $C4A7, the state dispatch $C4B9 and the slot resets
; $C587, $C597 and $C5E1. $C000-$C06D is the code of $0D:BFED (the window
; below). The interpreter-only rows of this range have no code here.
.include "kit.inc"
data_bank $0D
block_sites

interpreted fn_0D_C089, $C089
interpreted fn_0D_C0C0, $C0C0
interpreted fn_0D_C14F, $C14F
interpreted fn_0D_C367, $C367
interpreted fn_0D_C3EF, $C3EF
interpreted fn_0D_C461, $C461

; ---- Timed record, lone return, entry table clears -----------------------------

chunk $C06E
; Record X takes A as its active flag, age 0, slot X's position and the
; entry byte $0238,X + 8.
entry bank_0D_C06E, M1X1, jsr
block $C06E, 47
  sta $0E9D,x
  stz $0EA2,x
  lda $021A,x
  sta $0EAC,x
  lda $79,x
  sta $0EA7,x
  lda $0238,x
  clc
  adc #$08
  sta $0EB1,x
at $C088
  rts

chunk $C123
entry fn_0D_C123, M1X1, jsr
block $C123, 6
  rts

; All 128 entries of $0800-$09FF cleared ($F0 in their second bytes), and
; their flag bytes at $0C00-$0DFF.
entry fn_0D_C124, M1X1, jsr
block $C124, 7
  phx
  ldx #$00
  lda #$F0
block $C129, 30
  sta $0801,x
  sta $0901,x
  stz $0C00,x
  stz $0D00,x
  inx
  inx
  inx
  inx
  bne $C129
block $C13B, 10
  plx
  rts

; Entries $34-$3B cleared.
entry bank_0D_C13D, M1X1, jsr
block $C13D, 7
  phy
  ldy #$D0
  lda #$F0
block $C142, 17
  sta $0801,y
  iny
  iny
  iny
  iny
  cpy #$F0
  bne $C142
block $C14D, 10
  ply
at $C14E
  rts

; ---- Slot state check and table-matched trigger ---------------------------------

chunk $C250
; Bit 7: the linked slot's byte decides whether the state is cleared; a
; zero state runs the trigger unless $071F's low bits are all set; any
; other state goes to the type dispatch $CBB0.
entry fn_0D_C250, M1X1, jsr
block $C250, 6
  bit $10,x
  bmi $C267
block $C254, 6
  lda $10,x
  beq $C25B
block $C258, 3
  jmp $CBB0
block $C25B, 10
  lda $071F
  and #$07
  cmp #$07
  beq $C273
block $C264, 3
  jmp $C2E9
block $C267, 14
  lda $10,x
  and #$0F
  tay
  lda a:$0010,y
  bne $C273
block $C271, 4
  sta $10,x
block $C273, 6
  rts

; The trigger's rows (stand-in bytes): $075F, $0725 and $0237 of row k are
; $50 + k, $60 + k and $70 + k, but row 3 holds row 9's; the limits are
; distinct, 2 for row 9.
at $C274
  .byte $50, $51, $52, $59, $54, $55, $56, $57, $58, $59, $5A, $5B
  .byte $60, $61, $62, $69, $64, $65, $66, $67, $68, $69, $6A, $6B
  .byte $70, $71, $72, $79, $74, $75, $76, $77, $78, $79, $7A, $7B
at $C298
  .byte $09, $0A, $0B, $05, $0C, $01, $0D, $0E, $0F, $02, $10, $11

; Five cells lowered by 4 and four cleared; $072C from bank $0E's table.
entry bank_0D_C2A4, M1X1, jsr
block $C2A4, 102
  lda $78
  sec
  sbc #$04
  sta $78
  lda $0725
  sec
  sbc #$04
  sta $0725
  lda $071A
  sec
  sbc #$04
  sta $071A
  lda $071B
  sec
  sbc #$04
  sta $071B
  lda $072A
  sec
  sbc #$04
  sta $072A
  stz $073B
  stz $072B
  stz $0739
  stz $073A
  phx
  tyx
  lda $0EC4E0,x
  sta $072C
  stz $0EDB
  plx
at $C2E8
  rts

; The row search from row 11 down, the counts and the request byte, then
; the code of $C354 as this body's own.
carried_inline $C354
entry fn_0D_C2E9, M1X1, jsr
block $C2E9, 6
  lda $0745
  beq $C354
block $C2EE, 6
  lda $0726
  bne $C354
block $C2F3, 2
  ldy #$0C
block $C2F5, 4
  dey
  bmi $C354
block $C2F8, 10
  lda $075F
  cmp $C274,y
  bne $C2F5
block $C300, 10
  lda $0725
  cmp $C280,y
  bne $C2F5
block $C308, 10
  lda $0237
  cmp $C28C,y
  bne $C2F5
block $C310, 7
  lda $28
  cmp #$00
  bne $C325
block $C316, 12
  inc $06D9
  lda $0EDB
  bne $C332
block $C31E, 9
  lda #$29
  sta $1603
  bra $C332
block $C325, 6
  lda $0EDB
  bne $C332
block $C32A, 10
  lda #$2A
  sta $1603
  sta $0EDB
block $C332, 16
  inc $06DA
  lda $06DA
  cmp $C298,y
  bne $C351
block $C33D, 10
  lda $06D9
  cmp $C298,y
  beq $C34B
block $C345, 6
  jsr $C2A4
block $C348, 6
  jsr $D462
block $C34B, 8
  stz $06DA
  stz $06D9
block $C351, 4
  stz $0745
; The pending state number: none hands over to $C367, else the slot takes
; it and the interpreter goes on at $C461.
entry fn_0D_C354, M1X1, jsr
block $C354, 6
  lda $06CD
  beq $C367
block $C359, 21
  sta $1C,x
  lda #$01
  sta $10,x
  stz $29,x
  stz $06CD
  jmp $C461

; ---- Scale, state dispatch, slot resets -------------------------------------------

chunk $C4A7
; A's top three bits as a number, 9 more when $07FB is set.
entry bank_0D_C4A7, M1X1, jsr
block $C4A7, 19
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  pha
  lda $07FB
  beq $C4B7
block $C4B2, 11
  pla
  clc
  adc #$09
  pha
block $C4B7, 10
  pla
at $C4B8
  rts

; A state below $15 moves the slot's entry byte down 8 and marks $03D9,X;
; every state then leaves by the jump through the table at $C4DD, which
; the interpreter makes.
entry fn_0D_C4B9, M1X1, jsr
block $C4B9, 8
  lda $1C,x
  cmp #$15
  bcs $C4CE
block $C4BF, 22
  tay
  lda $0238,x
  adc #$08
  sta $0238,x
  lda #$01
  sta $03D9,x
  tya
; Printed as 23 with the jump at $C4DA, which the interpreter runs and
; charges (see NOTES.md).
block $C4CE
  asl a
  tay
  lda $C4DD,y
  sta $04
  lda $C4DE,y
  sta $05
handover $C4DA
; For the harness only: the jump through dp $04-$05 stands in as a return.
  rts
  .byte $FF, $FF
; The state table (stand-in words, low byte k and high byte k EOR $5A, so
; that a wrong index or a swapped byte shows), up to the speed bytes.
at $C4DD
  .repeat 84, k
    .byte k, k ^ $5A
  .endrepeat
; The start speeds (stand-in bytes).
at $C585
  .byte $11, $EE

; The slot's speed from the table by $076A, side 2, $0490,X = 3, and the
; speed of element X+1 cleared.
entry fn_0D_C587, M1X1, jsr
block $C587, 8
  ldy #$01
  lda $076A
  bne $C58F
block $C58E, 2
  dey
block $C58F, 11
  lda $C585,y
  sta $5E,x
  jmp $C5D8
entry fn_0D_C597, M1X1, jsr
block $C597, 6
  jsr $C587
block $C59A, 12
  lda #$01
  sta $29,x
at $C59E
  rts

chunk $C5D8
; Printed as one block of 28 through the RTS: $C5E1 is an entry inside it.
block $C5D8, 13
  lda #$03
  sta $0490,x
  lda #$02
  sta $47,x
entry fn_0D_C5E1, M1X1, jsr
quiet_block $C5E1, 15
  stz $A1,x
  stz $043D,x
at $C5E6
  rts

; The differential harness's inputs for these routines.
.include "bank0d_part08_v2_cells.inc"
