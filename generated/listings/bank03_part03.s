; Program 2, bank $03, $9800-$9FFF: the vertical-blank DMA work (OAM upload,
; queued VRAM transfers, the transfer-list player), the digit tile records
; and the digit string addition.
.include "kit.inc"
data_bank $03
; The list pointer's bank: work RAM, so that no list runs into open bus
; (whose value the two runs of the harness cannot share).
harness_dp_cell $02, $7E
harness_dp_cell $02, $7F
; Not in $1703-$1803, where the records' stores would reach the tile count
; dp $03 (the guest then never leaves the copy loop).
harness_dp_page $00
harness_dp_page $02
harness_dp_page $0B
harness_dp_page $12
harness_dp_page $1C

; ---- OAM upload and queued VRAM transfers -----------------------------------
; Entered with D = $4300: dp $00-$06 are channel 0's registers.

chunk $9B1D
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

; The code from $9EBA up to $9ED7 runs on the interpreter.
interpreted fn_03_9EBA, $9EBA
