; Program 4, bank $0D, $9000-$97FF: the two return-only routines $9024
; and $9025, the tile-block list appends $9046, $9057, $9061, $9063 with
; their record builder $9094, the jump-table dispatcher $9693 (whose jump
; the interpreter takes), the joypad read $96A8, the OAM transfer $96DD
; with its descriptor transfers ($9755, and the shared exit $9751) and the
; VRAM upload-list walk $977C. ($9000-$9023 is the end of the record
; builder of $8EF0, listed with it.)
.include "kit.inc"
data_bank $0D

chunk $9024
entry fn_0D_9024, M1X1, jsr
block $9024
  rts
entry fn_0D_9025, M1X1, jsr
block $9025
  rts
; The 2 x 2 word blocks (stand-in words, each its own).
at $9026
  .word $1101, $1102, $1103, $1104
  .word $2201, $2202, $2203, $2204
  .word $3301, $3302, $3303, $3304
  .word $4401, $4402, $4403, $4404

; Two records of a 2 x 2 block at the list's end: entry 3 with request 6,
; or the entry the map value in A chooses; $9057 also counts the block.
carried_inline $9063
entry bank_0D_9046, M1X1, jsr
block $9046
  ldy $1700
  iny
  lda #$03
at $904C
  jsr $9094
blk
  lda #$06
  sta $0773
  jmp $9085
; The guest's site for this call is the JSR's last byte, $9059.
entry bank_0D_9057, M1X1, jsr
block $9057
  jsr $9063
blk
  inc $03F2
  dec $03EE,x
at $9060
  rts
entry bank_0D_9061, M1X1, jsr
block $9061
  lda #$00
; The entry by the map value: $54/$49 entry 0, $5A/$4A entry 1, 0 entry 3,
; any other entry 2 (the test of 0 comes last, where it fits $907D).
entry bank_0D_9063, M1X1, jsr
block $9063
  ldy #$00
  cmp #$54
  beq $907D
blk
  cmp #$49
  beq $907D
blk
  iny
  cmp #$5A
  beq $907D
blk
  cmp #$4A
  beq $907D
blk
  iny
  cmp #$00
  bne $907D
blk
  ldy #$03
block $907D
  tya
  ldy $1700
  iny
at $9082
  jsr $9094
; The list's length $10 longer.
block $9085
  rep #$20
  lda $1700
  clc
  adc #$0010
  sta $1700
  sep #$20
at $9093
  rts
; The records of entry A at $1701 + Y for the block at dp $02/$06.
entry bank_0D_9094, M1X1, jsr, ysel241
block $9094
  stx $00
  sty $01
  asl a
  asl a
  asl a
  tax
  ldy #$00
  lda $06
  cmp #$D0
  bcc :+
blk
  ldy #$04
: blk
  sty $03
  lda $06
  and #$0F
  asl a
  sta $04
  stz $05
  lda $02
  clc
  adc #$20
  asl a
  rol $05
  asl a
  rol $05
  clc
  adc $04
  sta $04
  lda $05
  adc $03
  sta $05
  ldy $01
  rep #$30
  lda $04
  xba
  sta $1701,y
  clc
  adc #$2000
  sta $1709,y
  lda #$0300
  sta $1703,y
  sta $170B,y
  lda $9026,x
  sta $1705,y
  lda $9028,x
  sta $1707,y
  lda $902A,x
  sta $170D,y
  lda $902C,x
  sta $170F,y
  lda #$FFFF
  sta $1711,y
  sep #$30
  ldx $00
  bra $910A
  .res $910A - *, $FF
at $910A
  rts

chunk $9693
; Entry A of the table of addresses after its caller's JSR: the return
; address is pulled (the guest consumes it, so the target's own return
; goes to the caller's caller) and the jump through $0006 is the
; interpreter's (the routine's dp $06-$07 are that pointer when D is 0,
; as program 4 runs it). The harness's frame holds a stand-in table
; address: the pushed X and data bank, pointing at $0D01 in work RAM; the
; direct page lies in page $0F, and $0006 points at the RTS $9024.
entry bank_0D_9693, M1X1, jsr, pushed2
block $9693
  asl a
  tay
  pla
  sta $04
  pla
  sta $05
  iny
  lda ($04),y
  sta $06
  iny
  lda ($04),y
  sta $07
handover $96A5
  jmp ($0006)

chunk $96A8
; The pad after the automatic read: current, previous and newly pressed
; bytes of each half of the pad word.
entry fn_0D_96A8, M1X1, jsr
block $96A8
  lda $4212
  lsr a
  bcs $96A8
blk
  stz $4016
  lda $701FF4
  tax
  lda $4218,x
  sta $0FF8
  tay
  eor $0FFD
  and $0FF8
  sta $0FFA
  sty $0FFD
  lda $4219,x
  sta $0FF4
  tay
  eor $0FFC
  and $0FF4
  sta $0FF6
  sty $0FFC
at $96DC
  rts

; OAM from the buffer at $0800 by channel 0 (the direct page at $4300, as
; the vertical-blank handler leaves it), then descriptor A and descriptor B.
carried_inline $9751
entry fn_0D_96DD, M1X1, jsr
block $96DD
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
  bne $9714
at $9707
blk
  jsr $9755
blk
  lda $028C
  bne $9751
blk
  lda $028D
  beq $9751
block $9714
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
  beq $9751
blk
  dec $0B76
  beq $9751
blk
  lda $0286
  clc
  adc #$08
  sta $0286
  lda $028B
  clc
  adc #$04
  sta $028B
; The shared exit: the skip request lasts one call.
entry fn_0D_9751, M1X1, jsr
block $9751
  stz $028C
at $9754
  rts

; Descriptor A, through the channel D points at, enabled by $028E.
entry fn_0D_9755, M1X1, jsr
block $9755
  lda $028E
  beq $977B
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
block $977B
  rts

; The upload list at the 24-bit address in dp $00-$02: per record one
; transfer, or for a fill two (the low bytes, then the high bytes).
; The list lies at $7E:1702: the first record normal or a fill of one or
; two bytes, a second one or the end mark behind it.
entry fn_0D_977C, M1X1, jsr
block $977C
  rep #$10
  stz $06
  ldy #$0000
  lda [$00],y
  bpl $978A
blk
  sep #$30
at $9789
  rts
; Index registers 16 bits from here to the end (the SEP above is the empty
; list's).
.i16
block $978A
  sta $04
  iny
  lda [$00],y
  sta $03
  iny
  stz $07
  lda [$00],y
  asl a
  rol $07
  and #$80
  lsr a
  sta $05
  lda $05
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
  inc a
  tax
  stx $4315
  iny
  iny
  tya
  clc
  adc $00
  sta $4312
  lda $05
  beq :+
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
: blk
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
  bmi :+
blk
  jmp $978A
: blk
  sep #$30
at $981E
  rts

; The differential harness's inputs for these routines.
.include "bank0d_part02_v2_cells.inc"
