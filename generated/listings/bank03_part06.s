; Program 2, bank $03, $B000-$B7FF: the movement chain and its tail, the
; state routines, the case dispatcher and its cases, slot placement and
; update, and the timer digit check.
.include "kit.inc"
data_bank $03

; ---- Adjustment chain entries $B010 and $B035, and its end $B129 ----------------
; The chain from $B010 (the split of $0FF4) and from $B035 (the gate on
; $70:0007), and $B129, which the chain's tail jumps reach: JSR $B373, then
; the code from $B12C that the chain's other paths run inline.

CHAIN_ENTRIES = 1
harness_cell $7E0237, $3F
harness_cell $7E0237, $40
harness_dp_cell $0F, $04
harness_dp_cell $0F, $05
harness_dp_cell $0F, $06

CHAIN_LO = $B010
CHAIN_HI = $B129
chunk $B010
.include "adjustment_chain.inc"

; ---- States 1-5 and 9-12, the closing stores and the shared short routines ----
; State 1 takes the ending path $B1FD or the chain; states 2 and 3 share the
; $06DE countdown at $B240, which runs on into the closing stores of $B248;
; state 10 runs on into $B290, state 12 into its copy at $B2C4 and, after
; $B2AE, the $0256 code of $B2FD.

chunk $B1E3
harness_cell $7E0237, $9D
harness_cell $7E0237, $9E
harness_cell $7E0237, $AE
harness_cell $7E0237, $E3
harness_cell $7E0237, $E4
harness_cell $7E06DE, $00
harness_cell $7E06DE, $01
harness_cell $7E06DE, $02
harness_cell $7E06D6, $00
harness_cell $7E06D6, $01
harness_dp_cell $5C, $03
entry bank_03_B1E3, M1X1, jsr
block $B1E3
  lda $BB
  bne st1_chain
blk
  lda $0237
  cmp #$E4
at $B1EC
  bcc $B1FD
st1_chain:
blk
  lda #$08
  sta $0758
  sta $0E67
  ldy #$03
  sty $28
at $B1FA
  jmp $AFEA

entry bank_03_B1FD, M1X1, jsr
block $B1FD
  lda #$02
  sta $0752
at $B202
  jmp $B248

; State 3: the outcome for $0752 in Y, then the countdown.
entry bank_03_B205, M1X1, jsr
block $B205
  lda #$01
  sta $0E4F
  sta $0218
  lda $09
  lsr a
  bcc :+
blk
  lda #$01
at $B214
  jsr $B22B
: blk
at $B217
  jsr $AE4E
blk
  ldy #$00
  lda $06D6
  bne $B240
blk
  iny
  lda $5C
  cmp #$03
  bne $B240
blk
  iny
  bra $B240

entry bank_03_B22B, M1X1, jsr
block $B22B
  clc
  adc $0237
  sta $0237
at $B232
  rts

entry bank_03_B233, M1X1, jsr
block $B233
  lda #$01
  sta $0E67
  sta $0E4F
at $B23B
  jsr $B259
blk
  ldy #$02
; The countdown of states 2 and 3: at 0 the outcome and the closing stores.
block $B240
  dec $06DE
  bne $B258
blk
  sty $0752
entry bank_03_B248, M1X1, jsr
block $B248
  lda #$01
  sta $0E7F
  sta $0E67
  lda #$00
  sta $0772
  sta $0722
block $B258
  rts

harness_cell $7E0219, $01
harness_cell $7E0219, $0F
harness_cell $7E0219, $10
entry bank_03_B259, M1X1, jsr
block $B259
  lda #$08
  sta $5D
  ldy #$01
  lda $0219
  and #$0F
  bne :+
blk
  stz $5D
  dey
: blk
  tya
at $B26A
  jsr $AFEA
blk
at $B26D
  rts

; ---- States 9-11 on $0747 -----------------------------------------------------

harness_cell $7E0747, $C0
harness_cell $7E0747, $C1
harness_cell $7E0747, $C4
harness_cell $7E0747, $C6
harness_cell $7E0747, $C8
harness_cell $7E0747, $EF
harness_cell $7E0747, $F0
harness_cell $7E0747, $F1
harness_cell $7E0747, $F8
entry fn_03_B26E, M1X1, jsr
block $B26E
  lda $0747
  cmp #$F8
  bne :+
blk
at $B275
  jmp $B290
: blk
  cmp #$C4
  bne :+
blk
at $B27C
  jsr $B2AE
: blk
at $B27F
  rts

entry bank_03_B280, M1X1, jsr
block $B280
  lda $0747
  cmp #$F0
  bcs st10_high
blk
  cmp #$C8
at $B289
  beq $B2AE
blk
at $B28B
  jmp $AFF4
; Above $F0 returns; at $F0 on into $B290's code.
st10_high:
blk
  bne $B2A3

; The one-time toggle of bit 0 of $0754.
entry fn_03_B290, M1X1, jsr
block $B290
  lda $070B
  bne $B2A3
blk
  stz $070D
  inc $070B
  lda $0754
  eor #$01
  sta $0754
block $B2A3
  rts

entry fn_03_B2A4, M1X1, jsr
block $B2A4
  lda $0747
  cmp #$F0
  bcs $B308
blk
at $B2AB
  jmp $AFF4

entry fn_03_B2AE, M1X1, jsr
block $B2AE
  stz $0747
at $B2B1
  jsl $049A88
blk
  lda #$08
  sta $0F
at $B2B9
  rts

; ---- State 12: one 32-byte row of $05:ED40 to $11E0 -----------------------------

harness_cell $7E0753, $00
harness_cell $7E0753, $05
entry bank_03_B2BA, M1X1, jsr
block $B2BA
  lda $0747
  cmp #$C0
  beq $B2FA
blk
  eor #$FF
  asl a
; The row from bits 2-3 of A, one further when $0753 is set.
entry fn_03_B2C4, M1X1, jsr
block $B2C4
  asl a
  asl a
  asl a
  phy
  phx
  rep #$30
  .a16
  .i16
  and #$0060
  tax
  lda $0753
  and #$00FF
  beq :+
blk
  txa
  clc
  adc #$0020
  tax
: blk
  ldy #$01E0
row_copy:
blk
  lda $05ED40,x
  sta $1000,y
  inx
  inx
  iny
  iny
  cpy #$0200
  bne row_copy
blk
  sep #$30
  .a8
  .i8
  plx
  ply
  lda #$01
  sta $1200
at $B2F9
  rts
block $B2FA
  jsr $B2AE
entry fn_03_B2FD, M1X1, jsr
block $B2FD
  lda $0256
  ora #$0E
  sta $0256
; Two cycles and no effect, as the bytes there are.
at $B305
  wdm $00
at $B307
  rts
; State 11's return.
block $B308
  rts

; ---- States 4 and 5 -----------------------------------------------------------
; The threshold bytes $B323-$B32A stand in for the cartridge's.

harness_dp_cell $21, $2F
harness_dp_cell $21, $30
harness_cell $7E0746, $04
harness_cell $7E0746, $05
harness_cell $7E075C, $02
harness_cell $7E075C, $03
harness_cell $7E075F, $00
harness_cell $7E075F, $07
entry bank_03_B309, M1X1, jsr
block $B309
  lda $21
  cmp #$30
  bne st4_next
blk
  stz $0713
  ldy $0237
  lda #$04
  cpy #$9E
  bcc $B31D
blk
  lda #$00
block $B31D
  jmp $AFEA
st4_next:
blk
  inc $0F
at $B322
  rts
at $B323
  .byte $20, $30, $40, $50, $60, $70, $80, $90

; The chain runs only when $05:CBE5 answers 1; the closing only at $0746 = 5.
; $CBE5 answers 1 when $03FA is set and $02FD + $03CC reaches the limit
; $0078:$0219 (its high byte held at 0, so that it mostly does); with $03FA
; clear its countdown answers 0. $0237 on both sides of $AE, from which
; the path after the chain clears $0723.
harness_for $B32B, $B32B
harness_cell $7E03FA, $00
harness_cell $7E03FA, $01
harness_cell $7E0078, $00
harness_cell $7E0237, $AD
harness_cell $7E0237, $AE
harness_for_all
entry bank_03_B32B, M1X1, jsr
block $B32B
  jsl $05CBE5
blk
  beq st5_close
blk
  lda #$01
at $B333
  jsr $AFEA
blk
  lda $0237
  cmp #$AE
  bcc st5_close
blk
  stz $0723
st5_close:
blk
  lda $0746
  cmp #$05
  bne $B372
blk
  inc $075C
  lda $075C
  cmp #$03
  bne :+
blk
  ldy $075F
  lda $0748
  cmp $B323,y
  bcc :+
blk
  inc $075D
: blk
  inc $0760
  stz $075B
at $B365
  jsr $A22B

chunk $B368
.include "state5_closing.inc"

; ---- Case dispatcher ----------------------------------------------------------
; The case index dp $28 is read again after the step set-up, which may have
; moved it to 1.

chunk $B373
harness_dp_cell $28, $00
harness_dp_cell $28, $01
harness_dp_cell $28, $02
harness_dp_cell $28, $03
harness_dp_cell $28, $80
harness_dp_cell $28, $81
harness_cell $7E0754, $00
harness_cell $7E0754, $01
harness_cell $7E070B, $00
harness_cell $7E070B, $01
entry fn_03_B373, M1X1, jsr
block $B373
  lda #$00
  ldx $0754
  bne :+
blk
  lda $28
  bne case_call
blk
  lda $0B
  and #$04
: blk
  sta $0714
case_call:
blk
at $B385
  jsr $B4AD
blk
  lda $070B
  bne $B3A5
blk
  lda $28
  cmp #$03
  beq :+
blk
  ldy #$18
  sty $0791
: blk
  asl a
  tax
at $B39A
  jmp ($B39D,x)
jump_table $B39D, 4
  .word $B3A6, $B3C3, $B3BA, $B41F
block $B3A5
  rts

; ---- Cases 0-2 ------------------------------------------------------------------

entry fn_03_B3A6, M1X1, jsr
block $B3A6
  jsr $B5F0
blk
  lda $0C
  beq :+
blk
  sta $0202
: blk
at $B3B0
  jsr $B62B
blk
at $B3B3
  jsr $C0B4
blk
  sta $06FF
at $B3B9
  rts

entry fn_03_B3BA, M1X1, jsr
block $B3BA
  lda $070A
  sta $0709
  jmp $B3FC

harness_cell $7E0704, $00
harness_cell $7E0704, $01
harness_cell $7E0237, $13
harness_cell $7E0237, $14
harness_cell $7E0237, $20
; Case 1: the reload of $0709 (unless falling with the guard of dp $0A and
; dp $0D and the height test), the band step when $0704 is set; then on into
; $B3FC's code.
entry fn_03_B3C3, M1X1, jsr
block $B3C3
  lda $A0
  bpl case1_copy
blk
  lda $0A
  and #$80
  and $0D
  bne case1_skip
blk
  lda $0708
  sec
  sbc $0237
  cmp $0706
  bcc case1_skip
case1_copy:
blk
  lda $070A
  sta $0709
case1_skip:
blk
  lda $0704
  beq $B3FC
block $B3E6
  jsr $B5F0
blk
  lda $0237
  cmp #$14
  bcs :+
blk
  lda #$18
  sta $0709
: blk
  lda $0C
  beq $B3FC
blk
  sta $0202

harness_cell $7E0747, $00
harness_cell $7E0747, $01
harness_cell $7E070E, $00
harness_cell $7E070E, $01
harness_dp_cell $0F, $07
harness_dp_cell $0F, $08
harness_dp_cell $0F, $09
harness_dp_cell $0F, $0B
harness_dp_cell $0F, $0C
harness_dp_cell $0C, $00
harness_dp_cell $0C, $01
harness_dp_cell $0C, $02
harness_dp_cell $0C, $03
; The step when dp $0C is set, the horizontal motion, then the code at
; $C0FD (carried here) and the vertical step $C15C as the tail.
entry fn_03_B3FC, M1X1, jsr
block $B3FC
  lda $0C
  beq :+
blk
at $B400
  jsr $B62B
: blk
at $B403
  jsr $C0B4
blk
  sta $06FF
  lda $0F
  cmp #$0B
  bne :+
blk
  lda #$28
  sta $0709
: blk
  jmp $C0FD

; ---- Case 3: the vertical advance and the table step ---------------------------
; The table bytes stand in for the cartridge's: the low bytes at $B417, the
; high bytes at $B41B, four each.

chunk $B417
at $B417
  .byte $10, $08, $F0, $F8
at $B41B
  .byte $00, $00, $FF, $FF
harness_cell $7E0791, $00
harness_cell $7E0791, $18
harness_cell $7E0202, $00
harness_cell $7E0202, $01
harness_cell $7E0202, $02
harness_cell $7E03AD, $0F
harness_cell $7E03AD, $10
harness_cell $7E03AD, $80
entry bank_03_B41F, M1X1, jsr
block $B41F
  stz $00
  lda $A0
  bpl :+
blk
  dec $00
: blk
  clc
  lda $041C
  adc $043C
  sta $041C
  lda $0237
  adc $A0
  sta $0237
  lda $BB
  adc $00
  sta $BB
  lda $0C
  and $0480
  beq case3_off
blk
  ldx $0791
  bne case3_done
blk
  ldx #$18
  stx $0791
  ldx #$00
  lsr a
  bcs :+
blk
  ldx #$02
  lda $03AD
  cmp #$10
  bcc case3_done
; The decrement tests $0202 for 1; the store below replaces it anyway.
: blk
  dec $0202
  beq :+
blk
  inx
: blk
  clc
  lda $0219
  adc $B417,x
  sta $0219
  lda $78
  adc $B41B,x
  sta $78
  lda $0C
  eor #$03
  sta $0202
case3_done:
blk
at $B47C
  rts
case3_off:
blk
  stz $0791
at $B480
  rts

; ---- Step set-up, branch routine, $B50A, $B57B and the limit tail ----------------
; The table bytes stand in for the cartridge's: $B481, $B488, $B48F, $B496
; (seven each, by the band of $B50A), $B49D (three), $B4A0 (four), $B4A4
; (three), then $B4A7 and $B4AA (three each, for $B4AD).

chunk $B481
at $B481
  .byte $01, $02, $03, $04, $05, $06, $07
at $B488
  .byte $11, $12, $13, $14, $15, $16, $17
at $B48F
  .byte $F1, $F2, $03, $04, $F5, $06, $87
at $B496
  .byte $21, $22, $23, $24, $25, $26, $27
at $B49D
  .byte $31, $32, $33
at $B4A0
  .byte $41, $42, $43, $44
at $B4A4
  .byte $51, $90, $53
at $B4A7
  .byte $05, $FB, $80
at $B4AA
  .byte $61, $62, $63
harness_dp_cell $0A, $00
harness_dp_cell $0A, $40
harness_dp_cell $0A, $80
harness_dp_cell $0A, $C0
harness_dp_cell $0D, $00
harness_dp_cell $0D, $80
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_cell $7E078A, $00
harness_cell $7E078A, $20
harness_cell $7E078B, $00
harness_cell $7E078B, $05
harness_cell $7E0703, $00
harness_cell $7E0703, $01
harness_cell $7E027D, $00
harness_cell $7E027D, $01
harness_cell $7E0700, $08
harness_cell $7E0700, $09
harness_cell $7E0700, $0F
harness_cell $7E0700, $10
harness_cell $7E0700, $18
harness_cell $7E0700, $19
harness_cell $7E0700, $20
harness_cell $7E0700, $21
; Case 3's step from the tables by dp $0B AND $0480; any other case goes on
; in the branch routine.
entry fn_03_B4AD, M1X1, jsr
block $B4AD
  lda $28
  cmp #$03
  bne $B4E3
blk
  lda $0B
  and $0480
  tay
  beq setup_load
blk
  ldy #$02
  and #$08
  beq setup_load
blk
  dey
  lda $09
  and #$07
  bne setup_load
blk
  lda #$30
  sta $1600
setup_load:
blk
  ldx $B4AA,y
  stx $043C
  ldx $B4A7,y
  stx $A0
  lda #$04
  cpx #$80
  bcc :+
blk
  asl a
: blk
  sta $070C
at $B4E2
  rts

; The ordered tests: $B50A or the limit tail.
entry fn_03_B4E3, M1X1, jsr
block $B4E3
  lda $070E
  beq :+
blk
  jmp $B580
: blk
  lda $0A
  bpl branch_tail
blk
  and #$80
  and $0D
  bne branch_tail
blk
  lda $28
  beq $B50A
blk
  lda $0704
  beq branch_tail
blk
  lda $078A
  bne $B50A
blk
  lda $A0
  bpl $B50A
branch_tail:
blk
  jmp $B580

; Case 1 from here on: the cells reloaded by the band of $0700 (or by
; $0704 and $027D).
entry fn_03_B50A, M1X1, jsr
block $B50A
  lda #$20
  sta $078A
  stz $041C
  stz $043C
  lda $BB
  sta $0707
  lda $0237
  sta $0708
  lda #$01
  sta $28
  ldy #$00
  lda $0700
  cmp #$09
  bcc band7_done
blk
  iny
  cmp #$10
  bcc band7_done
blk
  iny
  cmp #$19
  bcc band7_done
blk
  iny
  cmp #$1C
  bcc band7_done
blk
  iny
band7_done:
blk
  lda #$01
  sta $0706
  lda $0704
  beq :+
blk
  ldy #$05
  lda $027D
  beq :+
blk
  iny
: blk
  lda $B481,y
  sta $0709
  lda $B488,y
  sta $070A
  lda $B496,y
  sta $043C
  lda $B48F,y
  sta $A0
  lda $0704
  beq $B57B
blk
  lda #$0E
  sta $1600
  lda $0237
  cmp #$14
  bcs $B580
blk
  stz $A0
  bra $B580

; $B57B takes the limit tail with the case byte dp $28 its callers left:
; each way, and the side test at $B597 both ways.
harness_for $B57B, $B57B
harness_seeds 48
harness_dp_cell $28, $00, 2
harness_dp_cell $28, $01
harness_dp_cell $5C, $01, 2
harness_dp_cell $5C, $00
harness_dp_cell $0C, $00
harness_dp_cell $0C, $01
harness_dp_cell $46, $00
harness_dp_cell $46, $01
harness_for_all
entry fn_03_B57B, M1X1, jsr
block $B57B
  lda #$01
  sta $1601
; The limit tail: the two limits and the amount of the step routine.
block $B580
  ldy #$00
  sty $00
  lda $28
  beq tail_t4
blk
  lda $0700
  cmp #$19
  bcs tail_t8
blk
  bra tail_t6
tail_t4:
blk
  iny
  lda $5C
  beq tail_t6
blk
  dey
  lda $0C
  cmp $46
  bne tail_t6
blk
  lda $0A
  and #$40
  beq :+
blk
  lda #$0A
  sta $078B
  bra tail_t8
: blk
  lda $078B
  bne tail_t8
tail_t6:
blk
  iny
  inc $00
  lda $0703
  bne :+
blk
  lda $0700
  cmp #$21
  bcc tail_t8
: blk
  inc $00
tail_t8:
blk
  lda $B49D,y
  sta $045D
  lda $0F
  cmp #$07
  bne :+
blk
  ldy #$03
: blk
  lda $B4A0,y
  sta $0463
  ldy $00
  lda $B4A4,y
  sta $0702
  stz $0701
  lda $0202
  cmp $46
  beq :+
blk
  asl $0702
  rol $0701
: blk
at $B5EC
  rts

; ---- Band selection and limited step -------------------------------------------
; The band bytes stand in for the cartridge's.

chunk $B5ED
at $B5ED
  .byte $06, $04, $02
harness_cell $7E0700, $00
harness_cell $7E0700, $0A
harness_cell $7E0700, $0B
harness_cell $7E0700, $0D
harness_cell $7E0700, $0E
harness_cell $7E0700, $1B
harness_cell $7E0700, $1C
harness_cell $7E0700, $C0
harness_cell $7E0FF4, $00
harness_cell $7E0FF4, $80
harness_cell $7E0FF4, $01
harness_cell $7E0FF4, $02
harness_cell $7E0FF4, $43
harness_dp_cell $46, $00
harness_dp_cell $46, $01
harness_dp_cell $46, $02
harness_dp_cell $46, $03
; Band Y of $0700 ($1C up, $0E up, below), then the tests of $0FF4; X keeps
; $0700 for the last compare.
entry fn_03_B5F0, M1X1, jsr
block $B5F0
  ldy #$00
  ldx $0700
  cpx #$1C
  bcc :+
blk
  stx $0703
  bra band_done
: blk
  iny
  cpx #$0E
  bcs :+
blk
  iny
: blk
  lda $0FF4
  and #$7F
  beq band_done
blk
  and #$03
  cmp $46
  bne :+
blk
  stz $0703
  bra band_done
: blk
  cpx #$0B
  bcs band_done
blk
  lda $0202
  sta $46
  stz $5D
  stz $0705
band_done:
blk
  lda $B5ED,y
  sta $070C
at $B62A
  rts

harness_cell $7E0480, $00
harness_cell $7E0480, $01
harness_cell $7E0480, $02
harness_cell $7E0480, $80
harness_cell $7E0480, $FF
harness_dp_cell $5D, $00
harness_dp_cell $5D, $80
harness_dp_cell $5D, $7F
harness_dp_cell $5D, $10
harness_dp_cell $5D, $F0
; The signed step of dp $5D:$0705 by $0701:$0702 toward the mask's
; direction (or back toward zero without one), limited, then its magnitude.
entry fn_03_B62B, M1X1, jsr
block $B62B
  and $0480
  bne step_dir
blk
  lda $5D
  beq step_store
blk
  bmi step_add
blk
  bra step_sub
step_dir:
blk
  lsr a
  bcc step_sub
step_add:
blk
  clc
  lda $0705
  adc $0702
  sta $0705
  lda $5D
  adc $0701
  sta $5D
  cmp $0463
  bmi step_mag
blk
  lda $0463
  sta $5D
  bra step_store
step_sub:
blk
  sec
  lda $0705
  sbc $0702
  sta $0705
  lda $5D
  sbc $0701
  sta $5D
  cmp $045D
  bpl step_mag
blk
  lda $045D
  sta $5D
step_mag:
blk
  cmp #$80
  bcc step_store
blk
  eor #$FF
  clc
  adc #$01
step_store:
blk
  sta $0700
at $B67F
  rts

; ---- Slot spawn check and the update loop ---------------------------------------
; $B680 may start one of the paired slots 0 and 1 (objects 11 and 12) and
; updates both; $B6CB steps the three slots of $B780 (objects 26-28); $B6E3
; is their RTS. $B680's body carries the other two, $B6CB's the RTS.

chunk $B680
harness_cell $7E0756, $00
harness_cell $7E0756, $01
harness_cell $7E0756, $02
harness_cell $7E0756, $03
harness_cell $7E06CE, $00
harness_cell $7E06CE, $05
harness_cell $7E06CE, $FF
harness_cell $7E070C, $00
harness_cell $7E070C, $04
; The two slots: free (0, weighted so that $B680's start is reached) or in
; one of the states the update tells apart.
.repeat 2, k
  harness_dp_cell $33 + k, $00, 4
  harness_dp_cell $33 + k, $01
  harness_dp_cell $33 + k, $02
  harness_dp_cell $33 + k, $03
  harness_dp_cell $33 + k, $80
  harness_dp_cell $33 + k, $83
  harness_dp_cell $33 + k, $85
  harness_dp_cell $33 + k, $86
.endrepeat
; A start needs six tests to pass: the pad bits, a free slot, the height
; 1, no power-up and no case 3.
harness_for $B680, $B680
harness_seeds 128
harness_dp_cell $0A, $00
harness_dp_cell $0A, $40, 3
harness_dp_cell $0D, $00, 3
harness_dp_cell $0D, $40
harness_dp_cell $BB, $00
harness_dp_cell $BB, $01, 3
harness_dp_cell $BB, $02
harness_cell $7E0714, $00, 3
harness_cell $7E0714, $01
harness_dp_cell $28, $00, 2
harness_dp_cell $28, $03
harness_for_all
carried_inline $B6CB
carried_inline $B6E3
entry fn_03_B680, M1X1, jsr
block $B680
  lda $0756
  cmp #$02
  bcc $B6CB
blk
  lda $0A
  and #$40
  beq slots_update
blk
  bit $0D
  bvs slots_update
blk
  lda $06CE
  and #$01
  tax
  lda $33,x
  bne slots_update
blk
  ldy $BB
  dey
  bne slots_update
blk
  lda $0714
  bne slots_update
blk
  lda $28
  cmp #$03
  beq slots_update
blk
  lda #$06
  sta $1603
  lda #$02
  sta $33,x
  lda $070C
  sta $0711
  dec a
  sta $0789
  inc $06CE
slots_update:
blk
  ldx #$00
at $B6C3
  jsr $B6E6
blk
  ldx #$01
at $B6C8
  jsr $B6E6
entry fn_03_B6CB, M1X1, jsr
block $B6CB
  lda $5C
  bne $B6E3
blk
  ldx #$02
: blk
  stx $9E
at $B6D3
  jsr $B780
block $B6D6
  jsr $FD1A
block $B6D9
  jsr $FDAD
block $B6DC
  jsl $05E2AA
blk
  dex
  bpl :-
entry fn_03_B6E3, M1X1, jsr
block $B6E3
  rts
; The direction bytes by $0202 - 1 stand in for the cartridge's.
at $B6E4
  .byte $10, $F0

; ---- Paired slot update ---------------------------------------------------------
; X the slot (0 or 1), dp $33,X its state: 0 free, 1 running, 2-$7F
; started, $80 and up ending. The draw at $F443 and the ending at $F4A8
; are this routine's own code (no entries there).

harness_cell $7E03D2, $00
harness_cell $7E03D2, $03
harness_cell $7E03D2, $04
harness_cell $7E03D2, $0C
harness_cell $7E03D2, $0F
harness_cell $7E03D2, $10
harness_cell $7E03AF, $02
harness_cell $7E03AF, $EF
harness_cell $7E03AF, $F4
harness_cell $7E03AF, $F7
harness_cell $7E03AF, $F8
harness_cell $7E03AF, $FC
; The slot 0 or 1; its record's screen position, which $FD23 makes from
; slot X + 3 ($FDC1's first offset) less $071C: $FC, $F5 and $04, for
; the ending's edge marks on either side.
harness_for $B6E6, $B6E6
harness_x $00
harness_x $01
harness_dp_cell $0E, $00
harness_cell $7E071C, $10
harness_cell $7E021C, $0C
harness_cell $7E021C, $05
harness_cell $7E021C, $14
harness_cell $7E021D, $0C
harness_cell $7E021D, $05
harness_cell $7E021D, $14
harness_for_all
entry bank_03_B6E6, M1X1, jsr
block $B6E6
  stx $9E
  lda $33,x
  bpl :+
blk
  jmp $B77A
: blk
  bne :+
blk
  jmp $B779
: blk
  cmp #$01
  beq pair_run
; Started: the reference's position (+4 across), its height, the direction
; by $0202, then lowered by one.
blk
  clc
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
  lda $0202
  dec a
  tay
  lda $B6E4,y
  sta $68,x
  lda #$04
  sta $AB,x
  lda #$07
  sta $049A,x
  dec $33,x
; Running: the motion steps on object X + 11, then the slot's tests.
pair_run:
blk
  txa
  clc
  adc #$0B
  tax
  lda #$50
  sta $00
  lda #$03
  sta $02
  lda #$00
at $B735
  jsr $C18B
block $B738
  jsr $C0BA
block $B73B
  ldx $9E
at $B73D
  jsr $FD23
block $B740
  jsr $FDA3
block $B743
  jsr $E9B6
block $B746
  jsr $E946
block $B749
  lda $03D2
  and #$FC
  beq pair_touch
blk
  and #$F0
  bne pair_end
blk
  lda a:$0068,x
  bpl :+
blk
  lda $03D2
  and #$0C
  cmp #$0C
  beq pair_end
blk
  bne pair_draw
: blk
  lda $03D2
  and #$0F
  cmp #$0F
  beq pair_end
blk
  bne pair_draw
pair_touch:
blk
at $B76F
  jsr $DC70
pair_draw:
blk
  jmp $F443
pair_end:
blk
  lda #$00
  sta $33,x
block $B779
  rts
; Ending: the screen position, then the 2x2 frames at $F4A8.
block $B77A
  jsr $FD23
block $B77D
  jmp $F4A8

; ---- Slot placement and step ----------------------------------------------------
; X is the slot (objects 26-28); dp $07 indexes the step and delay tables.

chunk $B780
harness_cell $7E079E, $00
harness_cell $7E079E, $03
; X is one of the three slots; a free slot's position byte is $F8.
harness_for $B780, $B780
harness_x $00
harness_x $01
harness_x $02
harness_cell $7E0251, $F8, 2
harness_cell $7E0251, $10
harness_cell $7E0252, $F8, 2
harness_cell $7E0252, $10
harness_cell $7E0253, $F8, 2
harness_cell $7E0253, $10
harness_for_all
entry bank_03_B780, M1X1, jsr
block $B780
  lda $07B8,x
  and #$01
  sta $07
  lda $0251,x
  cmp #$F8
  bne slot_step
blk
  lda $079E
  bne $B7D9
; Placement at the reference object, 0 or 9 to the right, 8 below.
entry bank_03_B793, M1X1, jsr
block $B793
  ldy #$00
  lda $0202
  lsr a
  bcc :+
blk
  ldy #$08
: blk
  tya
  adc $0219
  sta $0233,x
  lda $78
  adc #$00
  sta $92,x
  clc
  lda $0237
  adc #$08
  sta $0251,x
  lda #$01
  sta $D5,x
  ldy $07
  lda $B7DC,y
  sta $079E
; The step up; below $20 the slot parks at $F8.
slot_step:
blk
  ldy $07
  sec
  lda $0436,x
  sbc $B7DA,y
  sta $0436,x
  lda $0251,x
  sbc #$00
  cmp #$20
  bcs :+
blk
  lda #$F8
: blk
  sta $0251,x
block $B7D9
  rts
; The step and delay bytes stand in for the cartridge's.
at $B7DA
  .byte $10, $20, $05, $07

; ---- The code at $C0FD that case 0-2's $B3FC runs on into ----------------------
; No entry of its own: the bodies of $B3FC and $B3C3 carry it, with the RTS
; before it as their return.

chunk $C0FC
.include "bank03_c0fc.inc"
block $C0FD
  ldx #$00
  lda $0747
  bne :+
blk
  lda $070E
  bne $C0FC
: blk
  lda $0709
  sta $00
  lda #$04
  jmp $C15C

; ---- Timer digit check ------------------------------------------------------
; Counts the timer $07E9-$07EB down once the guards allow it; $078F delays
; the next count. From $B816 on the code is also the next window's entries
; $B816 and $B838, carried here as this routine's own.

chunk $B7DE
; The count runs behind five guards, then tells the timer's values apart:
; zero, exactly 1 in the hundreds (100 left) and others.
harness_for $B7DE, $B7DE
harness_seeds 128
harness_cell $7E0770, $00
harness_cell $7E0770, $01, 3
harness_dp_cell $0F, $00
harness_dp_cell $0F, $08, 3
harness_dp_cell $0F, $09
harness_dp_cell $0F, $0B
harness_dp_cell $BB, $00, 3
harness_dp_cell $BB, $01
harness_dp_cell $BB, $02
harness_cell $7E078F, $00, 3
harness_cell $7E078F, $01
harness_cell $7E07E9, $00
harness_cell $7E07E9, $01, 2
harness_cell $7E07E9, $02
harness_cell $7E07EA, $00, 2
harness_cell $7E07EA, $01
harness_cell $7E07EB, $00, 2
harness_cell $7E07EB, $01
harness_cell $7E0E73, $00
harness_cell $7E0E73, $20
harness_for_all
entry fn_03_B7DE, M1X1, jsr
carried_inline $B816
carried_inline $B838
block $B7DE
  lda $0770
  beq $B838
tmr1:
blk
  lda $0F
  cmp #$08
  bcc $B838
tmr2:
blk
  cmp #$0B
  beq $B838
tmr3:
blk
  lda $BB
  cmp #$02
  bpl $B838
tmr4:
blk
  lda $078F
  bne $B838
tmr5:
blk
  lda $07E9
  ora $07EA
  ora $07EB
  beq tmr_zero
; Exactly 100 left: the signal on port 0's mailbox.
tmr6:
blk
  lda $07EA
  ora $07EB
  bne $B816
tmr7:
blk
  lda $07E9
  dec a
  bne $B816
tmr8:
blk
  lda #$FF
  sta $1600
.include "timer_step.inc"
; 0 0 0: power state 0, the time-out routine, one more count.
tmr_zero:
blk
  stz $0756
block $B832
  jsr $DF52
tmr9:
blk
  inc $0759
.include "timer_end.inc"

; ---- The draw and the ending that $B6E6 jumps to ---------------------------------
; They lie in the $F000 window; both listings include the one copy.

PAIRED_DRAW_BLOCKS = 1
.include "paired_draw_f443.inc"
