; Program 4, bank $0D, $9000-$97FF: the joypad read $96A8, the OAM transfer
; $96DD with its descriptor transfers ($9755, and the shared exit $9751)
; and the VRAM upload-list walk $977C. The tile-block list appends and the
; jump-table dispatcher of this range stay on the interpreter until their
; listing lands.
.include "kit.inc"
data_bank $0D

chunk $96A8
; The pad after the automatic read: current, previous and newly pressed
; bytes of each half of the pad word.
harness_for $96A8, $96A8
harness_cell $701FF4, $00, 2
harness_cell $701FF4, $02
harness_for_all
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
harness_for $96DD, $9754
harness_dp_page $43
harness_cell $7E0B76, $00, 3
harness_cell $7E0B76, $01
harness_cell $7E0B76, $03
harness_cell $7E028C, $00, 2
harness_cell $7E028C, $01
harness_cell $7E028D, $00
harness_cell $7E028D, $01, 2
harness_cell $7E028E, $00
harness_cell $7E028E, $01
harness_cell $7E0287, $7E
harness_cell $7E0291, $7E
harness_cell $7E0289, $00
harness_cell $7E0294, $00
harness_for_all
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
harness_for $9755, $9755
harness_dp_page $43
harness_x $01
harness_cell $7E028E, $00
harness_cell $7E028E, $01, 2
harness_cell $7E0291, $7E
harness_cell $7E0294, $00
harness_for_all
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
harness_for $977C, $977C
harness_seeds 48
harness_dp_cell $00, $02
harness_dp_cell $01, $17
harness_dp_cell $02, $7E
harness_cell $7E1702, $58, 3
harness_cell $7E1702, $80
harness_cell $7E1704, $00
harness_cell $7E1704, $40
harness_cell $7E1704, $80
harness_cell $7E1704, $C0
harness_cell $7E1705, $00
harness_cell $7E1705, $01
harness_cell $7E1707, $FF
harness_cell $7E1708, $FF
harness_cell $7E1708, $21
harness_cell $7E170A, $00
harness_cell $7E170A, $40
harness_cell $7E170A, $80
harness_cell $7E170B, $00
harness_cell $7E170B, $01
harness_cell $7E170D, $FF
harness_cell $7E170E, $FF
harness_for_all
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
