; Program 2, bank $03, $9800-$9FFF: the vertical-blank DMA work (OAM upload,
; queued VRAM transfers, the transfer-list player), the digit tile records,
; the digit string addition, the reset and set-up chains, the selector-2
; set-up, the work-RAM clear and the state-0 set-up.
.include "kit.inc"
data_bank $03

; ---- OAM upload and queued VRAM transfers -----------------------------------
; Entered with D = $4300: dp $00-$06 are channel 0's registers.

chunk $9B1D
; The chunked upload done or still running.
entry fn_03_9B1D, M1X1, jsr
carried_inline $9B91
block $9B1D
  stz $00
  rep #$20
  stz $2102
  lda #$0004
  sta $01
  lda #$0008
  sta $03
  lda #$0220
  sta $05
  ldx #$01
  stx $420B
  sep #$20
  lda #$80
  sta $2103
  stz $2102
  lda $0B76
  bne dma3
; Transfer B, then transfer A unless held back or not enabled.
block $9B47
  jsr $9B95
dma1:
blk
  lda $028C
  bne $9B91
dma2:
blk
  lda $028D
  beq $9B91
; Transfer A (or the next chunk of the chunked upload).
dma3:
blk
  rep #$20
  lda $028A
  sta $2116
  lda #$1801
  sta $00
  lda $0285
  sta $02
  ldy $0287
  sty $04
  lda $0288
  sta $05
  stx $420B
  sep #$20
  lda $0B76
  beq $9B91
dma4:
blk
  dec $0B76
  beq $9B91
; The next chunk: $0800 bytes and $0400 words further on, no carry out.
dma5:
blk
  clc
  lda $0286
  adc #$08
  sta $0286
  clc
  lda $028B
  adc #$04
  sta $028B
; Clear the skip flag.
entry fn_03_9B91, M1X1, jsr
block $9B91
  stz $028C
at $9B94
  rts

; Transfer B when enabled; X is the channel mask.
entry fn_03_9B95, M1X1, jsr
block $9B95
  lda $028E
  beq $9BBB
dma6:
blk
  rep #$20
  lda $0295
  sta $2116
  lda #$1801
  sta $00
  lda $028F
  sta $02
  ldy $0291
  sty $04
  lda $0293
  sta $05
  stx $420B
  sep #$20
block $9BBB
  rts

; ---- VRAM transfer-list player on channel 1 ----------------------------------
; Records from the long pointer dp $00-$02; the DMA source bank is always $03.
entry fn_03_9BBC, M1X1, jsr
block $9BBC
  rep #$10
  lda #$03
  sta $4314
  stz $06
  ldy #$0000
  lda [$00],y
  bpl $9BCF
list1:
blk
  sep #$30
at $9BCE
  rts
.i16
block $9BCF
  sta $04
  iny
  lda [$00],y
  sta $03
  iny
  lda [$00],y
  rol a
  lda #$00
  rol a
  sta $07
  lda [$00],y
  and #$40
  sta $05
  lsr a
  lsr a
  lsr a
  ora #$01
  sta $4310
  lda #$18
  sta $4311
  rep #$20
  lda $03
  sta $2116
  lda [$00],y
  xba
  and #$3FFF
  tax
  inx
  stx $4315
  iny
  iny
  tya
  clc
  adc $00
  sta $4312
  lda $05
  beq list3
; A fill: the low bytes from the fixed first data byte, then the high bytes.
list2:
blk
  inx
  txa
  lsr a
  tax
  stx $4315
  sep #$20
  lda $05
  lsr a
  lsr a
  lsr a
  sta $4310
  lda $07
  sta $2115
  lda #$02
  sta $420B
  lda #$19
  sta $4311
  rep #$21
  tya
  adc $00
  inc a
  sta $4312
  lda $03
  sta $2116
  stx $4315
  ldx #$0002
; Both kinds: step to the next record, then the (second) transfer.
list3:
blk
  stx $03
  tya
  clc
  adc $03
  tay
  sep #$20
  lda $07
  ora #$80
  sta $2115
  lda #$02
  sta $420B
  lda [$00],y
  bmi list5
list4:
blk
  jmp $9BCF
list5:
blk
  sep #$30
at $9C63
  rts
; $9C64-$9C81: the digit record table (cartridge data).

; ---- Digit tile records --------------------------------------------------------

chunk $9C82
; Two 4-bit codes in A: the low nibble's record, then the high nibble's.
entry fn_03_9C82, M1X1, jsr
carried_inline $9CD2
block $9C82
  sta $00
at $9C84
  jsr $9C8D
rec1:
blk
  lda $00
  lsr a
  lsr a
  lsr a
  lsr a
; The record for code (A + 1) AND $0F, when it is below 6.
entry fn_03_9C8D, M1X1, jsr
block $9C8D
  clc
  adc #$01
  and #$0F
  cmp #$06
  bcs $9CF0
rec2:
blk
  pha
  asl a
  asl a
  tay
  ldx #$20
  lda #$58
  cpy #$00
  bne rec4
rec3:
blk
  lda #$02
  ldx #$28
rec4:
blk
  stx $F9
  ldx $1700
  sta $1702,x
  lda $9C64,y
  sta $1703,x
  lda $9C65,y
  sta $1704,x
  lda $9C66,y
  sta $03
  asl a
  dec a
  sta $1705,x
  stx $02
  pla
  tax
  lda $9C7C,x
  sec
  sbc $9C66,y
  tay
  ldx $02
; Tile and attribute pairs, then the end byte and the new offset.
entry fn_03_9CD2, M1X1, jsr
block $9CD2
  lda $07C8,y
  sta $1706,x
  lda $F9
  sta $1707,x
  inx
  inx
  iny
  dec $03
  bne $9CD2
rec5:
blk
  lda #$FF
  sta $1706,x
  inx
  inx
  inx
  inx
  stx $1700
block $9CF0
  rts

; The long-callable frame: DB = $03 around the call.
entry fn_03_9CF1, M1X1, jsl
block $9CF1
  phb
  phk
  plb
at $9CF4
  jsr $9C82
rec6:
blk
  plb
at $9CF8
  rtl

; ---- Digit string addition -------------------------------------------------------
; The addend $0145-$014A onto the six digits ending at $07C8 + Y, gated by
; $0770 and $0772; the addend is cleared in every case.
; The play modes the gate tells apart, and state 5 or another.
entry fn_03_9CF9, M1X1, jsr
block $9CF9
  lda $0770
  beq add8
add1:
blk
  cmp #$02
  bne add4
add2:
blk
  lda $0772
  cmp #$05
  beq add4
add3:
blk
  bra add8
add4:
blk
  ldx #$05
add5:
blk
  clc
  lda $0145,x
  adc $07C8,y
  bmi add10
add6:
blk
  cmp #$0A
  bcs add11
add7:
blk
  sta $07C8,y
  dey
  dex
  bpl add5
add8:
blk
  ldx #$06
  lda #$00
add9:
blk
  sta $0144,x
  dex
  bpl add9
block $9D2B
  rts
; A negative sum: 9, and a borrow from the next position.
add10:
blk
  dec $0144,x
  lda #$09
  bra add7
; A carry: ten off and one into the next position; out of the first
; position the number saturates at 999999 (SBC by the D flag).
add11:
blk
  cpx #$00
  beq add13
add12:
blk
  sec
  sbc #$0A
  inc $0144,x
  bra add7
add13:
blk
  ldx #$05
  lda #$09
add14:
blk
  sta $07CE,x
  dex
  bne add14
add15:
blk
  lda #$13
  bra add12

; ---- Reset chain ---------------------------------------------------------------
; The table the selector-2 set-up copies to $0B45-$0B61 (these bytes stand
; in for the cartridge's).

chunk $9D70
at $9D70
  .byte $10, $21, $32, $43, $54, $65, $76, $87, $98, $A9, $BA, $CB, $DC, $ED, $FE
  .byte $0F, $1E, $2D, $3C, $4B, $5A, $69, $78, $87, $96, $A5, $B4, $C3, $D2

chunk $9D91
; Fixed display shadows and an empty update list, then the larger clear
; (Y = $FE) or, when the six kept digits are digits and the marker is set,
; the smaller one (Y = $C7); then $9DE3's code.
entry fn_03_9D91, M1X1, jsr
block $9D91
  lda #$80
  sta $1201
  lda #$FF
  sta $1102
  lda #$7F
  sta $1103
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
kept1:
blk
  lda $07C8,x
  cmp #$0A
  bcs kept5
kept2:
blk
  dex
  bpl kept1
kept3:
blk
  lda $07FF
  cmp #$A5
  bne kept5
kept4:
blk
  ldy #$C7
kept5:
blk
at $9DE0
  jsr $9F3E
; The marker, the second clear, the entry code and the set-up chain.
entry fn_03_9DE3, M1X1, jsr
block $9DE3
  lda #$A5
  sta $07FF
  sta $07B7
  stz $0EF6
  stz $0EF9
  stz $0EF7
  stz $0EF8
  ldy #$6F
at $9DF9
  jsr $9F3E
reset1:
blk
  lda #$18
  sta $07B2
at $9E01
  jsl $04C00B
reset2:
blk
at $9E05
  jsr $9E0C
reset3:
blk
  stz $0E7F
at $9E0B
  rts

; ---- Set-up chain ----------------------------------------------------------------
; The entry code first when $075F is past the table, the clear (Y = $4B),
; the selected byte v and its shifted copies, the window bound, the entry
; status bytes and the scene set-up; then $9E98's code.
entry fn_03_9E0C, M1X1, jsr
carried_inline $9E98
block $9E0C
  ldy $075F
  cpy #$08
  bcc set1
blk
at $9E13
  jsl $04C00B
set1:
blk
  ldy #$4B
at $9E19
  jsr $9F3E
blk
  lda #$00
  ldx #$29
set2:
blk
  sta $0788,x
  dex
  bpl set2
blk
  lda $075B
  ldy $0752
  beq set3
blk
  lda $0751
set3:
blk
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
at $9E4E
  jsr $AF0F
blk
  ldy #$00
  and #$01
  beq set4
blk
  ldy #$04
set4:
blk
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
at $9E7C
  jsl $04C041
blk
  lda $076A
  bne set5
blk
  lda $075F
  cmp #$04
  bcc $9E98
blk
  bne set5
blk
  lda $075C
  cmp #$02
  bcc $9E98
set5:
blk
  inc $06CC
; $0710, the sound request unless the scene is one of two, and the selector on.
entry fn_03_9E98, M1X1, jsr
block $9E98
  lda $075B
  beq set6
blk
  lda #$02
  sta $0710
set6:
blk
  lda $DB
  cmp #$21
  beq set7
blk
  cmp #$02
  beq set7
blk
  lda #$80
  sta $1602
set7:
blk
  lda #$01
  sta $0E7F
  inc $0772
at $9EB9
  rts

; The code from $9EBA up to $9ED7 runs on the interpreter.
interpreted fn_03_9EBA, $9EBA

; ---- Selector-2 set-up -------------------------------------------------------------

chunk $9ED8
entry fn_03_9ED8, M1X1, jsr
block $9ED8
  lda #$02
  sta $0E7F
  stz $1201
  stz $0774
  lda #$00
  ldy #$00
sel1:
blk
  sta $0300,y
  iny
  bne sel1
blk
  stz $0759
  stz $0769
  stz $0728
  lda #$FF
  sta $03A0
  sta $1702
; Bit 0 of $071A into bit 0 of $0778.
  lsr $0778
  lda $071A
  lsr a
  rol $0778
  lda #$38
  sta $0B43
  lda #$48
  sta $0B42
  lda #$58
  sta $0B41
  ldx #$1C
sel2:
blk
  lda $9D70,x
  sta $0B45,x
  dex
  bpl sel2
blk
  nop
at $9F23
  jsr $A294
blk
at $9F26
  jsr $A28F
blk
  inc $0722
  inc $0772
at $9F2F
  rts

; ---- Work-RAM clear ------------------------------------------------------------------
; Pages $07 down to $00 through the pointer dp $06-$07, the first one from
; Y down, leaving $0150-$01FF; then the list end byte, $0B25-$0B29,
; $0F40-$0FFF and the countdown with its reload.

chunk $9F3E
entry fn_03_9F3E, M1X1, jsr
carried_inline $9F4E
block $9F3E
  lda a:$00DB
  cmp #$21
  bne clr1
blk
  inc $0E7F
clr1:
blk
  lda #$00
  sta $06
  ldx #$07
; The same with the caller's value (A), page (X), index (Y) and dp $06.
entry fn_03_9F4E, M1X1, jsr
block $9F4E
  stx $07
clr2:
blk
  cpx #$01
  bne clr3
blk
  cpy #$50
  bcs clr4
clr3:
blk
  sta ($06),y
clr4:
blk
  dey
  cpy #$FF
  bne clr2
blk
  dex
  bpl $9F4E
blk
  lda #$FF
  sta $1702
  lda #$00
  sta $0B25
  sta $0B26
  sta $0B27
  sta $0B28
  sta $0B29
  lda $07FC
  sta $076A
  ldx #$40
clr5:
blk
  stz $0F00,x
  inx
  bne clr5
blk
  lda $0F0B
  beq $9FA1
blk
  dec $0F0B
  bne $9FA1
blk
  lda $7FFB05
  sta $07FB
  sta $076A
  sta $07FC
at $9F9D
  jsl $05C994
block $9FA1
  rts

; ---- State 0 set-up ------------------------------------------------------------------
; Its tables: horizontal start by $0752, the index for $0752 from 2 on,
; vertical start and $0256 by that index, the timer's hundreds by $0715
; (these bytes stand in for the cartridge's).
at $9FA2
  .byte $18, $28
at $9FA4
  .byte $02, $03, $04, $05
at $9FA8
  .byte $B0, $A0, $90, $80, $70, $60, $50, $40, $30
at $9FB1
  .byte $01, $02, $04, $08, $10, $20, $40, $80
at $9FB9
  .byte $04, $03, $02, $05

; Object 0 at its start, the fixed cells, the timer digits when a load is
; requested, object 9 when $0758 asks for it, the slot placement when dp
; $5C is 0; state 7 next.
entry fn_03_9FBD, M1X1, jsr
block $9FBD
  lda $071A
  sta $78
  lda #$28
  sta $070A
  lda #$01
  sta $0202
  sta $BB
  stz $28
  stz $075B
  dec $0480
  lda #$01
  sta $0704
  lda $5C
  beq st1
blk
  stz $0704
st1:
blk
  ldy $0752
  cpy #$02
  bcs st2
blk
  ldx $0710
  bra st3
st2:
blk
  ldx $9FA4,y
st3:
blk
  lda $9FA2,y
  sta $0219
  lda $9FA8,x
  sta $0237
  lda $9FB1,x
  sta $0256
  ldx #$00
at $A005
  jsr $EA2D
blk
at $A008
  jsl $049A88
blk
  lda $0715
  beq st4
blk
  lda $0757
  beq st4
blk
  ldy $0715
  lda $9FB9,y
  sta $07E9
  lda #$01
  sta $07EB
  stz $07EA
  stz $0757
  stz $07AF
st4:
blk
  lda $0758
  beq st5
blk
  lda #$03
  sta $28
at $A036
  jsr $BF0D
blk
  lda #$F0
  sta $44
  ldx #$09
  ldy #$00
at $A041
  jsr $B9FD
st5:
blk
  lda $5C
  bne st6
blk
at $A048
  jsr $B793
st6:
blk
  lda #$07
  sta $0F
at $A04F
  rts

; The differential harness's inputs for these routines.
.include "bank03_part03_cells.inc"
