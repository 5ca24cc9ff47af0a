; Program 2, bank $03, $E000-$E7FF: the slot refresh $E04F/$E07E and the
; small tests $E043, $E2ED, $E2F7; the slot pair pass $E0C4 with $E143 and
; $E1BE; the probe routine $E309 with the stretch $E3A0 it shares, the
; small routines $E514-$E61A it stands on, the guarded set-up $E625, the
; one-step move $E6B5 and the byte classifiers $E6FB, $E706, $E70D and
; $E71D; the per-slot step $E72E with $E789/$E79D and $E7D6.
.include "kit.inc"
data_bank $03

; ---- Sign of a slot against index 0 $E043, slot refresh $E04F / $E07E -----------

chunk $E043
harness_for $E043, $E043
harness_cell $7E0219, $40
harness_dp_cell $78, $02
harness_dp_cell $79, $01
harness_dp_cell $79, $02
harness_dp_cell $79, $03
harness_for_all
entry bank_03_E043, M1X1, jsr
block $E043
  ldy #$01
at $E045
  jsr $E8BC
block $E048
  bpl $E04B
block $E04A
  iny
block $E04B
  sty $47,x
  dey
at $E04E
  rts

; The refresh: the value in A at $0110+X, $30, the row and $03AE copied,
; and the slot's value less the word at dp $42 into the word table $0E50
; by twice the slot (a 16-bit subtraction).
entry fn_03_E04F, M1X1, jsr
block $E04F
  sta $0110,x
  lda #$30
  sta $0138,x
  lda $0238,x
  sta $0124,x
  lda $03AE
  sta $011A,x
  lda $021A,x
  sta $ED
  lda $79,x
  sta $EE
  phx
  txa
  asl a
  tax
  rep #$20
  lda $ED
  sec
  sbc $42
  sta $0E50,x
  sep #$20
  plx
; $E0C4's early exits branch here.
block $E07D
  rts

harness_for $E07E, $E07E
harness_a $10
harness_a $20
harness_a $30
harness_x $02
harness_cell $7E0112, $20
harness_for_all
entry fn_03_E07E, M1X1, jsr
block $E07E
  cmp $0110,x
  bcs $E084
block $E083
  rts
block $E084
  sta $0110,x
  lda #$30
  sta $0138,x
  lda $0238,x
  sta $0124,x
  lda $03AE
  sta $011A,x
  phy
  txa
  asl a
  tay
  lda $021A,x
  sta $E4
  lda $79,x
  sta $E5
  rep #$20
  lda $E4
  sec
  sbc $42
  sta $0E50,y
  sep #$20
  sta $011A,x
  ply
at $E0B5
  rts
; The bit of each slot a ($E0B6) and the mask that clears it ($E0BD):
; stand-in bytes.
at $E0B6
  .byte $01, $02, $04, $08, $10, $20, $40
at $E0BD
  .byte $FE, $FD, $FB, $F7, $EF, $DF, $BF

; ---- Slot pair pass $E0C4 with $E143 and $E1BE ---------------------------------
; Slot a (dp $9E) against every slot below X: the bounds records by
; $EAB9, a bit per pair in $0481+Y, and $E143 for a new or a marked pair.

harness_for $E0C4, $E0C4
harness_seeds 96
harness_x $04, 4
harness_x $00
harness_x $81
harness_dp_cell $09, $01, 6
harness_dp_cell $09, $00
harness_dp_cell $5C, $01, 6
harness_dp_cell $5C, $00
harness_dp_cell $9E, $04
harness_dp_cell $20, $02, 6
harness_dp_cell $20, $15
harness_dp_cell $20, $11
harness_dp_cell $20, $0D
harness_cell $7E03DD, $00, 6
harness_cell $7E03DD, $01
harness_dp_cell $13, $01, 3
harness_dp_cell $13, $00
harness_dp_cell $1F, $02, 4
harness_dp_cell $1F, $14
harness_dp_cell $1F, $15
harness_dp_cell $1F, $11
harness_dp_cell $1F, $0D
harness_cell $7E03DC, $00, 4
harness_cell $7E03DC, $01
harness_dp_cell $2D, $00, 3
harness_dp_cell $2D, $80
harness_dp_cell $2C, $00, 3
harness_dp_cell $2C, $80
harness_cell $7E0484, $00
harness_cell $7E0484, $10
harness_cell $7E0484, $FF
; The records of slots 4 (a) and 3: apart or not.
harness_cell $7E0FB0, $10
harness_cell $7E0FB1, $10
harness_cell $7E0FB2, $20
harness_cell $7E0FB3, $20
harness_cell $7E0FAC, $18
harness_cell $7E0FAC, $40
harness_cell $7E0FAD, $18
harness_cell $7E0FAE, $28
harness_cell $7E0FAE, $50
harness_cell $7E0FAF, $28
harness_for_all
entry fn_03_E0C4, M1X1, jsr
block $E0C4
  lda $09
  lsr a
  bcc $E07D
block $E0C9
  lda $5C
  beq $E07D
block $E0CD
  lda $1C,x
  cmp #$15
  bcs $E140
block $E0D3
  cmp #$11
  beq $E140
block $E0D7
  cmp #$0D
  beq $E140
block $E0DB
  lda $03D9,x
  bne $E140
block $E0E0
  jsr $E2F7
block $E0E3
  dex
  bmi $E140
block $E0E6
  stx $01
  tya
  pha
  lda $10,x
  beq $E139
block $E0EE
  lda $1C,x
  cmp #$15
  bcs $E139
block $E0F4
  cmp #$11
  beq $E139
block $E0F8
  cmp #$0D
  beq $E139
block $E0FC
  lda $03D9,x
  bne $E139
block $E101
  txa
  asl a
  asl a
  clc
  adc #$04
  tax
at $E108
  jsr $EAB9
block $E10B
  ldx $9E
  ldy $01
  bcc $E130
block $E111
  lda $29,x
  ora a:$0029,y
  and #$80
  bne $E12B
block $E11A
  lda $0481,y
  and $E0B6,x
  bne $E139
block $E122
  lda $0481,y
  ora $E0B6,x
  sta $0481,y
block $E12B
  jsr $E143
block $E12E
  bra $E139
block $E130
  lda $0481,y
  and $E0BD,x
  sta $0481,y
block $E139
  pla
  tay
  ldx $01
  dex
  bpl $E0E6
block $E140
  ldx $9E
at $E142
  rts

; One pair: slot a in X and dp $9E, slot b in Y and dp $01.
harness_for $E143, $E143
harness_seeds 96
harness_x $04
harness_dp_cell $9E, $04
harness_dp_cell $01, $03
harness_dp_cell $2D, $00, 2
harness_dp_cell $2D, $07, 3
harness_dp_cell $2D, $20
harness_dp_cell $2D, $02
harness_dp_cell $2C, $00, 2
harness_dp_cell $2C, $86, 2
harness_dp_cell $2C, $06, 2
harness_dp_cell $2C, $03, 2
harness_dp_cell $2C, $20
harness_dp_cell $20, $05
harness_dp_cell $20, $06, 3
harness_dp_cell $1F, $05
harness_dp_cell $1F, $02, 3
harness_cell $7E0132, $06
harness_cell $7E0132, $07
harness_cell $7E0132, $FF
harness_cell $7E0131, $10
harness_for_all
entry fn_03_E143, M1X1, jsr
block $E143
  lda a:$0029,y
  ora $29,x
  and #$20
  bne $E183
block $E14C
  lda $1C,x
  cmp #$05
  bne $E154
block $E152
  stz $29,x
block $E154
  lda $29,x
  cmp #$06
  bcc $E184
block $E15A
  lda a:$0029,y
  asl a
  bcc $E16A
block $E160
  lda #$06
at $E162
  jsr $E07E
block $E165
  jsr $DD81
block $E168
  ldy $01
block $E16A
  tya
  tax
at $E16C
  jsr $DD81
block $E16F
  ldx $9E
  lda $012E,x
  clc
  adc #$04
  ldx $01
at $E179
  jsr $E07E
block $E17C
  ldx $9E
  bra $E1A4
  .byte $FF, $FF, $FF
block $E183
  rts
block $E184
  lda a:$0029,y
  cmp #$06
  bcc $E1B7
block $E18B
  lda a:$001C,y
  cmp #$05
  beq $E183
block $E192
  jsr $DD81
block $E195
  ldy $01
  lda $012E,y
  clc
  adc #$04
  ldx $9E
at $E19F
  jsr $E07E
block $E1A2
  ldx $01
block $E1A4
  inc $012E,x
  lda $012E,x
  clc
  adc #$12
  cmp #$1A
  bcc $E1B3
block $E1B1
  lda #$00
block $E1B3
  sta $1600
at $E1B6
  rts
block $E1B7
  tya
  tax
at $E1B9
  jsr $E1BE
block $E1BC
  ldx $9E

; The turn of a slot whose code is $00-$04 or $06.
harness_for $E1BE, $E1BE
harness_dp_cell $1C, $0D
harness_dp_cell $1C, $11
harness_dp_cell $1C, $05
harness_dp_cell $1C, $12
harness_dp_cell $1C, $0E
harness_dp_cell $1C, $07
harness_dp_cell $1C, $13
harness_dp_cell $1C, $06, 3
harness_dp_cell $1C, $02, 3
harness_x $00
harness_for_all
entry fn_03_E1BE, M1X1, jsr
block $E1BE
  lda $1C,x
  cmp #$0D
  beq $E1E6
block $E1C4
  cmp #$11
  beq $E1E6
block $E1C8
  cmp #$05
  beq $E1E6
block $E1CC
  cmp #$12
  beq $E1E6
block $E1D0
  cmp #$0E
  beq $E1E6
block $E1D4
  cmp #$07
  bcs $E1E6
.include "slot_turn.inc"

; ---- Tests of $03D0 ($E2ED) and $03D1 ($E2F7) ------------------------------------

  .res $E2ED - *, $FF
harness_for $E2ED, $E2F7
harness_cell $7E03D0, $0F
harness_cell $7E03D0, $10
harness_cell $7E03D0, $F0
harness_cell $7E03D1, $FF
harness_cell $7E03D1, $0E
harness_for_all
entry fn_03_E2ED, M1X1, jsr
block $E2ED
  lda $03D0
  and #$F0
  clc
  beq $E2F6
block $E2F5
  sec
block $E2F6
  rts
entry fn_03_E2F7, M1X1, jsr
block $E2F7
  lda $9E
  asl a
  asl a
  clc
  adc #$04
  tay
  lda $03D1
  and #$0F
  cmp #$0F
at $E306
  rts
; The threshold bytes of $E309 by abs $0754 (+1 with $0714): stand-ins.
at $E307
  .byte $40, $80

; ---- Probe routine $E309 and the stretch $E3A0 it shares ---------------------------
; The entry tests, a lookup through $EB7B and its code, then the probes and
; the scan of $E3A0 and the hand-overs by the code found.

harness_for $E309, $E309
harness_seeds 512
harness_cell $7E0716, $00, 12
harness_cell $7E0716, $01
harness_dp_cell $0F, $05, 8
harness_dp_cell $0F, $07, 2
harness_dp_cell $0F, $08, 2
harness_dp_cell $0F, $0B
harness_dp_cell $0F, $03
harness_cell $7E0704, $00, 2
harness_cell $7E0704, $01
harness_dp_cell $28, $00
harness_dp_cell $28, $03
harness_dp_cell $28, $01
harness_dp_cell $BB, $01, 12
harness_dp_cell $BB, $02
harness_cell $7E0237, $54, 8
harness_cell $7E0237, $24, 2
harness_cell $7E0237, $CF
harness_cell $7E0237, $55, 2
harness_cell $7E0237, $1F, 2
harness_cell $7E0219, $07, 4
harness_cell $7E0219, $05
harness_cell $7E0219, $67, 2
harness_dp_cell $78, $00, 3
harness_dp_cell $78, $01
harness_cell $7E0660, $00, 2
harness_cell $7E0660, $E9
harness_cell $7E0660, $30, 2
harness_cell $7E0660, $2A, 2
harness_cell $7E0660, $15, 3
harness_cell $7E0714, $00, 4
harness_cell $7E0714, $01
harness_cell $7E0754, $00, 4
harness_cell $7E0754, $01
harness_dp_cell $A0, $00
harness_dp_cell $A0, $80, 4
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01, 2
harness_cell $7E078C, $00, 2
harness_cell $7E078C, $10
harness_for_all
carried_inline $E3A0
entry fn_03_E309, M1X1, jsr
block $E309
  lda $0716
  bne $E33D
block $E30E
  lda $0F
  cmp #$0B
  beq $E33D
block $E314
  cmp #$04
  bcc $E33D
block $E318
  lda #$01
  ldy $0704
  bne $E329
block $E31F
  lda $28
  beq $E327
block $E323
  cmp #$03
  bne $E32B
block $E327
  lda #$02
block $E329
  sta $28
block $E32B
  lda $BB
  cmp #$01
  bne $E33D
block $E331
  lda #$FF
  sta $0480
  lda $0237
  cmp #$CF
  bcc $E33E
block $E33D
  rts
block $E33E
  ldy #$02
  lda $0714
  bne $E351
block $E345
  lda $0754
  bne $E351
block $E34A
  dey
  lda $0704
  bne $E351
block $E350
  dey
block $E351
  lda $EB3F,y
  sta $EB
  tay
  ldx $0754
  lda $0714
  beq $E360
block $E35F
  inx
block $E360
  lda $0237
  cmp $E307,x
  bcc $E3A0
block $E368
  lda #$01
  sta $E4
at $E36C
  jsr $EB7B
block $E36F
  beq $E3A0
block $E371
  jsr $E70D
block $E374
  bcs $E3C9
block $E376
  ldy $A0
  bpl $E3A0
block $E37A
  ldy $04
  cpy #$04
  bcc $E3A0
block $E380
  jsr $E6FB
block $E383
  bcs $E393
block $E385
  ldy $5C
  beq $E39C
block $E389
  ldy $078C
  bne $E39C
block $E38E
  jsr $BE75
block $E391
  bra $E3A0
block $E393
  cmp #$2A
  beq $E39C
block $E397
  lda #$01
  sta $1600
block $E39C
  lda #$01
  sta $A0

; The stretch $E3A0-$E5F9: two probes by $EB7A, the scan by $EB7F, and by
; the code found the hand-overs $E4C8 (codes $E9/$EA), $E4D1 (code $FD,
; the APU port 2 read and the slot pass) and $E526 (the codes $28-$2A).
; The cells of the stretch that $E309 does not set itself also for $E309,
; which carries the stretch in its body.
harness_for $E309, $E3A0
harness_cell $7E083E, $00
harness_cell $7E084F, $00
harness_cell $7E085F, $00
harness_cell $7E0770, $29
; The probes ($0670, $0681), the scan's lookups ($0691, $06A2) with
; $0237 = $54, and the scan's second lookup with $0237 = $1F ($0662).
harness_cell $7E0670, $00, 4
harness_cell $7E0670, $E9
harness_cell $7E0670, $FD, 2
harness_cell $7E0670, $45, 2
harness_cell $7E0670, $6F
harness_cell $7E0670, $62
harness_cell $7E0670, $30
harness_cell $7E0681, $00, 3
harness_cell $7E0681, $EA
harness_cell $7E0681, $45
harness_cell $7E0691, $00, 4
harness_cell $7E0691, $76, 4
harness_cell $7E0691, $6F
harness_cell $7E0691, $20
harness_cell $7E0691, $62
harness_cell $7E06A2, $00
harness_cell $7E06A2, $28, 2
harness_cell $7E06A2, $29, 2
harness_cell $7E06A2, $2A
harness_cell $7E06A2, $E9
harness_cell $7E0662, $2A, 2
harness_cell $7E0662, $28
harness_cell $7E070E, $00, 2
harness_cell $7E070E, $01
harness_cell $7E0202, $01, 3
harness_cell $7E0202, $02
harness_cell $7E0256, $00
harness_cell $7E0256, $30, 2
harness_dp_cell $9A, $00, 2
harness_dp_cell $9A, $01
harness_cell $7E071A, $00
harness_cell $7E071A, $01
harness_cell $7E0398, $00
harness_cell $7E0398, $01, 2
harness_cell $7E03AE, $F7
harness_cell $7E03AE, $F8, 2
harness_dp_cell $1C, $2D
harness_dp_cell $1C, $2C
harness_dp_cell $10, $01
harness_dp_cell $10, $02
harness_dp_cell $1D, $2D
harness_dp_cell $11, $01
harness_for_all
harness_for $E3A0, $E3A0
harness_seeds 384
harness_dp_cell $EB, $00
harness_cell $7E0219, $07, 6
harness_cell $7E0219, $05
harness_cell $7E0219, $67, 2
harness_dp_cell $78, $00, 3
harness_dp_cell $78, $01
; With $0219 = $67 and dp $78 = 1 the lookups read columns 22-24: the
; probes and the scan's first lookup find nothing, its second lookup $29
; through the pointer $0700 (dp $06 = 0).
harness_cell $7E0237, $54, 8
harness_cell $7E0237, $55, 3
harness_cell $7E0237, $CF
harness_cell $7E0237, $1F, 2
harness_cell $7E0237, $E4
harness_cell $7E0237, $07
harness_cell $7E0237, $D8
harness_dp_cell $A0, $00, 3
harness_dp_cell $A0, $80
harness_dp_cell $28, $00, 3
harness_dp_cell $28, $01
harness_dp_cell $0F, $07
harness_dp_cell $0F, $08, 2
harness_dp_cell $0F, $05
harness_dp_cell $0F, $04
harness_dp_cell $0F, $02, 2
harness_for_all
entry fn_03_E3A0, M1X1, jsr
block $E3A0
  ldy $EB
  lda $0237
  cmp #$CF
  bcs $E40F
block $E3A9
  stz $E4
at $E3AB
  jsr $EB7A
block $E3AE
  jsr $E70D
block $E3B1
  bcs $E3C9
block $E3B3
  pha
  stz $E4
at $E3B6
  jsr $EB7A
block $E3B9
  sta $00
  pla
  sta $01
  bne $E3CC
block $E3C0
  lda $00
  beq $E40F
block $E3C4
  jsr $E70D
block $E3C7
  bcc $E3CC
block $E3C9
  jmp $E4C8
block $E3CC
  jsr $E706
block $E3CF
  bcs $E40F
block $E3D1
  ldy $A0
  bmi $E40F
block $E3D5
  cmp #$FD
  bne $E3DC
block $E3D9
  jmp $E4D1
block $E3DC
  jsr $E5FA
block $E3DF
  beq $E40F
block $E3E1
  ldy $070E
  bne $E40B
block $E3E6
  ldy $04
  cpy #$05
  bcc $E3F3
block $E3EC
  lda $46
  sta $00
at $E3F0
  jmp $E6B5
block $E3F3
  jsr $E601
block $E3F6
  lda #$F0
  and $0237
  sta $0237
at $E3FE
  jsr $E625
block $E401
  lda #$00
  sta $A0
  sta $043C
  sta $0284
block $E40B
  lda #$00
  sta $28
; The scan: up to two passes of two lookups each.
block $E40F
  ldy $EB
  iny
  iny
  lda #$02
  sta $00
block $E417
  iny
  sty $EB
  lda $0237
  cmp #$20
  bcc $E439
block $E421
  cmp #$E4
  bcs $E452
block $E425
  stz $E4
at $E427
  jsr $EB7F
block $E42A
  beq $E439
block $E42C
  cmp #$20
  beq $E439
block $E430
  cmp #$75
  beq $E439
block $E434
  jsr $E706
block $E437
  bcc $E453
block $E439
  ldy $EB
  iny
  lda $0237
  cmp #$08
  bcc $E452
block $E443
  cmp #$D0
  bcs $E452
block $E447
  stz $E4
at $E449
  jsr $EB7F
block $E44C
  bne $E453
block $E44E
  dec $00
  bne $E417
block $E452
  rts
; The code the scan found.
block $E453
  jsr $E5FA
block $E456
  beq $E4C5
block $E458
  jsr $E706
block $E45B
  bcc $E460
block $E45D
  jmp $E526
block $E460
  jsr $E70D
block $E463
  bcs $E4C8
block $E465
  jsr $E61A
block $E468
  bcc $E472
block $E46A
  lda $070E
  bne $E4C5
block $E46F
  bra $E4C2
  .byte $FF
block $E472
  ldy $28
  cpy #$00
  bne $E4C2
block $E478
  ldy $0202
  dey
  bne $E4C2
block $E47E
  cmp #$76
  beq $E486
block $E482
  cmp #$23
  bne $E4C2
block $E486
  lda $0256
  beq $E499
block $E48B
  ldy $9A
  bne $E499
block $E48F
  ldy #$04
  sty $1600
  sty $9A
  stz $07AF
block $E499
  and #$CF
  sta $0256
  lda $0219
  and #$0F
  beq $E4B3
block $E4A5
  ldy #$00
  lda $071A
  beq $E4AD
block $E4AC
  iny
block $E4AD
  lda $E4C6,y
  sta $06DE
block $E4B3
  lda $0F
  cmp #$07
  beq $E4C5
block $E4B9
  cmp #$08
  bne $E4C5
block $E4BD
  lda #$02
  sta $0F
at $E4C1
  rts
block $E4C2
  jsr $E6B5
block $E4C5
  rts
; The byte for $06DE by abs $071A: stand-in bytes.
at $E4C6
  .byte $5A, $A5
; Codes $E9 and $EA: the looked-up byte cleared through $E514, a count,
; and on into $BD2C.
block $E4C8
  jsr $E514
block $E4CB
  inc $0748
at $E4CE
  jmp $BD2C
; Code $FD: APU port 2 read once, then the slot pass X = 0-8 calling
; $05:D055 for the slots of code $2D in state 1, and the clear of $E514.
block $E4D1
  lda #$00
  sta $0772
  lda #$02
  sta $0770
  lda $2142
  cmp #$0B
  beq $E4E7
block $E4E2
  lda #$F0
  sta $1602
block $E4E7
  lda #$18
  sta $5D
  phx
  ldx #$00
block $E4EE
  lda $1C,x
  cmp #$2D
  bne $E50E
block $E4F4
  lda $10,x
  cmp #$01
  bne $E50E
block $E4FA
  lda $021A,x
  sec
  sbc $073F
  sta $03AE
  lda $0238,x
  sta $03B9
at $E50A
  jsl $05D055
block $E50E
  inx
  cpx #$09
  bne $E4EE
block $E513
  plx
harness_for $E514, $E514
harness_dp_cell $06, $F0
harness_dp_cell $07, $FF
harness_dp_cell $02, $20
harness_for_all
entry bank_03_E514, M1X1, jsr
block $E514
  ldy $02
  lda #$00
  sta ($06),y
at $E51A
  jmp $9373
; $E51C+Y and $E51E+Y by abs $0202 (1 or 2, reaching $E51D-$E520) and the
; four thresholds $E522-$E525 ($E521+X, X = 1-4): stand-in bytes.
at $E51D
  .byte $03, $05, $07, $09, $FF, $30, $60, $90, $C0
; Codes on which $E706 answered C set: $28-$2A with dp $04 in $06-$09.
block $E526
  ldy $04
  cpy #$06
  bcc $E530
block $E52C
  cpy #$0A
  bcc $E531
block $E530
  rts
block $E531
  cmp #$28
  beq $E539
block $E535
  cmp #$29
  bne $E57E
block $E539
  lda $0F
  cmp #$05
  beq $E58D
block $E53F
  lda #$01
  sta $0202
  inc $0723
  lda $0F
  cmp #$04
  beq $E577
block $E54D
  lda #$33
at $E54F
  jsr $A885
block $E552
  jsl $048CEE
block $E556
  lda #$F0
  sta $1602
  lda #$46
  sta $1600
  lsr a
  sta $0713
  ldx #$04
  lda $0237
  sta $070F
block $E56C
  cmp $E521,x
  bcs $E574
block $E571
  dex
  bne $E56C
block $E574
  stx $010F
block $E577
  lda #$04
  sta $0F
  bra $E58D
  .byte $FF
block $E57E
  cmp #$2A
  bne $E58D
block $E582
  lda $0237
  cmp #$20
  bcs $E58D
block $E589
  lda #$01
  sta $0F
block $E58D
  lda #$03
  sta $28
  lda #$00
  sta $5D
  sta $0705
  lda $0398
  beq $E5CC
block $E59D
  lda $03AE
  bpl $E5CC
block $E5A2
  cmp #$F8
  bcc $E5CC
block $E5A6
  lda a:$0082
  sta $E5
  lda $0223
  sta $E4
  rep #$20
  lda $E4
  clc
  adc #$0007
  sta $E4
  sep #$20
  lda $E4
  sta $0219
  lda $E5
  sta $78
  lda #$02
  sta $0202
at $E5CA
  bra $E5F9
block $E5CC
  lda $0219
  sec
  sbc $071C
  cmp #$10
  bcs $E5DC
block $E5D7
  lda #$02
  sta $0202
block $E5DC
  ldy $0202
  lda $06
  asl a
  asl a
  asl a
  asl a
  clc
  adc $E51C,y
  sta $0219
  lda $06
  bne $E5F9
block $E5F0
  lda $071B
  clc
  adc $E51E,y
  sta $78
block $E5F9
  rts

; ---- Small routines $E5FA-$E61A ---------------------------------------------------

entry fn_03_E5FA, M1X1, jsr
block $E5FA
  cmp #$62
  beq $E600
block $E5FE
  cmp #$63
block $E600
  rts

harness_for $E601, $E61A
harness_a $6F
harness_a $70
harness_a $71
harness_a $6E
harness_for_all
carried_inline $E619
entry fn_03_E601, M1X1, jsr
block $E601
  jsr $E61A
block $E604
  bcc $E619
block $E606
  lda #$70
  sta $0709
  lda #$F9
  sta $06DB
  lda #$03
  sta $078E
  lsr a
  sta $070E
entry fn_03_E619, M1X1, jsr
block $E619
  rts

entry fn_03_E61A, M1X1, jsr
block $E61A
  cmp #$6F
  beq $E623
block $E61E
  cmp #$70
  clc
  bne $E624
block $E623
  sec
; $E625's early exits branch back here.
block $E624
  rts

; ---- Guarded set-up $E625 and one-step move $E6B5 -----------------------------------

harness_for $E625, $E625
harness_seeds 96
harness_dp_cell $0B, $04, 8
harness_dp_cell $0B, $00
harness_dp_cell $00, $15, 8
harness_dp_cell $00, $14
harness_dp_cell $01, $14, 8
harness_dp_cell $01, $13
harness_cell $7E06D6, $00
harness_cell $7E06D6, $02, 2
harness_cell $7E06D6, $07
harness_cell $7E075F, $00
harness_cell $7E075F, $07
harness_dp_cell $5C, $01
harness_dp_cell $5C, $02
harness_cell $7E0219, $5F
harness_cell $7E0219, $60
harness_cell $7E0219, $A0
harness_for_all
entry fn_03_E625, M1X1, jsr
block $E625
  lda $0B
  and #$04
  beq $E624
block $E62B
  lda $00
  cmp #$15
  bne $E624
block $E631
  lda $01
  cmp #$14
  bne $E624
block $E637
  lda #$30
  sta $06DE
  lda #$03
  sta $0F
  lda #$04
  sta $07AE
  lda #$00
  sta $07AF
  sta $0256
  lda $06D6
  beq $E6AE
block $E652
  cmp #$04
  bcs $E669
block $E656
  ldx #$04
  lda $075F
  beq $E665
block $E65D
  inx
  lda $5C
  cmp #$01
  bne $E665
block $E664
  inx
block $E665
  txa
  sta $06D6
block $E669
  and #$03
  asl a
  asl a
  tax
  lda $0219
  cmp #$60
  bcc $E67B
block $E675
  inx
  cmp #$A0
  bcc $E67B
block $E67A
  inx
block $E67B
  ldy $90D8,x
  dey
  sty $075F
  tyx
  lda $04C11C,x
  tax
  lda $04C124,x
  sta $0750
  lda #$80
  sta $1602
  stz $0751
  stz $0760
  stz $075C
  stz $0752
  inc $075D
  inc $0757
  lda #$F3
  sta $1602
  sta $0E1A
block $E6AE
  lda #$04
  sta $1600
  ; One byte the steps do not name before the RTS (see NOTES.md).
  nop
at $E6B4
  rts

harness_for $E6B5, $E6B5
harness_dp_cell $00, $01, 2
harness_dp_cell $00, $00
harness_dp_cell $00, $03
harness_dp_cell $5D, $00, 2
harness_dp_cell $5D, $90
harness_dp_cell $5D, $80
harness_dp_cell $5D, $81
harness_dp_cell $5D, $01
harness_for_all
entry fn_03_E6B5, M1X1, jsr
block $E6B5
  lda #$00
  ldy $5D
  ldx $00
  dex
  bne $E6C8
block $E6BE
  ldx #$01
  cpy #$80
  bcs $E6ED
block $E6C4
  lda #$FF
  bra $E6D0
block $E6C8
  ldx #$02
  cpy #$01
  bpl $E6ED
block $E6CE
  lda #$01
block $E6D0
  ldy #$10
  sty $078D
  ldy #$00
  sty $5D
  cmp #$80
  bcc $E6DE
block $E6DD
  dey
block $E6DE
  sty $00
  clc
  adc $0219
  sta $0219
  lda $78
  adc $00
  sta $78
block $E6ED
  txa
  eor #$FF
  and $0480
  sta $0480
at $E6F6
  rts
; The thresholds of $E6FB by the top two bits: stand-in bytes.
at $E6F7
  .byte $20, $60, $A0, $E0

; ---- Byte classifiers $E6FB, $E706, $E70D and $E71D -----------------------------

harness_for $E6FB, $E71D
harness_a $E9
harness_a $EA
harness_a $E8
harness_a $20
harness_a $61
harness_a $C0
harness_for_all
entry fn_03_E6FB, M1X1, jsr
block $E6FB
  jsr $E71D
block $E6FE
  cmp $E6F7,x
at $E701
  rts
; The thresholds of $E706: stand-in bytes.
at $E702
  .byte $10, $78, $90, $FE
entry fn_03_E706, M1X1, jsr
block $E706
  jsr $E71D
block $E709
  cmp $E702,x
at $E70C
  rts
entry fn_03_E70D, M1X1, jsr
block $E70D
  cmp #$E9
  beq $E717
block $E711
  cmp #$EA
  beq $E717
block $E715
  clc
at $E716
  rts
block $E717
  lda #$01
  sta $1603
at $E71C
  rts
entry fn_03_E71D, M1X1, jsr
block $E71D
  tay
  and #$C0
  asl a
  rol a
  rol a
  tax
  tya
; $E72E's gates branch back here.
block $E725
  rts
; $E7D6's table by dp $29+X ($E726-$E72D) and $E79D's two bytes for dp
; $5E+X ($E72C, $E72D): stand-in bytes.
at $E726
  .byte $11, $22, $33, $44, $55, $66, $F8, $08

; ---- Per-slot step $E72E with $E789 / $E79D and $E7D6 ------------------------------
; Gates, the dispatch on the selector dp $1C+X, the lookup of $E92C and
; the rewrite of the slot by the byte found.

harness_for $E72E, $E72E
harness_seeds 160
harness_x $03
harness_dp_cell $9E, $03
; The side byte the probe of $E86D's code looks for (1 or 2), or none.
harness_dp_cell $4A, $00
harness_dp_cell $4A, $01, 2
harness_dp_cell $4A, $02, 2
harness_dp_cell $2C, $00, 6
harness_dp_cell $2C, $20
harness_dp_cell $2C, $85
harness_dp_cell $2C, $02
harness_cell $7E023B, $40, 6
harness_cell $7E023B, $02
harness_cell $7E023B, $24
harness_dp_cell $1F, $0E
harness_dp_cell $1F, $05, 2
harness_dp_cell $1F, $12
harness_dp_cell $1F, $2E
harness_dp_cell $1F, $07
harness_dp_cell $1F, $06, 2
harness_dp_cell $1F, $02, 2
harness_dp_cell $1F, $03
harness_cell $7E0795, $00
harness_cell $7E0795, $01
harness_cell $7E021D, $00
harness_dp_cell $7C, $00
harness_cell $7E06A1, $27, 3
harness_cell $7E06A1, $00
harness_cell $7E06A1, $2A
harness_cell $7E06A1, $30
harness_for_all
carried_inline $E789
carried_inline $E79D
carried_inline $E86D
carried_inline $E90C
entry fn_03_E72E, M1X1, jsr
block $E72E
  lda $29,x
  and #$20
  bne $E725
block $E734
  jsr $E8D8
block $E737
  bcc $E725
block $E739
  ldy $1C,x
  cpy #$12
  bne $E746
block $E73F
  lda $0238,x
  cmp #$25
  bcc $E725
block $E746
  cpy #$0E
  bne $E74D
block $E74A
  jmp $E8E1
block $E74D
  cpy #$05
  bne $E754
block $E751
  jmp $E903
block $E754
  cpy #$12
  beq $E760
block $E758
  cpy #$2E
  beq $E760
block $E75C
  cpy #$07
  bcs $E7D5
block $E760
  jsr $E92C
block $E763
  bne $E768
block $E765
  jmp $E851
block $E768
  jsr $E933
block $E76B
  beq $E765
block $E76D
  cmp #$27
  bne $E7D6
block $E771
  ldy $02
  lda #$00
  sta ($06),y
  lda $1C,x
  cmp #$15
  bcs $E789
block $E77D
  cmp #$06
  bne $E784
block $E781
  jsr $E90C
block $E784
  lda #$01
at $E786
  jsr $E07E

; The selector rewrite of $E789, then $E79D's rewrite of the slot and its
; direction by $E8BC's difference.
harness_for $E789, $E79D
harness_a $08
harness_a $09
harness_a $0A
harness_a $0D
harness_a $0E
harness_a $11
harness_dp_cell $1C, $07
harness_dp_cell $1C, $33
harness_dp_cell $1C, $08
harness_dp_cell $1C, $02, 2
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_for_all
entry bank_03_E789, M1X1, jsr
block $E789
  cmp #$09
  bcc $E79D
block $E78D
  cmp #$11
  bcs $E79D
block $E791
  cmp #$09
  beq $E799
block $E795
  cmp #$0D
  bcc $E79D
block $E799
  and #$01
  sta $1C,x
entry bank_03_E79D, M1X1, jsr
block $E79D
  lda $29,x
  and #$F0
  ora #$02
  sta $29,x
  dec $0238,x
  dec $0238,x
  lda #$FF
  ldy $1C,x
  cpy #$07
  beq $E7B9
block $E7B3
  ldy $5C
  beq $E7B9
block $E7B7
  lda #$FD
block $E7B9
  sta $A1,x
  ldy #$01
at $E7BD
  jsr $E8BC
block $E7C0
  bpl $E7C3
block $E7C2
  iny
block $E7C3
  lda $1C,x
  cmp #$33
  beq $E7CF
block $E7C9
  cmp #$08
  beq $E7CF
block $E7CD
  sty $47,x
block $E7CF
  dey
  lda $E72C,y
  sta $5E,x
block $E7D5
  rts

; $E7D6: the slot by dp $04 and dp $29+X, ending in the code of $E83C,
; the stretch $E851 or the code of $E86D.
harness_for $E7D6, $E7D6
harness_seeds 96
harness_dp_cell $04, $0A, 6
harness_dp_cell $04, $03
harness_dp_cell $04, $0E
harness_dp_cell $29, $40
harness_dp_cell $29, $C0
harness_dp_cell $29, $80
harness_dp_cell $29, $00
harness_dp_cell $29, $01, 2
harness_dp_cell $29, $05, 2
harness_dp_cell $29, $02, 2
harness_dp_cell $29, $04
harness_dp_cell $1C, $12, 2
harness_dp_cell $1C, $06
harness_dp_cell $1C, $03, 2
harness_dp_cell $1C, $02
harness_dp_cell $09, $00
harness_dp_cell $09, $01
harness_dp_cell $47, $01
harness_dp_cell $47, $02
harness_x $00
harness_dp_cell $9E, $00
harness_cell $7E0238, $40
harness_for_all
carried_inline $E83C
entry fn_03_E7D6, M1X1, jsr
block $E7D6
  lda $04
  sec
  sbc #$08
  cmp #$05
  bcs $E851
block $E7DF
  lda $29,x
  and #$40
  bne $E83C
block $E7E5
  lda $29,x
  asl a
  bcc $E7ED
block $E7EA
  jmp $E86D
block $E7ED
  lda $29,x
  beq $E7EA
block $E7F1
  cmp #$05
  beq $E814
block $E7F5
  cmp #$03
  bcs $E813
block $E7F9
  lda $29,x
  cmp #$02
  bne $E814
block $E7FF
  ldy $1C,x
  lda #$10
  cpy #$12
  bne $E809
block $E807
  lda #$00
block $E809
  sta $07A2,x
  lda #$03
  sta $29,x
at $E810
  jsr $E8CA
block $E813
  rts
block $E814
  lda $1C,x
  cmp #$06
  beq $E83C
block $E81A
  cmp #$12
  bne $E82C
block $E81E
  lda #$01
  sta $47,x
  lda #$08
  sta $5E,x
  lda $09
  and #$07
  beq $E83C
block $E82C
  ldy #$01
at $E82E
  jsr $E8BC
block $E831
  bpl $E834
block $E833
  iny
block $E834
  tya
  cmp $47,x
  bne $E83C
block $E839
  jsr $E894
.include "slot_flag_clear.inc"
; The stretch $E851 (no entry of its own): a selector $03 with dp $29+X
; zero leaves into $E894; else dp $29+X anew (bit 6 set, or the table
; byte by it), and on into the code of $E86D.
block $E851
  lda $1C,x
  cmp #$03
  bne $E85B
block $E857
  lda $29,x
  beq $E894
block $E85B
  lda $29,x
  tay
  and #$80
  beq $E868
block $E862
  lda $29,x
  ora #$40
  bra $E86B
block $E868
  lda $E726,y
block $E86B
  sta $29,x
.include "slot_side_probe.inc"

; $E72E's selector-$05 stretch $E903-$E92B (no entry of its own), with the
; code of $E90C inside it.
chunk $E903
block $E903
  jsr $E92C
block $E906
  beq $E925
block $E908
  cmp #$27
  bne $E914
.include "slot_update_mark.inc"
block $E914
  lda $0792,x
  bne $E925
block $E919
  lda $29,x
  and #$88
  sta $29,x
at $E91F
  jsr $E8CA
block $E922
  jmp $E86D
block $E925
  lda $29,x
  ora #$01
  sta $29,x
at $E92B
  rts
