; Program 4, bank $0D, $D800-$DFFF: the window check $DAFC, the counter
; step $DB63, the scan of slots 8-0 $DB80 with the hit handling $DBEC, the
; slot mark $DC98, the slot test and reaction $DD7D (with the code of the
; interpreter's $DCD9 from $DD18 and of $DE8A), the mode writer $DEA4, the
; $00A0 byte $DF66, the side byte $DF88 and the side record $DF94/$DFC3.
; The bare rows $DCD9 and $DE8A have no function; the rows of this range
; not listed here stay on the interpreter.
.include "kit.inc"
data_bank $0D
block_sites

; ---- Window check and counter step ---------------------------------------------

harness_for $DAFC, $DB63
harness_seeds 64
harness_x $03
harness_dp_cell $1C + 3, $14
harness_dp_cell $1C + 3, $05, 2
harness_dp_cell $1C + 3, $04, 2
harness_dp_cell $1C + 3, $0D, 2
harness_dp_cell $1C + 3, $02, 2
harness_dp_cell $1C + 3, $10, 2
harness_dp_cell $1C + 3, $30
harness_dp_cell $1C + 3, $31
harness_dp_cell $1C + 3, $32
harness_dp_cell $29 + 3, $05
harness_dp_cell $29 + 3, $00, 3
harness_cell $7E0EC4, $00
harness_cell $7E0EC4, $01
harness_cell $7E0201, $FF
harness_cell $7E0201, $10
harness_for_all

chunk $DAFC
; Slot X against the window of $071A-$071D: below the lower bound, or at
; or above the upper one unless exempt, resets the slot. Its RTS is the
; lone routine $DB62's, carried here.
carried_inline $DB62
entry fn_0D_DAFC, M1X1, jsr
block $DAFC
  lda $1C,x
  cmp #$14
  beq $DB62
block $DB02
  lda $071C
  ldy $1C,x
  cpy #$05
  beq $DB13
block $DB0B
  cpy #$04
  beq $DB13
block $DB0F
  cpy #$0D
  bne $DB15
block $DB13
  adc #$38
block $DB15
  sbc #$48
  sta $01
  lda $071A
  sbc #$00
  sta $00
  lda $071D
  clc
  adc #$48
  sta $03
  lda $071B
  adc #$00
  sta $02
  lda $021A,x
  cmp $01
  lda $79,x
  sbc $00
  bmi $DB5F
block $DB3A
  lda $021A,x
  cmp $03
  lda $79,x
  sbc $02
  bmi $DB62
block $DB45
  lda $29,x
  cmp #$05
  beq $DB62
block $DB4B
  cpy #$0D
  beq $DB62
block $DB4F
  cpy #$04
  beq $DB62
block $DB53
  cpy #$30
  beq $DB62
block $DB57
  cpy #$31
  beq $DB62
block $DB5B
  cpy #$32
  beq $DB62
block $DB5F
  jsr $CCEA
entry fn_0D_DB62, M1X1, jsr
block $DB62
  rts

; $0201 counted and $0F4C cleared while $0EC4 is set; A = $2D.
entry bank_0D_DB63, M1X1, jsr
block $DB63
  lda $0EC4
  beq $DB6E
block $DB68
  inc $0201
  stz $0F4C
block $DB6E
  lda #$2D
at $DB70
  rts

; ---- Scan of slots 8-0 and hit handling -------------------------------------------

; The current slot 2 against slots 8-0, each through its filters.
harness_for $DB80, $DB80
harness_seeds 96
harness_x $02
harness_dp_cell $9E, $02
harness_dp_cell $33 + 2, $40, 6
harness_dp_cell $33 + 2, $00
harness_dp_cell $33 + 2, $80
harness_dp_cell $09, $00, 6
harness_dp_cell $09, $01
.repeat 9, k
  harness_dp_cell $29 + k, $00, 4
  harness_dp_cell $29 + k, $20
  harness_dp_cell $29 + k, $02
  harness_dp_cell $10 + k, $01, 4
  harness_dp_cell $10 + k, $00
  harness_dp_cell $1C + k, $05, 3
  harness_dp_cell $1C + k, $06, 2
  harness_dp_cell $1C + k, $24
  harness_dp_cell $1C + k, $2A
  harness_dp_cell $1C + k, $2B
  harness_dp_cell $1C + k, $23
  harness_cell $7E03D9 + k, $00, 4
  harness_cell $7E03D9 + k, $01
.endrepeat
harness_for_all

chunk $DB80
; Nothing to do for a current slot whose $33 byte is 0 or marked, or with
; dp $09 bit 0 set; else slots 8-0 that pass the filters are tested box
; against box, and each hit marks the current slot and is handled.
entry bank_0D_DB80, M1X1, jsr
block $DB80
  lda $33,x
  beq $DBDC
block $DB84
  asl a
  bcs $DBDC
block $DB87
  lda $09
  lsr a
  bcs $DBDC
block $DB8C
  txa
  asl a
  asl a
  clc
  adc #$2C
  tay
  ldx #$08
block $DB95
  stx $01
  tya
  pha
  lda $29,x
  and #$20
  bne $DBD5
block $DB9F
  lda $10,x
  beq $DBD5
block $DBA3
  lda $1C,x
  cmp #$24
  bcc $DBAD
block $DBA9
  cmp #$2B
  bcc $DBD5
block $DBAD
  cmp #$06
  bne $DBB7
block $DBB1
  lda $29,x
  cmp #$02
  bcs $DBD5
block $DBB7
  lda $03D9,x
  bne $DBD5
block $DBBC
  stx $E4
  txa
  asl a
  asl a
  clc
  adc #$04
  tax
at $DBC5
  jsr $EA35
block $DBC8
  ldx $9E
  bcc $DBD5
block $DBCC
  lda #$80
  sta $33,x
  ldx $01
at $DBD2
  jsr $DBEC
block $DBD5
  pla
  tay
  ldx $01
  dex
  bpl $DB95
block $DBDC
  ldx $9E
  rts
; The new types by $075F (stand-in bytes: $2D for 1 and 4, distinct
; others).
at $DBDF
  .byte $07, $2D, $09, $0A, $2D, $0B, $0E, $0F, $11, $13, $16, $17, $18

; Slot 3 (or its linked slot 5 of type $2D), by type, with the countdown
; $0283, the new type by $075F and the search for another slot of type
; $2D among 8-1.
harness_for $DBEC, $DC98
harness_seeds 128
harness_x $03
harness_dp_cell $01, $03
harness_dp_cell $10 + 3, $00, 2
harness_dp_cell $10 + 3, $01
harness_dp_cell $10 + 3, $85, 2
harness_dp_cell $10 + 3, $8A
harness_dp_cell $1C + 5, $2D, 2
harness_dp_cell $1C + 5, $07
harness_dp_cell $1C + 3, $02
harness_dp_cell $1C + 3, $2D, 4
harness_dp_cell $1C + 3, $08
harness_dp_cell $1C + 3, $0C
harness_dp_cell $1C + 3, $15
harness_dp_cell $1C + 3, $04, 2
harness_dp_cell $1C + 3, $0D, 2
harness_dp_cell $1C + 3, $05, 2
harness_dp_cell $1C + 3, $06, 2
harness_dp_cell $1C + 3, $07
harness_cell $7E0283, $01, 2
harness_cell $7E0283, $02, 2
harness_cell $7E0283, $00
harness_cell $7E0283, $05
harness_cell $7E075F, $00
harness_cell $7E075F, $01, 2
harness_cell $7E075F, $02
harness_cell $7E075F, $05
harness_dp_cell $DB, $21
harness_dp_cell $DB, $00, 3
harness_dp_cell $1C + 8, $2D
harness_dp_cell $1C + 8, $03
harness_dp_cell $1C + 6, $2D
harness_dp_cell $1C + 6, $03
harness_dp_cell $1C + 1, $2D
harness_dp_cell $1C + 1, $03
harness_dp_cell $1C + 0, $2D
harness_cell $7E0110 + 3, $00
harness_cell $7E0110 + 3, $07
harness_for_all

; $FD4F, $1600 = 3, then by the type of the slot (or of its linked slot of
; type $2D): the countdown and new type, or the mark of $DC98, whose code
; this body carries (its blocks from $DC98 are its own).
entry bank_0D_DBEC, M1X1, jsr
block $DBEC
  jsr $FD4F
block $DBEF
  lda #$03
  sta $1600
  ldx $01
  lda $10,x
  bpl $DC05
block $DBFA
  and #$0F
  tax
  lda $1C,x
  cmp #$2D
  beq $DC12
block $DC03
  ldx $01
block $DC05
  lda $1C,x
  cmp #$02
  bne $DC0E
block $DC0B
  jmp $DCD8
block $DC0E
  cmp #$2D
  bne $DC8C
block $DC12
  lda #$08
  sta $014B
  lda #$18
  sta $0F4C
  dec $0283
  beq $DC36
block $DC21
  lda $0283
  cmp #$01
  beq $DC2B
block $DC28
  jmp $DCD8
block $DC2B
  stz $03CA
  lda #$01
  sta $03CB
  jmp $DCD8
block $DC36
  lda #$08
  sta $014B
  lda #$FF
  sta $0F4C
at $DC40
  jsr $C5E1
block $DC43
  sta $5E,x
  stz $06CB
  lda #$FE
  sta $A1,x
  ldy $075F
  lda $DBDF,y
  sta $1C,x
  stx $02FC
  inc $02FC
  cmp #$2D
  beq $DC7C
block $DC5E
  phx
  lda $DB
  cmp #$21
  beq $DC7B
block $DC65
  stx a:$0077
  inc a:$0077
  ldx #$08
block $DC6D
  lda $1C,x
  dex
  bmi $DC7B
block $DC72
  cmp #$2D
  bne $DC6D
block $DC76
  inx
  stz $10,x
  stz $1C,x
block $DC7B
  plx
block $DC7C
  lda #$20
  cpy #$03
  bcs $DC84
block $DC82
  ora #$03
; The guest charges this block 11: its branch is always taken and counts
; 2, as the guest's figure has it.
block $DC84, 11
  sta $29,x
  ldx $01
  lda #$09
uncounted_taken $DC8A
  bra $DCCC
block $DC8C
  cmp #$08
  beq $DCD8
block $DC90
  cmp #$0C
  beq $DCD8
block $DC94
  cmp #$15
  bcs $DCD8
; The mark of slot X: its entry byte moved for types 4 and $0D, $E6E7,
; bit 5 of the flag byte, the side record's kind by type and $1600 = 3.
entry bank_0D_DC98, M1X1, jsr
block $DC98
  lda $1C,x
  cmp #$04
  beq $DCA2
block $DC9E
  cmp #$0D
  bne $DCB1
block $DCA2
  tay
  lda $0238,x
  adc #$18
  cpy #$04
  bne $DCAE
block $DCAC
  sbc #$31
block $DCAE
  sta $0238,x
block $DCB1
  jsr $E6E7
block $DCB4
  lda $29,x
  and #$1F
  ora #$20
  sta $29,x
  lda #$02
  ldy $1C,x
  cpy #$05
  bne $DCC6
block $DCC4
  lda #$06
block $DCC6
  cpy #$06
  bne $DCCC
block $DCCA
  lda #$01
block $DCCC
  jsr $DFC3
block $DCCF
  cmp #$03
  beq $DCD8
block $DCD3
  lda #$03
  sta $1600
block $DCD8
  rts

; ---- Slot test and reaction ----------------------------------------------------------

.macro reaction_slot sl
  harness_dp_cell $1C + sl, $2E
  harness_dp_cell $1C + sl, $12
  harness_dp_cell $1C + sl, $33
  harness_dp_cell $1C + sl, $0D
  harness_dp_cell $1C + sl, $04
  harness_dp_cell $1C + sl, $0C
  harness_dp_cell $1C + sl, $15
  harness_dp_cell $1C + sl, $06, 2
  harness_dp_cell $1C + sl, $02, 2
  harness_dp_cell $1C + sl, $14
  harness_dp_cell $1C + sl, $08
  harness_dp_cell $1C + sl, $05
  harness_dp_cell $1C + sl, $11
  harness_dp_cell $1C + sl, $07
  harness_dp_cell $1C + sl, $0A, 2
  harness_dp_cell $29 + sl, $00, 2
  harness_dp_cell $29 + sl, $80
  harness_dp_cell $29 + sl, $02, 2
  harness_dp_cell $29 + sl, $03
  harness_dp_cell $29 + sl, $20
  harness_dp_cell $47 + sl, $01
  harness_dp_cell $47 + sl, $02
  harness_cell $7E03D9 + sl, $00, 6
  harness_cell $7E03D9 + sl, $01
  harness_cell $7E0481 + sl, $00, 3
  harness_cell $7E0481 + sl, $01
  harness_cell $7E07A2 + sl, $00
  harness_cell $7E07A2 + sl, $02
  harness_cell $7E07A2 + sl, $05
.endmacro
harness_for $DD7D, $DD7D
harness_seeds 480
harness_x $03, 3
harness_x $09
harness_dp_cell $9E, $03, 3
harness_dp_cell $9E, $09
; The kind $DF66's code reads absolute ($001C + X in bank DB), not from
; the direct page: both its values and another.
harness_cell $7E001F, $0F
harness_cell $7E001F, $10
harness_cell $7E001F, $00
harness_cell $7E0025, $0F
harness_cell $7E0025, $10
harness_cell $7E0025, $00
reaction_slot $03
reaction_slot $09
harness_dp_cell $09, $00, 8
harness_dp_cell $09, $01
harness_cell $7E03D0, $05, 8
harness_cell $7E03D0, $15
harness_cell $7E03AE, $F8
harness_cell $7E03AE, $80
harness_cell $7E03AE, $10
harness_dp_cell $0F, $08, 12
harness_dp_cell $0F, $07
harness_cell $7E07AF, $00, 6
harness_cell $7E07AF, $01
harness_dp_cell $5C, $01, 3
harness_dp_cell $5C, $00
harness_cell $7E00A0, $00, 2
harness_cell $7E00A0, $05
harness_cell $7E00A0, $81
harness_cell $7E079D, $00, 3
harness_cell $7E079D, $01
harness_cell $7E07AE, $00, 4
harness_cell $7E07AE, $01
harness_cell $7E0756, $00
harness_cell $7E0756, $01
harness_cell $7E0756, $02
harness_cell $7E020C, $04
harness_cell $7E020C, $03
harness_cell $7E020C, $02
harness_cell $7E020C, $01
harness_cell $7E020C, $00
harness_cell $7E020C, $06
harness_cell $7E076A, $00
harness_cell $7E076A, $01
harness_for_all

chunk $DD18
; The type-$2E reset stage: the code of the interpreter's $DCD9 from
; $DD18, which $DD7D carries as its own blocks.
block $DD18
  jsr $CCED
block $DD1B
  lda $020C
  cmp #$04
  bne $DD25
block $DD22
  jmp $DE82
block $DD25
  lda #$06
at $DD27
  jsr $DF94
block $DD2A
  lda #$0A
  sta $1600
  lda $020C
  cmp #$02
  bcc $DD45
block $DD36
  cmp #$03
  beq $DD5F
block $DD3A
  lda #$23
  sta $07AF
  lda #$0D
  sta $1602
at $DD44
  rts
block $DD45
  lda $0756
  beq $DD6A
block $DD4A
  cmp #$01
  bne $DD76
block $DD4E
  ldx $9E
  lda #$02
  sta $0756
at $DD55
  jsl $0E98C3
block $DD59
  ldx $9E
  lda #$0C
  bra $DD71
block $DD5F
  lda #$0B
  sta $0110,x
  lda #$00
  sta $1600
at $DD69
  rts
block $DD6A
  lda #$01
  sta $0756
  lda #$09
block $DD71
  ldy #$00
at $DD73
  jsr $DEA4
; The lone RTS, also $DD7D's first return.
carried_inline $DD76
entry fn_0D_DD76, M1X1, jsr
block $DD76
  rts
; The speeds by side of the type stage ($DD79) and of the class stage
; ($DD7B), behind two bytes nothing reads (stand-in bytes).
  .byte $FF, $FF
at $DD79
  .byte $13, $EC
at $DD7B
  .byte $24, $DB

; The gates, the box test, then the reaction by type.
carried_inline $DF66
entry fn_0D_DD7D, M1X1, jsr
block $DD7D
  lda $09
  lsr a
  bcs $DD76
block $DD82
  jsr $E247
block $DD85
  bcs $DDBD
block $DD87
  cpx #$09
  bne $DD94
block $DD8B
  lda $03AE
  bpl $DD94
block $DD90
  cmp #$F4
  bcs $DD99
block $DD94
  lda $03D9,x
  bne $DDBD
block $DD99
  lda $0F
  cmp #$08
  bne $DDBD
block $DD9F
  lda $29,x
  and #$20
  bne $DDBD
block $DDA5
  lda $29,x
  and #$20
  bne $DDBD
block $DDAB
  jsr $E251
block $DDAE
  jsr $EA33
block $DDB1
  ldx $9E
  bcs $DDBE
block $DDB5
  lda $0481,x
  and #$FE
  sta $0481,x
block $DDBD
  rts
block $DDBE
  ldy $1C,x
  cpy #$2E
  bne $DDC7
block $DDC4
  jmp $DD18
block $DDC7
  lda $07AF
  beq $DDD2
block $DDCC
  jmp $DC98
; The side-record kinds by $07A2,X (stand-in bytes).
at $DDCF
  .byte $31, $42, $53
block $DDD2
  lda $0481,x
  and #$01
  ora $03D9,x
  bne $DE49
block $DDDC
  lda #$01
  ora $0481,x
  sta $0481,x
  cpy #$12
  beq $DE4A
block $DDE8
  cpy #$33
  beq $DE4A
block $DDEC
  cpy #$0D
  bne $DDF3
block $DDF0
  jmp $DE82
block $DDF3
  cpy #$04
  bne $DDFA
block $DDF7
  jmp $DE82
block $DDFA
  cpy #$0C
  bne $DE01
block $DDFE
  jmp $DE82
block $DE01
  cpy #$15
  bcs $DE82
block $DE05
  lda $5C
  beq $DE82
block $DE09
  lda $29,x
  asl a
  bcs $DE4A
block $DE0E
  lda $29,x
  and #$07
  cmp #$02
  bcc $DE4A
block $DE16
  lda $1C,x
  cmp #$06
  beq $DE49
block $DE1C
  lda #$03
  sta $1600
at $DE21
  jsl $0FE0AC
block $DE25
  stz $0F40,x
  lda $29,x
  ora #$80
  sta $29,x
at $DE2E
  jsr $DF88
block $DE31
  lda $DD79,y
  sta $5E,x
  lda #$03
  clc
  adc $0284
  ldy $07A2,x
  cpy #$03
  bcs $DE46
block $DE43
  lda $DDCF,y
block $DE46
  jsr $DFC3
block $DE49
  rts
; The check stage.
block $DE4A
  ldy a:$00A0
  dey
  bmi $DE53
block $DE50
  jmp $DEDE
block $DE53
  lda $1C,x
  cmp #$07
  bcc $DE64
block $DE59
  lda $0237
  clc
  adc #$0C
  cmp $0238,x
  bcc $DEDE
block $DE64
  lda $079D
  bne $DEDE
block $DE69
  lda $07AE
  bne $DEB1
block $DE6E
  lda $03AD
  cmp $03AE
  bcc $DE79
block $DE76
  jmp $DF79
block $DE79
  lda $47,x
  cmp #$01
  bne $DE82
block $DE7F
  jmp $DF82
; The mode stage, from $DE8A the code of the row $DE8A and of $DEA4.
block $DE82
  lda $07AE
  ora $07AF
  bne $DEB1
block $DE8A
  ldx $0756
  beq $DEB4
block $DE8F
  sta $0756
  lda #$08
  sta $07AE
  lda #$04
  sta $1600
at $DE9C
  jsl $0E98C3
block $DEA0
  lda #$0A
block $DEA2
  ldy #$01
; The mode byte and D+$28, $0747 and $0775; $DEA2's block runs through.
entry bank_0D_DEA4, M1X1, jsr
quiet_block $DEA4
  sta $0F
  sty $28
  ldy #$FF
  sty $0747
  iny
  sty $0775
block $DEB1
  ldx $9E
at $DEB3
  rts
block $DEB4
  stx $5D
  phx
  lda #$01
  sta $0754
at $DEBC
  jsl $0E98C3
; The guest charges this block 37: its BRA counts 2, as the guest's figure
; has it.
block $DEC0, 37
  plx
  inx
  lda #$20
  tsb $1601
  lda #$09
  sta $1602
  sta $0E67
  sta $0723
  lda #$FC
  sta $A0
  lda #$0B
uncounted_taken $DED8
  bra $DEA2
; The side-record kinds of the type classes (stand-in bytes).
at $DEDA
  .byte $64, $75, $86, $97
; The class stage.
block $DEDE
  lda $1C,x
  cmp #$12
  beq $DE82
block $DEE4
  lda #$02
  sta $1600
  lda $1C,x
  ldy #$00
  cmp #$14
  beq $DF0C
block $DEF1
  cmp #$08
  beq $DF0C
block $DEF5
  cmp #$33
  beq $DF0C
block $DEF9
  cmp #$0C
  beq $DF0C
block $DEFD
  iny
  cmp #$05
  beq $DF0C
block $DF02
  iny
  cmp #$11
  beq $DF0C
block $DF07
  iny
  cmp #$07
  bne $DF27
block $DF0C
  lda $DEDA,y
at $DF0F
  jsr $DFC3
block $DF12
  lda $47,x
  pha
at $DF15
  jsr $E706
block $DF18
  pla
  sta $47,x
  lda #$20
  sta $29,x
at $DF1F
  jsr $C5E1
block $DF22
  stz $5E,x
  jmp $DF66
block $DF27
  cmp #$09
  bcc $DF49
block $DF2B
  jsr $DF66
block $DF2E
  and #$01
  sta $1C,x
  lda #$00
  sta $29,x
  lda #$03
at $DF38
  jsr $DFC3
block $DF3B
  jsr $C5E1
block $DF3E
  jsr $DF88
block $DF41
  lda $DD7B,y
  sta $5E,x
at $DF46
  rts
; The new $07A2,X by $076A (stand-in bytes).
at $DF47
  .byte $1A, $2B
block $DF49
  lda #$04
  sta $29,x
  inc $0284
  lda $0284
  clc
  adc $079D
at $DF57
  jsr $DFC3
block $DF5A
  inc $079D
  ldy $076A
  lda $DF47,y
  sta $07A2,x
; $00A0 = $F8 for the types $0F and $10, else $FA (the type read absolute).
harness_for $DF66, $DFC3
harness_x $03
harness_cell $7E001F, $0F
harness_cell $7E001F, $10
harness_cell $7E001F, $11
harness_a $05
harness_a $FE
harness_cell $7E0113, $05
harness_cell $7E0113, $06
harness_cell $7E0113, $04
harness_for_all
entry bank_0D_DF66, M1X1, jsr
block $DF66
  ldy #$FA
  lda a:$001C,x
  cmp #$0F
  beq $DF73
block $DF6F
  cmp #$10
  bne $DF75
block $DF73
  ldy #$F8
block $DF75
  sty a:$00A0
at $DF78
  rts
; The check stage's side test, with $E10A on one side.
block $DF79
  lda $47,x
  cmp #$01
  bne $DF82
block $DF7F
  jmp $DE82
block $DF82
  jsr $E10A
block $DF85
  jmp $DE82

; ---- Side byte and side record ----------------------------------------------------

; Side 1 or 2 by the sign of slot X's position against object 0's.
entry bank_0D_DF88, M1X1, jsr
block $DF88
  ldy #$01
at $DF8A
  jsr $E828
block $DF8D
  bpl $DF90
block $DF8F
  iny
block $DF90
  sty $47,x
  dey
at $DF93
  rts

; The side record of slot X with kind A, always; $011A,X from $03AE.
entry bank_0D_DF94, M1X1, jsr
block $DF94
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
; The lone RTS, also $DF94's own: its block runs through.
entry fn_0D_DFC2, M1X1, jsr
quiet_block $DFC2
  rts

; The same record when A is not below the kind already there; $011A,X
; takes the difference's low byte.
entry bank_0D_DFC3, M1X1, jsr
block $DFC3
  cmp $0110,x
  bcs $DFC9
block $DFC8
  rts
block $DFC9
  sta $0110,x
  lda #$30
  sta $0138,x
  lda $0238,x
  sta $0124,x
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
at $DFF4
  rts
