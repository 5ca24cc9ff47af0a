; Program 4, bank $0D, $B000-$B7FF: the state handlers $B002-$B07D, the
; mode dispatch $B0E5 with the mode routines $B118, $B125, $B135, $B13E,
; $B177 (whose code runs on at $BEF0, in the $B800 range) and $B197, the
; step selection $B236, the step and limit selection $B26C/$B322 and the
; band and stepping routines $B39D and $B3D8, the three-slot loop
; $B42F/$B47A, the two-slot state handler $B495 (with its record output
; at $F433 and $F498), the slot re-arm and descent $B52F/$B542, the
; counter tick $B58D/$B5C5, the range pull $B5FA, the slot 5 step $B6A1 and
; the slot copy $B7C9.
.include "kit.inc"
data_bank $0D

; ---- State handlers and mode dispatch -------------------------------------------

chunk $B002
; State 8, with the area's palette rebuilt.
entry bank_0D_B002, M1X1, jsr
block $B002, 12
  stz $0747
at $B005
  jsl $0E98C3
block $B009, 11
  lda #$08
  sta $0F
  rts
; The colour block by two bits of $0747 (and $0753) into $11E0-$11FF; the
; value $C0 ends the state instead.
entry bank_0D_B00E, M1X1, jsr
block $B00E, 8
  lda $0747
  cmp #$C0
  beq $B04D
; Printed 34 to the BEQ at $B029: the entry $B018 inside it splits the
; count (4 + 30) and is no resume point on this path.
block $B015
  eor #$FF
  asl a
; The same copy with the block chosen by bits 2-3 of A.
entry fn_0D_B018, M1X1, jsr
quiet_block $B018, 30
  asl a
  asl a
  asl a
  phy
  phx
  rep #$30
  and #$0060
  tax
  lda $0753
  and #$00FF
  beq $B031
block $B02B, 9
  txa
  clc
  adc #$0020
  tax
block $B031, 3
  ldy #$01E0
; Printed 25: the kit charges the 16-bit index's extra cycle of the
; indexed load and store as a family extra.
block $B034, 24
  lda $C19C,x
  sta $1000,y
  inx
  inx
  iny
  iny
  cpy #$0200
  bne $B034
block $B043, 23
  sep #$30
  plx
  ply
  lda #$01
  sta $1200
  rts
block $B04D, 6
  jsr $B002
; Bits 1-3 of $0256. The guest's block holds two bytes that change
; nothing: one two-cycle instruction of no effect (WDM) stands in them.
entry fn_0D_B050, M1X1, jsr
block $B050, 18
  lda $0256
  ora #$0E
  sta $0256
  wdm $00
at $B05A
  rts

; State 4: on to 5, or the pad's split through $AE12 while dp $21 is $30.
entry bank_0D_B05B, M1X1, jsr
block $B05B, 7
  lda $21
  cmp #$30
  bne $B072
block $B061, 14
  lda #$00
  sta $0713
  ldy $0237
  cpy #$9E
  bcs $B06F
block $B06D, 2
  lda #$04
block $B06F, 3
  jmp $AE12
block $B072, 11
  inc $0F
at $B074
  rts

; State 5: the countdown, the pad, the counters while $0746 is 5.
chunk $B07D
entry bank_0D_B07D, M1X1, jsr
block $B07D, 8
  jsl $0FD2CD
block $B081, 2
  beq $B092
block $B083, 8
  lda #$01
at $B085
  jsr $AE12
block $B088, 8
  lda $0237
  cmp #$AE
  bcc $B092
block $B08F, 4
  stz $0723
block $B092, 8
  lda $0746
  cmp #$05
  bne $B0E4
block $B099, 14
  inc $075C
  lda $075C
  cmp #$03
  bne $B0B0
block $B0A3, 12
  ldy $075F
  lda $0748
  cmp #$10
  bcc $B0B0
block $B0AD, 6
  inc $075D
.include "area_count_tail.inc"

; The mode dispatch: $0714, the step selection, then the mode routine by
; dp $28 (indexes the table does not hold go to the interpreter).
entry fn_0D_B0E5, M1X1, jsr
block $B0E5, 8
  lda #$00
  ldy $0754
  bne $B0F4
block $B0EC, 5
  lda $28
  bne $B0F7
block $B0F0, 5
  lda $0B
  and #$04
block $B0F4, 4
  sta $0714
block $B0F7, 6
  jsr $B236
block $B0FA, 6
  lda $070B
  bne $B117
block $B0FF, 7
  lda $28
  cmp #$03
  beq $B10A
block $B105, 6
  ldy #$18
  sty $0791
block $B10A, 10
  asl a
  tax
at $B10C
  jmp ($B10F,x)
jump_table $B10F, 4
  .word $B118, $B13E, $B135, $B197
block $B117, 6
  rts

; Mode 0: the band, the pad's last direction, the stepping; then the
; shared ending $B125 (this body's own).
entry fn_0D_B118, M1X1, jsr
block $B118, 6
  jsr $B39D
block $B11B, 5
  lda $0C
  beq $B122
block $B11F, 4
  sta $0202
block $B122, 6
  jsr $B3D8
entry fn_0D_B125, M1X1, jsr
block $B125, 6
  jsr $BEA7
block $B128, 10
  sta $06FF
  lda $0F04
  beq $B134
block $B130, 8
  jsl $0FF1FE
block $B134, 6
  rts
; Mode 2: $0709 from $070A, then the ending of modes 1 and 2 by a tail
; call.
tail_site $B13B
entry bank_0D_B135, M1X1, jsr
block $B135, 11
  lda $070A
  sta $0709
  jmp $B177

; ---- Mode routines 1 and 3 and step selection ----------------------------------

; Mode 1: $0709 by the step's sign and the pad, the band, the lower edge,
; the pad's last direction; then $B177's code (this body's own).
carried_inline $B177
entry fn_0D_B13E, M1X1, jsr
block $B13E, 5
  ldy $A0
  bpl $B156
block $B142, 10
  lda $0A
  and #$80
  and $0D
  bne $B15C
block $B14A, 16
  lda $0708
  sec
  sbc $0237
  cmp $0706
  bcc $B15C
block $B156, 8
  lda $070A
  sta $0709
block $B15C, 6
  lda $0704
  beq $B177
block $B161, 6
  jsr $B39D
block $B164, 8
  lda $0237
  cmp #$14
  bcs $B170
block $B16B, 6
  lda #$18
  sta $0709
block $B170, 5
  lda $0C
  beq $B177
block $B174, 4
  sta $0202
; The ending of modes 1 and 2: the stepping, the shared ending $B125, the
; value for state 11, then the code at $BEF0.
entry fn_0D_B177, M1X1, jsr
block $B177, 5
  lda $0C
  beq $B17E
block $B17B, 6
  jsr $B3D8
block $B17E, 6
  jsr $B125
block $B181, 7
  lda $0F
  cmp #$0B
  bne $B18C
block $B187, 6
  lda #$28
  sta $0709
block $B18C, 3
  jmp $BEF0
; The steps of dp $78:$0219 (stand-in bytes, each its own value).
at $B18F
  .byte $11, $12, $F3, $F4
at $B193
  .byte $00, $00, $FF, $FF

; Mode 3: the 24-bit value by the step; the step of dp $78:$0219 held off
; by $0791.
entry bank_0D_B197, M1X1, jsr
block $B197, 21
  lda $041C
  clc
  adc $043C
  sta $041C
  ldy #$00
  lda $A0
  bpl $B1A8
block $B1A7, 2
  dey
block $B1A8, 29
  sty $00
  adc $0237
  sta $0237
  lda $BB
  adc $00
  sta $BB
  lda $0C
  and $0480
  beq $B1F5
block $B1BD, 6
  ldy $0791
  bne $B1F4
block $B1C2, 16
  ldy #$18
  sty $0791
  ldx #$00
  ldy $0202
  lsr a
  bcs $B1D8
block $B1CF, 8
  lda $03AD
  cmp #$10
  bcc $B1F4
block $B1D6, 4
  inx
  inx
block $B1D8, 4
  dey
  beq $B1DC
block $B1DB, 2
  inx
block $B1DC, 33
  lda $0219
  clc
  adc $B18F,x
  sta $0219
  lda $78
  adc $B193,x
  sta $78
  lda $0C
  eor #$03
  sta $0202
block $B1F4, 6
  rts
block $B1F5, 10
  sta $0791
  rts

; The band tables of $B26C and its tail (stand-in bytes, each its own
; value): $0709/$070A by band for $0753 zero and not, the step's low bytes,
; the speed bytes, the limits; then the step of mode 3 by entry.
at $B1F9
  .byte $21, $22, $23, $24, $25, $26, $27
at $B200
  .byte $31, $32, $33, $34, $35, $36, $37
at $B207
  .byte $41, $82, $C3
at $B20A
  .byte $51, $52, $53, $54, $55, $56, $57
at $B211
  .byte $61, $62, $63, $64, $65, $66, $67
  .byte $FF, $FF, $FF
at $B21B
  .byte $01, $82, $03, $84, $05, $86, $07
at $B222
  .byte $71, $72, $73, $74, $75, $76, $77
at $B229
  .byte $F8, $F0, $E8
at $B22C
  .byte $08, $10, $18, $20
at $B230
  .byte $01, $FE, $7F
at $B233
  .byte $10, $20, $30

; The step of mode 3 by the pad's up and down; in the other modes the step
; and limit selection.
entry fn_0D_B236, M1X1, jsr
block $B236, 7
  lda $28
  cmp #$03
  bne $B26C
block $B23C, 11
  ldy #$00
  lda $0B
  and $0480
  beq $B258
block $B245, 6
  iny
  and #$08
  beq $B257
block $B24A, 7
  lda $09
  and #$07
  bne $B258
block $B250, 9
  lda #$30
  sta $1600
  bra $B258
block $B257, 2
  iny
block $B258, 19
  ldx $B233,y
  stx $043C
  lda #$08
  ldx $B230,y
  stx $A0
  bmi $B268
block $B267, 2
  lsr a
block $B268, 10
  sta $070C
at $B26B
  rts

; ---- Step and limit selection, signed-value stepping, three-slot loop -----------

; The band cells set up from $0700 and the tables, then the common tail
; (this body's own copy of $B327-$B399; its branch to $B322 is a tail
; call).
entry fn_0D_B26C, M1X1, jsr
block $B26C
  lda $070E
  bne $B27B
block $B271
  lda $0A
  and #$80
  beq $B27B
block $B277
  and $0D
  beq $B27E
block $B27B
  jmp $B327
block $B27E
  lda $28
  beq $B293
block $B282
  lda $0704
  beq $B27B
block $B287
  lda $078A
  bne $B293
block $B28C
  lda $A0
  bpl $B293
block $B290
  jmp $B327
block $B293
  lda #$20
  sta $078A
  ldy #$00
  sty $041C
  sty $043C
  lda $BB
  sta $0707
  lda $0237
  sta $0708
  lda #$01
  sta $28
  lda $0700
  cmp #$09
  bcc $B2C6
block $B2B6
  iny
  cmp #$10
  bcc $B2C6
block $B2BB
  iny
  cmp #$19
  bcc $B2C6
block $B2C0
  iny
  cmp #$1C
  bcc $B2C6
block $B2C5
  iny
block $B2C6
  lda #$01
  sta $0706
  lda $0704
  beq $B2D8
block $B2D0
  ldy #$05
  lda $027D
  beq $B2D8
block $B2D7
  iny
block $B2D8
  lda $0753
  bne $B2F6
block $B2DD
  lda $B1F9,y
  sta $0709
  lda $B200,y
  sta $070A
  lda $B222,y
  sta $043C
  lda $B21B,y
  sta $A0
  bra $B30D
block $B2F6
  lda $B20A,y
  sta $0709
  lda $B211,y
  sta $070A
  lda $B222,y
  sta $043C
  lda $B21B,y
  sta $A0
block $B30D
  lda $0704
  beq $B322
block $B312
  lda #$0E
  sta $1600
  lda $0237
  cmp #$14
  bcs $B327
block $B31E
  stz $A0
  bra $B327
; Bit 0 of $1601, then the limits and the step by the state and the pad.
entry fn_0D_B322, M1X1, jsr
block $B322
  lda #$01
  tsb $1601
block $B327
  ldy #$00
  stz $00
  lda $28
  beq $B338
block $B32F
  lda $0700
  cmp #$19
  bcs $B368
block $B336
  ; always taken: the compare found $0700 below $19
  bcc $B34F
block $B338
  iny
  lda $5C
  beq $B34F
block $B33D
  dey
  lda $0C
  cmp $46
  bne $B34F
block $B344
  lda $0A
  and #$40
  bne $B363
block $B34A
  lda $078B
  bne $B368
block $B34F
  iny
  inc $00
  lda $0703
  bne $B35E
block $B357
  lda $0700
  cmp #$21
  bcc $B368
block $B35E
  inc $00
  jmp $B368
block $B363
  lda #$0A
  sta $078B
block $B368
  lda $B229,y
  sta $045D
  lda $0F
  cmp #$07
  bne $B376
block $B374
  ldy #$03
block $B376
  lda $B22C,y
  sta $0463
  ldy $00
  lda $B207,y
  sta $0702
  stz $0701
  lda $0202
  cmp $46
  beq $B399
block $B38E
  lda $0EC2
  bne $B399
block $B393
  asl $0702
  rol $0701
block $B399
  rts
; The band's byte for $070C (stand-in bytes).
at $B39A
  .byte $0C, $0D, $0E

; $070C by the band of $0700; the value's reset by the pad.
entry fn_0D_B39D, M1X1, jsr
block $B39D
  ldy #$00
  lda $0700
  cmp #$1C
  bcs $B3BB
block $B3A6
  iny
  cmp #$0E
  bcs $B3AC
block $B3AB
  iny
block $B3AC
  lda $0FF4
  and #$7F
  beq $B3D1
block $B3B3
  and #$03
  cmp $46
  bne $B3C0
block $B3B9
  lda #$00
block $B3BB
  sta $0703
  bra $B3D1
block $B3C0
  lda $0700
  cmp #$0B
  bcs $B3D1
block $B3C7
  lda $0202
  sta $46
  stz $5D
  stz $0705
block $B3D1
  lda $B39A,y
  sta $070C
at $B3D7
  rts

; The signed value moved by the step in the direction A selects, or back
; toward zero; clamped to the limits; its magnitude in $0700.
entry fn_0D_B3D8, M1X1, jsr
block $B3D8
  ; sets the carry; the AND sets N and Z
  cmp #$00
  and $0480
  bne $B3E7
block $B3DF
  lda $5D
  beq $B42B
block $B3E3
  bpl $B407
block $B3E5
  ; always taken: the value is negative
  bmi $B3EA
block $B3E7
  lsr a
  bcc $B407
block $B3EA
  lda $0705
  clc
  adc $0702
  sta $0705
  lda $5D
  adc $0701
  sta $5D
  cmp $0463
  bmi $B422
block $B400
  lda $0463
  sta $5D
  bra $B42B
block $B407
  lda $0705
  sec
  sbc $0702
  sta $0705
  lda $5D
  sbc $0701
  sta $5D
  cmp $045D
  bpl $B422
block $B41D
  lda $045D
  sta $5D
block $B422
  cmp #$00
  bpl $B42B
block $B426
  eor #$FF
  clc
  adc #$01
block $B42B
  sta $0700
at $B42E
  rts

; The state checks that start a slot of $B495, both slots' pass, then the
; three-slot loop (this body's own copy).
carried_inline $B47A
carried_inline $B492
entry fn_0D_B42F, M1X1, jsr
block $B42F
  lda $0756
  cmp #$02
  bcc $B47A
block $B436
  lda $0A
  and #$40
  beq $B470
block $B43C
  and $0D
  bne $B470
block $B440
  lda $06CE
  and #$01
  tax
  lda $33,x
  bne $B470
block $B44A
  ldy $BB
  dey
  bne $B470
block $B44F
  lda $0714
  bne $B470
block $B454
  lda $28
  cmp #$03
  beq $B470
block $B45A
  lda #$06
  sta $1603
  lda #$02
  sta $33,x
  ldy $070C
  sty $0711
  dey
  sty $0789
  inc $06CE
block $B470
  ldx #$00
at $B472
  jsr $B495
block $B475
  ldx #$01
at $B477
  jsr $B495
; Slots 2, 1 and 0 through the four per-slot routines.
entry fn_0D_B47A, M1X1, jsr
block $B47A
  lda $5C
  bne $B492
block $B47E
  ldx #$02
block $B480
  stx $9E
at $B482
  jsr $B52F
block $B485
  jsr $FD30
block $B488
  jsr $FDC3
block $B48B
  jsl $0FEC20
block $B48F
  dex
  bpl $B480
entry fn_0D_B492, M1X1, jsr
block $B492
  rts
; The slot's direction byte by $0202 (stand-in bytes).
at $B493
  .byte $40, $C0

; ---- Two-slot state handler -------------------------------------------------

; One slot's pass by its state byte: the set-up, the per-slot calls and
; the record, or the second phase's records; the code at $F433 and $F498
; is this body's own.
entry bank_0D_B495, M1X1, jsr
block $B495
  stx $9E
  lda $33,x
  asl a
  bcc $B49F
block $B49C
  jmp $B529
block $B49F
  ldy $33,x
  bne $B4A6
block $B4A3
  jmp $B528
block $B4A6
  dey
  beq $B4D5
block $B4A9
  ; the carry is clear: the ASL at $B499 shifted out a 0
  lda $0219
  adc #$04
  sta $0224,x
  lda $78
  adc #$00
  sta $83,x
  lda $0237
  sta $0242,x
  lda #$01
  sta $C6,x
  ldy $0202
  dey
  lda $B493,y
  sta $68,x
  lda #$04
  sta $AB,x
  lda #$07
  sta $049A,x
  dec $33,x
block $B4D5
  txa
  clc
  adc #$0B
  tax
  lda #$50
  sta $00
  lda #$03
  sta $02
  lda #$00
at $B4E4
  jsr $BF7E
block $B4E7
  jsr $BEAD
block $B4EA
  ldx $9E
at $B4EC
  jsr $FD39
block $B4EF
  jsr $FDB9
block $B4F2
  jsr $E932
block $B4F5
  jsr $E8C2
block $B4F8
  lda $03D2
  and #$FC
  beq $B51E
block $B4FF
  and #$F0
  bne $B524
block $B503
  lda a:$0068,x
  bmi $B513
block $B508
  lda $03D2
  and #$0F
  cmp #$0F
  beq $B524
block $B511
  bra $B521
block $B513
  lda $03D2
  and #$0C
  cmp #$0C
  beq $B524
block $B51C
  bra $B521
block $B51E
  jsr $DB80
block $B521
  jmp $F433
block $B524
  lda #$00
  sta $33,x
block $B528
  rts
block $B529
  jsr $FD39
block $B52C
  jmp $F498

; ---- Slot re-arm and descent, three-digit counter tick --------------------------

; The slot's table index, the re-arm of a parked slot while the gate is
; open, then the descent (this body's own copy of $B542's code).
entry bank_0D_B52F, M1X1, jsr
block $B52F
  lda $07B8,x
  and #$01
  sta $07
  lda $0251,x
  cmp #$F8
  bne $B56E
block $B53D
  lda $079E
  bne $B588
; The re-arm at the reference's position, then the descent. The two
; addresses $B52F branches to lie inside this code's blocks ($B54C-$B582
; and $B585-$B588, as described): no resume point there.
entry bank_0D_B542, M1X1, jsr
block $B542
  ldy #$00
  lda $0202
  lsr a
  bcc $B54C
block $B54A
  ldy #$08
block $B54C
  ; the carry is bit 0 of $0202: $0219 + 9 for Y = 8
  tya
  adc $0219
  sta $0233,x
  lda $78
  adc #$00
  sta $92,x
  lda $0237
  clc
  adc #$08
  sta $0251,x
  lda #$01
  sta $D5,x
  ldy $07
  lda $B58B,y
  sta $079E
quiet_block $B56E
  ldy $07
  lda $0436,x
  sec
  sbc $B589,y
  sta $0436,x
  lda $0251,x
  sbc #$00
  cmp #$20
  bcs $B585
block $B583
  lda #$F8
block $B585
  sta $0251,x
quiet_block $B588
  rts
; The descent steps and the gate's reloads by the index (stand-in bytes).
at $B589
  .byte $10, $30
at $B58B
  .byte $05, $07

; The counter tick's gates, the counter's zero, its 1-0-0, $0E73.
carried_inline $B5C5
carried_inline $B5E7
entry fn_0D_B58D, M1X1, jsr
block $B58D
  lda $0770
  beq $B5E7
block $B592
  lda $0F
  cmp #$08
  bcc $B5E7
block $B598
  cmp #$0B
  beq $B5E7
block $B59C
  lda $BB
  cmp #$02
  bpl $B5E7
block $B5A2
  lda $078F
  bne $B5E7
block $B5A7
  lda $07E9
  ora $07EA
  ora $07EB
  beq $B5DE
block $B5B2
  ldy $07E9
  dey
  bne $B5C5
block $B5B8
  lda $07EA
  ora $07EB
  bne $B5C5
block $B5C0
  lda #$FF
  sta $1600
; The tick: the delay, the last digit's -1 (unless $0E73), the record of
; row 5 by a tail call.
entry fn_0D_B5C5, M1X1, jsr
block $B5C5
  lda #$18
  sta $078F
  ldy #$23
  lda #$FF
  sta $014A
  lda $0E73
  bne $B5D9
block $B5D6
  jsr $98AA
block $B5D9
  lda #$A4
at $B5DB
  jmp $983D
block $B5DE
  ; A is 0
  sta $0756
at $B5E1
  jsr $DE8A
block $B5E4
  inc $0759
entry fn_0D_B5E7, M1X1, jsr
block $B5E7
  rts

; ---- Range pull, slot 5 step and slot position copy -----------------------------

chunk $B5FA
carried_inline $B63B
entry fn_0D_B5FA, M1X1, jsr
block $B5FA
  lda $5C
  bne $B63B
block $B5FE
  sta $027D
at $B601
  jsl $048378
block $B605
  lda $0747
  bne $B63B
block $B60A
  ldy #$04
block $B60C
  lda $0271,y
  clc
  adc $0277,y
  sta $02
  lda $026B,y
  beq $B638
block $B61A
  adc #$00
  sta $01
  lda $0219
  sec
  sbc $0271,y
  lda $78
  sbc $026B,y
  bmi $B638
block $B62C
  lda $02
  sec
  sbc $0219
  lda $01
  sbc $78
  bpl $B63C
block $B638
  dey
  bpl $B60C
entry fn_0D_B63B, M1X1, jsr
block $B63B
  rts
block $B63C
  lda $0277,y
  lsr a
  sta $00
  lda $0271,y
  clc
  adc $00
  sta $01
  lda $026B,y
  adc #$00
  sta $00
  lda $09
  lsr a
  bcc $B687
block $B656
  lda $01
  sec
  sbc $0219
  lda $00
  sbc $78
  bpl $B672
block $B662
  lda $0219
  sec
  sbc #$01
  sta $0219
  lda $78
  sbc #$00
  jmp $B685
block $B672
  lda $0480
  lsr a
  bcc $B687
block $B678
  lda $0219
  clc
  adc #$01
  sta $0219
  lda $78
  adc #$00
block $B685
  sta $78
block $B687
  lda #$10
  sta $00
  lda #$01
  sta $027D
  sta $02
  lsr a
  tax
at $B694
  jmp $BF7E
; The pending digit values and their cells by $010F (stand-in bytes).
at $B697
  .byte $01, $02, $03, $04, $05
at $B69C
  .byte $05, $04, $03, $02, $01

entry fn_0D_B6A1, M1X1, jsr
block $B6A1
  ldx #$05
  stx $9E
  lda $1C,x
  cmp #$30
  beq $B6AC
block $B6AB
  rts
block $B6AC
  lda $0F
  cmp #$04
  bne $B6E7
block $B6B2
  lda $28
  cmp #$03
  bne $B6E7
block $B6B8
  lda $0238,x
  cmp #$AA
  bcs $B6EA
block $B6BF
  lda $0237
  cmp #$A2
  bcs $B6EA
block $B6C6
  ; the carry is clear: the compare found $0237 below $A2
  lda $041D,x
  adc #$FF
  sta $041D,x
  lda $0238,x
  adc #$01
  sta $0238,x
  lda $010E
  sec
  sbc #$FF
  sta $010E
  lda $010D
  sbc #$01
  sta $010D
block $B6E7
  jmp $B735
block $B6EA
  ldy $010F
  cpy #$05
  bne $B6FD
block $B6F1
  jsl $048596
block $B6F5
  lda #$05
  sta $1603
  jmp $B709
block $B6FD
  lda $B697,y
  ldx $B69C,y
  sta $0145,x
at $B706
  jsr $BB27
block $B709
  lda #$05
  sta $0F
  lda #$0C
  sta $1602
  lda $0202
  and #$02
  bne $B71D
block $B719
  lda #$6E
  bra $B71F
block $B71D
  lda #$60
block $B71F
  sta $02FD
  lda $0219
  sta $03CC
  lda $78
  sta $03CD
  lda #$20
  sta $03FB
  sta $03FA
block $B735
  jsr $FDE1
block $B738
  jsr $FD4F
block $B73B
  jsl $0FFC40
block $B73F
  rts

; The slot in X set up from the element $0D + Y, added to the list.
chunk $B7C9
entry bank_0D_B7C9, M1X1, jsr, ysel1
block $B7C9
  lda #$2F
  sta $1C,x
  lda #$01
  sta $10,x
  lda a:$0085,y
  sta $79,x
  lda $0226,y
  sta $021A,x
  lda $0244,y
  bne $B7E3
block $B7E1
  lda #$F0
block $B7E3
  sta $0238,x
  ldy $0398
  bne $B7EE
block $B7EB
  sta $039D
block $B7EE
  txa
  sta $039A,y
  inc $0398
  lda #$03
  sta $1603
at $B7FA
  rts

; ---- Code of the $B800 range that $B177 runs ------------------------------------

; $BEEF is the position step's RTS (the fragment both listings hold); the
; code from $BEF0 belongs to no routine of that range: $B177's own.
chunk $BEEF
.include "mode_step_return.inc"
block $BEF0, 8
  ldx #$00
  lda $0747
  bne $BEFC
block $BEF7, 6
  lda $070E
  bne $BEEF
block $BEFC, 12
  lda $0709
  sta $00
  lda #$04
at $BF03
  jmp $BF4F

.include "slot_pair_records.inc"

; The differential harness's inputs for these routines.
.include "bank0d_part06_v2_cells.inc"
