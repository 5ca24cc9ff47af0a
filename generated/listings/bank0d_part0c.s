; Program 4, bank $0D, $E000-$E7FF: the slot reversal $E10A and the status
; nibble tests $E247 and $E251, the block-value tests and object-0 setters
; $E55A-$E67B, the group tests $E65A, $E665, $E67C and the map-byte clear
; $E46A, and the slot kind fold and side set-up $E6E7/$E706. The rows of this range not listed here stay on the interpreter.
.include "kit.inc"
.include "bank0d.inc"
data_bank $0D

; ---- Slot contact scan and response ---------------------------------------

; The slot masks of the scan, set and clear (stand-in bytes: one bit a
; slot, so a wrong slot's mask shows).
harness_rom $0DDFF5, $01, $02, $04, $08, $10, $20, $40
harness_rom $0DDFFC, $FE, $FD, $FB, $F7, $EF, $DF, $BF
; Slots 0-5 in the direct page at $0000 (the scan and the response read the
; same cells in both forms there), p and n among them.
harness_for $E003, $E08B
harness_seeds 96
harness_dp_page $00
harness_x $00
harness_x $03, 2
harness_x $05, 3
harness_x $81
harness_dp_cell $9E, $00
harness_dp_cell $9E, $02, 2
harness_dp_cell $9E, $04, 2
harness_dp_cell $09, $01, 6
harness_dp_cell $09, $00
harness_dp_cell $5C, $01, 6
harness_dp_cell $5C, $00
.repeat 6, k
  harness_dp_cell $10 + k, $01, 4
  harness_dp_cell $10 + k, $00
  harness_dp_cell $1C + k, $02, 4
  harness_dp_cell $1C + k, $05, 2
  harness_dp_cell $1C + k, $15
  harness_dp_cell $1C + k, $11
  harness_dp_cell $1C + k, $0D
  harness_dp_cell $1C + k, $04
  harness_dp_cell $29 + k, $00, 2
  harness_dp_cell $29 + k, $06, 2
  harness_dp_cell $29 + k, $80
  harness_dp_cell $29 + k, $86
  harness_dp_cell $29 + k, $20
  harness_cell $7E03D9 + k, $00, 5
  harness_cell $7E03D9 + k, $01
  harness_cell $7E012E + k, $06
  harness_cell $7E012E + k, $07
  harness_cell $7E012E + k, $30
.endrepeat
harness_for_all

chunk $E003
; The box of slot dp $9E against the slots below X: contact marks kept,
; the response called for a new contact.
entry fn_0D_E003, M1X1, jsr
block $E003
  lda $09
  lsr a
  bcc $DFC2
block $E008
  lda $5C
  beq $DFC2
kind_excluded $E00C, $E088
block $E01E
  lda $03D9,x
  bne $E088
block $E023
  jsr $E251
block $E026
  dex
  bmi $E088
block $E029
  stx $01
  tya
  pha
at $E02D
  lda $10,x
  beq $E081
kind_excluded $E031, $E081
block $E043
  lda $03D9,x
  bne $E081
block $E048
  txa
  asl a
  asl a
  clc
  adc #$04
  tax
at $E04F
  jsr $EA35
block $E052
  ldx $9E
  ldy $01
  bcc $E078
block $E058
  lda $29,x
  ora $0029,y
  and #$80
  bmi $E072
block $E061
  lda $0481,y
  and $DFF5,x
  bne $E081
block $E069
  lda $0481,y
  ora $DFF5,x
  sta $0481,y
block $E072
  jsr $E08B
block $E075
  jmp $E081
; A miss: the pair's mark cleared. Entered here by the dispatch table the
; guest finds the pass's pushed byte on the stack, and pulls it at $E081.
entry fn_0D_E078, M1X1, jsr, pushed
block $E078
  lda $0481,y
  and $DFFC,x
  sta $0481,y
block $E081
  pla
  tay
  ldx $01
  dex
  bpl $E029
block $E088
  ldx $9E
at $E08A
  rts

; The response for an overlapping pair, p in X and q in Y: p's counter, q's
; counter, or both reversed.
entry bank_0D_E08B, M1X1, jsr
block $E08B
  lda $0029,y
  ora $29,x
  and #$20
  bne $E0CC
block $E094
  lda $1C,x
  cmp #$05
  bne $E09C
block $E09A
  stz $29,x
block $E09C
  lda $29,x
  cmp #$06
  bcc $E0CC
block $E0A2
  lda $0029,y
  asl a
  bcc $E0B2
block $E0A8
  lda #$06
at $E0AA
  jsr $DFC3
block $E0AD
  jsr $DC98
block $E0B0
  ldy $01
block $E0B2
  tya
  tax
  jsr $DC98
block $E0B7
  ldx $9E
  lda $012E,x
  clc
  adc #$04
  ldx $01
at $E0C1
  jsr $DFC3
block $E0C4
  ldx $9E
  inc $012E,x
  bra $E0F3
block $E0CB
  rts
block $E0CC
  lda $0029,y
  cmp #$06
  bcc $E103
block $E0D3
  lda $001C,y
  cmp #$05
  beq $E0CB
block $E0DA
  jsr $DC98
block $E0DD
  jsl $0FE0AC
block $E0E1
  ldy $01
  lda $012E,y
  clc
  adc #$04
  ldx $9E
at $E0EB
  jsr $DFC3
block $E0EE
  ldx $01
  inc $012E,x
block $E0F3
  lda $012E,x
  clc
  adc #$12
  cmp #$1A
  bcc $E0FF
block $E0FD
  lda #$00
block $E0FF
  sta $1600
at $E102
  rts
block $E103
  tya
  tax
  jsr $E10A
; Then the reversal of p, run on into $E10A's code in this block.
block $E108
  ldx $9E

; ---- Slot reversal and status nibbles --------------------------------------

harness_for $E10A, $E10A
harness_seeds 48
harness_dp_page $00
harness_x $03
harness_x $05
.repeat 2, k
  harness_dp_cell $1C + 3 + k * 2, $0D
  harness_dp_cell $1C + 3 + k * 2, $04
  harness_dp_cell $1C + 3 + k * 2, $11
  harness_dp_cell $1C + 3 + k * 2, $05
  harness_dp_cell $1C + 3 + k * 2, $12, 2
  harness_dp_cell $1C + 3 + k * 2, $0E, 2
  harness_dp_cell $1C + 3 + k * 2, $06, 2
  harness_dp_cell $1C + 3 + k * 2, $07
  harness_dp_cell $1C + 3 + k * 2, $00, 2
  harness_dp_cell $1C + 3 + k * 2, $20
.endrepeat
harness_for_all
; Reverses the slot's speed and side for the kinds that turn round. The
; response runs on into it from $E108 inside one block: no deadline test
; here on that path.
entry bank_0D_E10A, M1X1, jsr
quiet_block $E10A
  lda $1C,x
  cmp #$0D
  beq $E136
block $E110
  cmp #$04
  beq $E136
block $E114
  cmp #$11
  beq $E136
block $E118
  cmp #$05
  beq $E136
block $E11C
  cmp #$12
  beq $E128
block $E120
  cmp #$0E
  beq $E128
block $E124
  cmp #$07
  bcs $E136
.include "slot_reversal_step.inc"

chunk $E247
harness_cell $7E03D0, $0F
harness_cell $7E03D0, $10
harness_cell $7E03D0, $00
harness_cell $7E03D0, $F0
harness_cell $7E03D1, $FF
harness_cell $7E03D1, $0E
harness_cell $7E03D1, $0F
entry fn_0D_E247, M1X1, jsr
block $E247
  lda $03D0
  and #$F0
  clc
  beq $E250
block $E24F
  sec
block $E250
  rts

; The box offset of slot dp $9E, and the low nibble of $03D1 against $0F:
; one block, the return included.
entry fn_0D_E251, M1X1, jsr
block $E251
  lda $9E
  asl a
  asl a
  clc
  adc #$04
  tay
at $E259
  lda $03D1
  and #$0F
  cmp #$0F
at $E260
  rts

; ---- Object-0 block check: $E263, $E2FA and $E391 -------------------------

; The three entries run one stretch of code: $E263 runs on into $E2FA,
; which runs on into the probe pairs of $E391; every body carries what it
; reaches, so the branches to $E2FA and $E391 stay inside it.
carried_inline $E2FA
carried_inline $E391
; The heads' paths to the code-$77/$28 tests and to the last probe at
; column 0 are the longest: more start states for them.
harness_for $E263, $E2FA
harness_seeds 1024
; Object 0 at the left edge too, so that the last probe's column can be 0
; (dp $06 = 0 at $E54C).
harness_cell $7E0219, $07, 3
harness_cell $7E0219, $05
harness_cell $7E0219, $0A
harness_cell $7E0219, $30
harness_cell $7E0219, $C7
harness_cell $7E0219, $01, 2
harness_for $E2FB, $E391
harness_seeds 400
harness_for $E263, $E391
harness_dp_page $00
harness_cell $7E0716, $00, 12
harness_cell $7E0716, $01
harness_dp_cell $0F, $04, 4
harness_dp_cell $0F, $08, 3
harness_dp_cell $0F, $07
harness_dp_cell $0F, $05
harness_dp_cell $0F, $0B
harness_dp_cell $0F, $03
harness_cell $7E0704, $00, 2
harness_cell $7E0704, $05
harness_dp_cell $28, $00, 3
harness_dp_cell $28, $01
harness_dp_cell $28, $02
harness_dp_cell $28, $03
harness_dp_cell $BB, $01, 12
harness_dp_cell $BB, $00
harness_cell $7E0237, $44, 6
harness_cell $7E0237, $A9, 6
harness_cell $7E0237, $CF
harness_cell $7E0237, $CE
harness_cell $7E0237, $1F, 4
harness_cell $7E0237, $07
harness_cell $7E0237, $D0
harness_cell $7E0237, $E4
harness_cell $7E0714, $00, 2
harness_cell $7E0714, $01
harness_cell $7E0754, $00, 2
harness_cell $7E0754, $01
harness_cell $7E0754, $FF
harness_dp_cell $A0, $80, 2
harness_dp_cell $A0, $7F, 2
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01, 2
harness_cell $7E078C, $00, 2
harness_cell $7E078C, $01
harness_cell $7E070E, $00, 3
harness_cell $7E070E, $01
harness_dp_cell $46, $01
harness_dp_cell $46, $02
; Object 0 at low nibbles both sides of the window tests (4/5 and 5/6-9/A).
harness_cell $7E0219, $07, 3
harness_cell $7E0219, $05
harness_cell $7E0219, $0A
harness_cell $7E0219, $30
; Past the window's right edge with the carry into dp $78's bit 0: the last
; probe's column wraps to 0.
harness_cell $7E0219, $C7
harness_dp_cell $78, $00
harness_dp_cell $78, $01
harness_dp_cell $EB, $00
harness_dp_cell $EB, $06
harness_dp_cell $00, $01, 2
harness_dp_cell $00, $02
harness_dp_cell $00, $00
harness_cell $7E0202, $01, 3
harness_cell $7E0202, $02
harness_cell $7E0256, $30
harness_cell $7E0256, $00
harness_dp_cell $9A, $00
harness_dp_cell $9A, $01
harness_cell $7E071A, $00
harness_cell $7E071A, $01
harness_cell $7E0398, $01
harness_cell $7E0398, $00
harness_cell $7E03AE, $F8
harness_cell $7E03AE, $F7
harness_cell $7E03AE, $7F
harness_cell $7E071C, $00
harness_cell $7E071C, $F8
harness_cell $7E07DE, $03
harness_cell $7E07DE, $04
harness_cell $7E07DF, $03
harness_cell $7E07EB, $03, 2
harness_cell $7E07EB, $04
harness_apu_port 2, $0B
harness_apu_port 2, $00
.repeat 9, k
  harness_dp_cell $1C + k, $2D
  harness_dp_cell $1C + k, $07
  harness_dp_cell $10 + k, $01
  harness_dp_cell $10 + k, $00
.endrepeat
; The probe's column: $0D:AA8F puts dp $06 at $00 or $08 (its listing's
; stand-in bases) plus the column's low nibble, in page $05 for high
; nibble 0: rows of work RAM $0500-$05FF holding the values the check
; tells apart, in every column it can start at.
harness_dp_cell $07, $05
harness_dp_cell $06, $00
harness_dp_cell $06, $08
.repeat 16, r
.repeat 8, c
  harness_cell $7E0500 + r * 16 + c, $00, 6
  harness_cell $7E0500 + r * 16 + c, $EA
  harness_cell $7E0500 + r * 16 + c, $EB
  harness_cell $7E0500 + r * 16 + c, $FE
  harness_cell $7E0500 + r * 16 + c, $5D
  harness_cell $7E0500 + r * 16 + c, $10, 3
  harness_cell $7E0500 + r * 16 + c, $2F, 2
  harness_cell $7E0500 + r * 16 + c, $2D
  harness_cell $7E0500 + r * 16 + c, $2E
  harness_cell $7E0500 + r * 16 + c, $A8
  harness_cell $7E0500 + r * 16 + c, $2C
  harness_cell $7E0508 + r * 16 + c, $00, 6
  harness_cell $7E0508 + r * 16 + c, $25
  harness_cell $7E0508 + r * 16 + c, $76
  harness_cell $7E0508 + r * 16 + c, $77
  harness_cell $7E0508 + r * 16 + c, $28
  harness_cell $7E0508 + r * 16 + c, $6E
  harness_cell $7E0508 + r * 16 + c, $5E
  harness_cell $7E0508 + r * 16 + c, $30
  harness_cell $7E0508 + r * 16 + c, $FE
  harness_cell $7E0508 + r * 16 + c, $EA
.endrepeat
.endrepeat
harness_for_all

chunk $E261
; Thresholds for object 0's height by $0754 (+1 with $0714); stand-in
; bytes. Index 2 reads $E263, the routine's own first byte, as the guest
; does.
at $E261
  .byte $30, $60
; The guarded prologue: dp $28 from $0704, then one probe ahead of
; object 0 when it is high enough.
entry fn_0D_E263, M1X1, jsr
block $E263
  lda $0716
  bne $E297
block $E268
  lda $0F
  cmp #$0B
  beq $E297
block $E26E
  cmp #$04
  bcc $E297
block $E272
  lda #$01
  ldy $0704
  bne $E283
block $E279
  lda $28
  beq $E281
block $E27D
  cmp #$03
  bne $E285
block $E281
  lda #$02
block $E283
  sta $28
block $E285
  lda $BB
  cmp #$01
  bne $E297
block $E28B
  lda #$FF
  sta $0480
  lda $0237
  cmp #$CF
at $E295
  bcc $E298
block $E297
  rts
block $E298
  ldy #$02
  lda $0714
  bne $E2AB
block $E29F
  lda $0754
  bne $E2AB
block $E2A4
  dey
  lda $0704
  bne $E2AB
block $E2AA
  dey
block $E2AB
  lda $EABB,y
  sta $EB
  tay
  ldx $0754
  lda $0714
  beq $E2BA
block $E2B9
  inx
block $E2BA
  lda $0237
  cmp $E261,x
  bcc $E2FA
block $E2C2
  lda #$01
  sta $E4
at $E2C6
  jsr $EAF7
block $E2C9
  beq $E2FA
block $E2CB
  jsr $E66C
block $E2CE
  bcs $E323
block $E2D0
  ldy $A0
  bpl $E2FA
block $E2D4
  ldy $04
  cpy #$04
  bcc $E2FA
block $E2DA
  jsr $E65A
block $E2DD
  bcs $E2ED
block $E2DF
  ldy $5C
  beq $E2F6
block $E2E3
  ldy $078C
  bne $E2F6
block $E2E8
  jsr $BC49
block $E2EB
  bra $E2FA
block $E2ED
  cmp #$2F
  beq $E2F6
block $E2F1
  lda #$01
  sta $1600
block $E2F6
  lda #$01
  sta $A0

; Two probes ahead of object 0; the first non-zero value found decides.
entry fn_0D_E2FA, M1X1, jsr
block $E2FA
  ldy $EB
  lda $0237
  cmp #$CF
  bcs $E367
block $E303
  stz $E4
at $E305
  jsr $EAF6
block $E308
  jsr $E66C
block $E30B
  bcs $E323
block $E30D
  pha
  stz $E4
at $E310
  jsr $EAF6
block $E313
  sta $00
  pla
  sta $01
  bne $E326
block $E31A
  lda $00
  beq $E367
block $E31E
  jsr $E66C
block $E321
  bcc $E326
block $E323
  jmp $E420
block $E326
  jsr $E665
block $E329
  bcs $E367
block $E32B
  ldy $A0
  bmi $E367
block $E32F
  cmp #$FE
  bne $E336
block $E333
  jmp $E429
block $E336
  jsr $E55A
block $E339
  beq $E367
block $E33B
  ldy $070E
  bne $E363
block $E340
  ldy $04
  cpy #$05
  bcc $E34D
block $E346
  lda $46
  sta $00
at $E34A
  jmp $E614
block $E34D
  jsr $E571
block $E350
  lda #$F0
  and $0237
  sta $0237
at $E358
  jsr $E598
block $E35B
  stz $A0
  stz $043C
  stz $0284
block $E363
  lda #$00
  sta $28
block $E367
  ldy $EB
  iny
  iny
  lda #$02
  sta $00

; The probe pairs: dp $EB the pair's first index, dp $00 the pairs left.
block $E36F
  iny
  sty $EB
at $E372
  lda $0237
  cmp #$20
  bcc $E391
block $E379
  cmp #$E4
  bcs $E3AA
block $E37D
  stz $E4
at $E37F
  jsr $EAFB
block $E382
  beq $E391
block $E384
  cmp #$25
  beq $E391
block $E388
  cmp #$76
  beq $E391
block $E38C
  jsr $E665
block $E38F
  bcc $E3AB
; Entered here the pair's first probe is taken as done.
entry fn_0D_E391, M1X1, jsr
block $E391
  ldy $EB
  iny
at $E394
  lda $0237
  cmp #$08
  bcc $E3AA
block $E39B
  cmp #$D0
  bcs $E3AA
block $E39F
  stz $E4
at $E3A1
  jsr $EAFB
block $E3A4
  bne $E3AB
block $E3A6
  dec $00
at $E3A8
  bne $E36F
block $E3AA
  rts
; The outcomes of the value found.
block $E3AB
  jsr $E55A
block $E3AE
  beq $E41D
block $E3B0
  jsr $E665
block $E3B3
  bcc $E3B8
block $E3B5
  jmp $E47C
block $E3B8
  jsr $E66C
block $E3BB
  bcs $E420
block $E3BD
  jsr $E58D
block $E3C0
  bcc $E3CA
block $E3C2
  ldy $070E
  bne $E41D
block $E3C7
  jmp $E41A
; The guest compares Y with 0 here, which only sets the carry.
block $E3CA
  ldy $28
  cpy #$00
  bne $E41A
block $E3D0
  ldy $0202
  dey
  bne $E41A
block $E3D6
  cmp #$77
  beq $E3DE
block $E3DA
  cmp #$28
  bne $E41A
block $E3DE
  lda $0256
  beq $E3F1
block $E3E3
  ldy $9A
  bne $E3F1
block $E3E7
  ldy #$04
  sty $1600
  sty $9A
  stz $07AF
block $E3F1
  and #$CF
  sta $0256
at $E3F6
  lda $0219
  and #$0F
  beq $E40B
block $E3FD
  ldy #$00
at $E3FF
  lda $071A
  beq $E405
block $E404
  iny
block $E405
  lda $E41E,y
  sta $06DE
block $E40B
  lda $0F
  cmp #$07
  beq $E41D
block $E411
  cmp #$08
  bne $E41D
block $E415
  lda #$02
at $E417
  sta $0F
at $E419
  rts
block $E41A
  jsr $E614
block $E41D
  rts
; $06DE by $071A (stand-in bytes).
at $E41E
  .byte $5A, $A5
block $E420
  jsr $E46A
block $E423
  inc $0748
at $E426
  jmp $BAFF

; $FE: the slots of kind $2D in use report their places to $0F:D73D, then
; the second probe's map byte is cleared.
block $E429
  stz $0772
  lda #$02
  sta $0770
  lda $2142
  cmp #$0B
  beq $E43D
block $E438
  lda #$F0
  sta $1602
block $E43D
  lda #$18
  sta $5D
at $E441
  phx
  ldx #$00
block $E444
  lda $1C,x
  cmp #$2D
  bne $E464
block $E44A
  lda $10,x
  cmp #$01
  bne $E464
block $E450
  lda $021A,x
  sec
  sbc $073F
  sta $03AE
  lda $0238,x
  sta $03B9
at $E460
  jsl $0FD73D
block $E464
  inx
  cpx #$09
  bne $E444
; The guest's PLX and the three instructions of $E46A are one block: no
; deadline test at $E46A on this path.
block $E469
  plx
; The pointer of the last probe, kept in work RAM for the harness.
harness_for $E46A, $E46A
harness_dp_cell $07, $05
harness_dp_cell $07, $06
harness_for_all
entry bank_0D_E46A, M1X1, jsr
quiet_block $E46A
  ldy $02
  lda #$00
  sta ($06),y
at $E470
  jmp $9046
; Tables of the outcomes, stand-in bytes: $E472 + $0202 (its byte 0 is the
; jump's own high byte), $E474 + $0202, and the height thresholds
; $E477 + 1..4, rising, so a wrong index shows.
at $E473
  .byte $05, $0A, $31, $42, $00, $40, $70, $A0, $C0

; The window on the low nibble of object 0's horizontal place.
block $E47C
  ldy $04
  cpy #$06
  bcc $E486
; Y of $0A or more runs on into the return.
block $E482
  cpy #$0A
  bcc $E487
block $E486
  rts
block $E487
  cmp #$2D
  beq $E48F
block $E48B
  cmp #$2E
  bne $E4E0
block $E48F
  lda $0F
  cmp #$05
  beq $E4EF
block $E495
  inc $0723
at $E498
  lda $0F
  cmp #$04
  beq $E4DA
block $E49E
  lda #$33
at $E4A0
  jsr $A61A
block $E4A3
  jsl $0E877D
block $E4A7
  lda #$F0
at $E4A9
  sta $1602
  lda #$46
at $E4AE
  sta $1600
  lsr a
at $E4B2
  sta $0713
  ldx #$04
at $E4B7
  lda $0237
at $E4BA
  sta $070F
block $E4BD
  cmp $E477,x
  bcs $E4C5
block $E4C2
  dex
  bne $E4BD
block $E4C5
  stx $010F
  lda $07DE
  cmp $07DF
  bne $E4DA
block $E4D0
  cmp $07EB
  bne $E4DA
block $E4D5
  lda #$05
  sta $010F
block $E4DA
  lda #$04
at $E4DC
  sta $0F
at $E4DE
  bra $E4EF
block $E4E0
  cmp #$2F
  bne $E4EF
block $E4E4
  lda $0237
  cmp #$20
  bcs $E4EF
block $E4EB
  lda #$01
at $E4ED
  sta $0F
block $E4EF
  lda #$03
at $E4F1
  sta $28
at $E4F3
  stz $5D
at $E4F5
  stz $0705
at $E4F8
  lda $0398
  beq $E52C
block $E4FD
  lda $03AE
  bpl $E52C
block $E502
  cmp #$F8
  bcc $E52C
; Object 0's place from $0082/$0223 plus 7, added in 16 bits.
block $E506
  lda a:$0082
  sta $E5
  lda $0223
  sta $E4
at $E510
  rep #$20
  lda $E4
  clc
  adc #$0007
  sta $E4
at $E51A
  sep #$20
  lda $E4
at $E51E
  sta $0219
  lda $E5
at $E523
  sta $78
  lda #$02
at $E527
  sta $0202
at $E52A
  bra $E559
block $E52C
  lda $0219
  sec
at $E530
  sbc $071C
at $E533
  cmp #$10
  bcs $E53C
block $E537
  lda #$02
  sta $0202
block $E53C
  ldy $0202
at $E53F
  lda $06
  asl a
  asl a
  asl a
  asl a
  clc
  adc $E472,y
at $E549
  sta $0219
block $E54C
  lda $06
  bne $E559
block $E550
  lda $071B
  clc
  adc $E474,y
  sta $78
block $E559
  rts

; ---- Block-value tests and object-0 setters --------------------------------

chunk $E55A
harness_for $E55A, $E55A
harness_a $5C
harness_a $5D
harness_a $5E
harness_a $60
harness_a $61
harness_a $5F
harness_a $62
harness_a $5B
harness_for_all
; Z set when A is one of $5C-$61.
entry fn_0D_E55A, M1X1, jsr
value_test $E55A, $5C, $E570
value_test $E55E, $5D, $E570
value_test $E562, $5E, $E570
value_test $E566, $60, $E570
value_test $E56A, $61, $E570
block $E56E
  cmp #$5F
block $E570
  rts

harness_for $E571, $E58D
harness_a $6E
harness_a $6F
harness_a $70
harness_a $6D
harness_for_all
; On $6E/$6F the five cells of the outcome; the return is the entry $E58C,
; which this body runs as its own.
carried_inline $E58C
entry fn_0D_E571, M1X1, jsr
block $E571
  jsr $E58D
block $E574
  bcc $E58C
block $E576
  lda #$70
  sta $0709
  sta $070A
  lda #$F9
  sta $06DB
  lda #$03
  sta $078E
  lsr a
  sta $070E
entry fn_0D_E58C, M1X1, jsr
block $E58C
  rts

; Carry and Z set when A is $6E or $6F.
entry fn_0D_E58D, M1X1, jsr
block $E58D
  cmp #$6E
  beq $E596
block $E591
  cmp #$6F
  clc
  bne $E597
block $E596
  sec
block $E597
  rts

; The three lookups of the value table (these bytes stand in for the
; cartridge's: a wrong index or a wrong bank shows in $0750).
harness_rom $0D8D98, $03, $01, $05, $00, $09, $02, $07, $04
harness_rom $0D8DA0, $0B, $06, $0D, $08, $0F, $0A, $0C, $0E
harness_rom $0DC499, $91, $92, $93, $94, $95, $96, $97, $98
harness_rom $0EC499, $02, $04, $06, $01, $03, $05, $07, $00
harness_rom $0EC4A1, $08, $0A, $09, $0B, $0C
harness_rom $0EC4A6, $31, $42, $53, $64, $75, $86, $97, $A8
harness_rom $0EC4AE, $B9, $CA, $DB, $EC, $FD, $1E, $2F, $3F
harness_rom $0EC5A5, $E1
harness_for $E598, $E598
harness_seeds 64
harness_dp_cell $0B, $04, 4
harness_dp_cell $0B, $FB
harness_dp_cell $00, $17, 4
harness_dp_cell $00, $16
harness_dp_cell $01, $16, 4
harness_dp_cell $01, $17
harness_cell $7E06D6, $00
harness_cell $7E06D6, $10
harness_cell $7E06D6, $03
harness_cell $7E06D6, $F5
harness_cell $7E075F, $07
harness_cell $7E075F, $08
harness_for_all
; The outcome of block value $17/$16 with dp $0B bit 2 set: cells, the
; value from the three tables, and the APU requests.
entry fn_0D_E598, M1X1, jsr
block $E598
  lda $0B
  and #$04
  beq $E613
block $E59E
  lda $00
  cmp #$17
  bne $E613
block $E5A4
  lda $01
  cmp #$16
  bne $E613
block $E5AA
  lda #$30
  sta $06DE
  lda #$03
  sta $0F
  lda #$04
  sta $07AE
  stz $07AF
  lda #$00
  sta $0256
  lda $06D6
  beq $E60D
block $E5C5
  and #$0F
  tax
  lda $075F
  cmp #$08
  bcs $E5D4
block $E5CF
  lda #$01
  sta $0F2B
block $E5D4
  lda $8D98,x
  tay
  dey
  sty $075F
  lda $C499,y
  tyx
  lda $0EC499,x
  tax
  lda $0EC4A6,x
  sta $0750
  lda #$80
  sta $1602
  lda #$00
  sta $0751
  sta $0760
  sta $075C
  sta $0752
  inc $075D
  inc $0757
  lda #$F3
  sta $1602
  sta $0E1A
block $E60D
  lda #$04
  sta $1600
at $E612
  rts
entry fn_0D_E613, M1X1, jsr
block $E613
  rts

harness_for $E614, $E614
harness_seeds 48
harness_dp_cell $00, $01, 2
harness_dp_cell $00, $02, 2
harness_dp_cell $00, $00
harness_dp_cell $5D, $80
harness_dp_cell $5D, $00
harness_dp_cell $5D, $81
harness_dp_cell $5D, $01
harness_for_all
; One unit sideways for object 0 (selector 1: -1, else +1) unless dp $5D
; points the other way; one side bit of $0480 cleared.
entry bank_0D_E614, M1X1, jsr
block $E614
  lda #$00
  ldy $5D
  ldx $00
  dex
  bne $E627
block $E61D
  inx
  cpy #$00
  bmi $E64C
block $E622
  lda #$FF
  jmp $E62F
block $E627
  ldx #$02
  cpy #$01
  bpl $E64C
block $E62D
  lda #$01
block $E62F
  ldy #$10
  sty $078D
  ldy #$00
  stz $5D
  cmp #$00
  bpl $E63D
block $E63C
  dey
block $E63D
  sty $00
  clc
  adc $0219
  sta $0219
  lda $78
  adc $00
  sta $78
block $E64C
  txa
  eor #$FF
  and $0480
  sta $0480
at $E655
  rts

; ---- Group thresholds --------------------------------------------------------

; The thresholds by group (stand-in bytes, each group's its own).
at $E656
  .byte $20, $50, $90, $D0
harness_for $E65A, $E665
harness_a $00
harness_a $FF
harness_a $7F
harness_a $20
harness_a $1F
harness_a $50
harness_a $4F
harness_a $D0
harness_a $CF
harness_a $E8
harness_a $A0
harness_a $48
harness_for_all
entry bank_0D_E65A, M1X1, jsr
block $E65A
  jsr $E67C
block $E65D
  cmp $E656,x
at $E660
  rts
at $E661
  .byte $2A, $7A, $A0, $FF
entry fn_0D_E665, M1X1, jsr
block $E665
  jsr $E67C
block $E668
  cmp $E661,x
at $E66B
  rts

harness_for $E66C, $E66C
harness_a $EA
harness_a $EB
harness_a $EC
harness_a $E9
harness_for_all
; On $EA/$EB: carry set, A = 1 and the request for APU port 3.
entry fn_0D_E66C, M1X1, jsr
block $E66C
  cmp #$EA
  beq $E676
block $E670
  cmp #$EB
  beq $E676
block $E674
  clc
at $E675
  rts
block $E676
  lda #$01
  sta $1603
at $E67B
  rts

harness_for $E67C, $E67C
harness_a $00
harness_a $FF
harness_a $7F
harness_a $80
harness_a $C0
harness_for_all
; Y = A, X = the group (bits 7-6), carry clear.
entry fn_0D_E67C, M1X1, jsr
block $E67C
  tay
  and #$C0
  asl a
  rol a
  rol a
  tax
  tya
; $E68D's early returns branch here: a block of its own.
block $E684
  rts
; The side bytes for $E706 ($E68B, $E68C) and the six before them (stand-in
; bytes).
at $E685
  .byte $A1, $A2, $A3, $A4, $A5, $A6, $0C, $F4

; ---- Slot step by kind --------------------------------------------------------

; One step for slot X by its kind; the early ends return through the RTS
; at $E684. It runs the kind fold, the second half of the state step, the
; side probe and the two sequences at $E84D and $E86F as its own code.
chunk $E68D
entry fn_0D_E68D, M1X1, jsr
block $E68D
  lda $29,x
  and #$20
  bne $E684
block $E693
  jsr $E844
block $E696
  bcc $E684
block $E698
  ldy $1C,x
  cpy #$12
  bne $E6A5
block $E69E
  lda $0238,x
  cmp #$25
  bcc $E684
block $E6A5
  cpy #$0E
  bne $E6AC
block $E6A9
  jmp $E84D
block $E6AC
  cpy #$05
  bne $E6B4
block $E6B0
  jmp $E86F
block $E6B3
  rts
block $E6B4
  cpy #$12
  beq $E6C4
block $E6B8
  cpy #$2E
  beq $E6C4
block $E6BC
  cpy #$04
  beq $E6B3
block $E6C0
  cpy #$07
  bcs $E6B3
block $E6C4
  jsr $E898
block $E6C7
  bne $E6CC
block $E6C9
  jmp $E7BE
block $E6CC
  jsr $E89F
block $E6CF
  beq $E6C9
block $E6D1
  cmp #$2C
  bne $E743
block $E6D5
  lda $1C,x
  cmp #$15
  bcs $E6E7
block $E6DB
  cmp #$06
  bne $E6E2
block $E6DF
  jsr $E878
block $E6E2
  lda #$01
at $E6E4
  jsr $DFC3

; ---- Slot kind fold and side set-up -------------------------------------------

chunk $E6E7
harness_for $E6E7, $E706
harness_seeds 64
harness_x $02
.repeat 20, k
  harness_cell $7E001E, k
.endrepeat
harness_cell $7E001E, $33, 2
harness_cell $7E001E, $2E
harness_cell $7E001E, $08, 2
harness_a $2E
harness_a $06
harness_a $01
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_cell $7E023A, $01
harness_cell $7E023A, $00
harness_cell $7E023A, $80
harness_for_all
; Kinds $09, $0E, $0F and $10 fold to their bit 0, then the set-up of
; $E706, which this body runs as its own.
carried_inline $E706
entry bank_0D_E6E7, M1X1, jsr
block $E6E7
  lda a:$001C,x
  cmp #$09
  bcc $E706
block $E6EE
  cmp #$11
  bcs $E706
block $E6F2
  cmp #$0D
  beq $E706
; A is at least $09 here: the guest tests for $04 all the same.
block $E6F6
  cmp #$04
  beq $E706
block $E6FA
  cmp #$0A
  bcc $E702
block $E6FE
  cmp #$0D
  bcc $E706
block $E702
  and #$01
  sta $1C,x
; State 2 (unless A is $2E or $06), the vertical coordinate less 2, dp
; $A1,X, the side from the position difference, and its speed byte.
entry bank_0D_E706, M1X1, jsr
block $E706
  cmp #$2E
  beq $E712
block $E70A
  cmp #$06
  beq $E712
block $E70E
  lda #$02
  sta $29,x
block $E712
  dec $0238,x
  dec $0238,x
  lda $1C,x
  cmp #$07
  beq $E724
block $E71E
  lda #$FD
  ldy $5C
  bne $E726
block $E724
  lda #$FF
block $E726
  sta $A1,x
  ldy #$01
at $E72A
  jsr $E828
block $E72D
  bpl $E730
block $E72F
  iny
block $E730
  lda $1C,x
  cmp #$33
  beq $E73C
block $E736
  cmp #$08
  beq $E73C
block $E73A
  sty $47,x
block $E73C
  dey
  lda $E68B,y
  sta $5E,x
at $E742
  rts

; ---- Slot state step and side probe ------------------------------------------

.macro slot_step_cells
harness_seeds 128
harness_x $02
harness_dp_cell $9E, $02
harness_dp_cell $A1 + 2, $FE
harness_dp_cell $A1 + 2, $FD
harness_dp_cell $A1 + 2, $01
harness_cell $7E0794, $00
harness_cell $7E0794, $01
harness_dp_cell $04, $08, 2
harness_dp_cell $04, $0C, 2
harness_dp_cell $04, $0A, 2
harness_dp_cell $04, $07
harness_dp_cell $04, $0D
harness_dp_cell $04, $00
harness_dp_cell $1C + 2, $03, 2
harness_dp_cell $1C + 2, $06, 2
harness_dp_cell $1C + 2, $12, 2
harness_dp_cell $1C + 2, $02, 2
harness_dp_cell $1C + 2, $0E, 2
harness_dp_cell $1C + 2, $05, 2
harness_dp_cell $1C + 2, $2E
harness_dp_cell $1C + 2, $04
harness_dp_cell $1C + 2, $07
harness_dp_cell $1C + 2, $15
harness_dp_cell $29 + 2, $00, 2
harness_dp_cell $29 + 2, $01, 2
harness_dp_cell $29 + 2, $02, 2
harness_dp_cell $29 + 2, $03
harness_dp_cell $29 + 2, $05, 2
harness_dp_cell $29 + 2, $40
harness_dp_cell $29 + 2, $C0
harness_dp_cell $29 + 2, $80
harness_dp_cell $29 + 2, $20
harness_dp_cell $09, $08
harness_dp_cell $09, $01
harness_dp_cell $47 + 2, $01, 2
harness_dp_cell $47 + 2, $02, 2
harness_dp_cell $47 + 2, $00
harness_cell $7E023A, $1F
harness_cell $7E023A, $20, 2
harness_cell $7E023A, $80, 3
harness_cell $7E023A, $05
harness_cell $7E023A, $06
harness_cell $7E023A, $24
harness_cell $7E023A, $25
harness_cell $7E023A, $C1
harness_cell $7E023A, $C2
; The probe's column address in work RAM ($0D:AA8F's page $05 and a
; column its bases and the column's low nibble give), and row bytes it
; tells apart (0, a value $E89F accepts, another).
harness_dp_cell $07, $05
harness_dp_cell $E4, $01
.repeat 16, r
.repeat 16, c
  harness_cell $7E0500 + r * 16 + c, $00
  harness_cell $7E0500 + r * 16 + c, $5F
  harness_cell $7E0500 + r * 16 + c, $33, 2
  harness_cell $7E0500 + r * 16 + c, $2C, 2
.endrepeat
.endrepeat
harness_dp_cell $06, $00
.endmacro
harness_for $E68D, $E68D
slot_step_cells
; The kind the code of $E6E7 reads absolute ($001C + X in bank DB), not
; from the direct page: each value its tests tell apart.
.repeat 19, k
  harness_cell $7E001E, k
.endrepeat
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_for $E743, $E7D9
slot_step_cells
harness_for_all

chunk $E743
; One step of the slot's state byte; several paths run on into the side
; probe of $E7D9, which this body holds as its own.
carried_inline $E7D9
entry fn_0D_E743, M1X1, jsr
block $E743
  lda $04
  sec
  sbc #$08
  cmp #$05
  bcs $E7BE
block $E74C
  lda $29,x
  and #$40
  bne $E7A9
block $E752
  lda $29,x
  asl a
  bcc $E75A
block $E757
  jmp $E7D9
block $E75A
  lda $29,x
  beq $E757
block $E75E
  cmp #$05
  beq $E781
block $E762
  cmp #$03
  bcs $E780
block $E766
  lda $29,x
  cmp #$02
  bne $E781
block $E76C
  lda #$10
  ldy $1C,x
  cpy #$12
  bne $E776
block $E774
  lda #$00
block $E776
  sta $07A2,x
  lda #$03
  sta $29,x
at $E77D
  jsr $E836
block $E780
  rts
block $E781
  lda $1C,x
  cmp #$06
  beq $E7A9
block $E787
  cmp #$12
  bne $E799
block $E78B
  lda #$01
  sta $47,x
  lda #$08
  sta $5E,x
  lda $09
  and #$07
  beq $E7A9
block $E799
  ldy #$01
at $E79B
  jsr $E828
block $E79E
  bpl $E7A1
block $E7A0
  iny
block $E7A1
  tya
  cmp $47,x
  bne $E7A9
block $E7A6
  jsr $E800
block $E7A9
  jsr $E836
block $E7AC
  lda $29,x
  and #$80
  bne $E7B7
block $E7B2
  lda #$00
  sta $29,x
at $E7B6
  rts
block $E7B7
  lda $29,x
  and #$BF
  sta $29,x
at $E7BD
  rts
block $E7BE
  lda $1C,x
  cmp #$03
  bne $E7C8
block $E7C4
  lda $29,x
  beq $E800
block $E7C8
  lda $29,x
  tay
  asl a
  bcc $E7D4
block $E7CE
  lda $29,x
  ora #$40
  bra $E7D7
block $E7D4
  lda $E685,y
block $E7D7
  sta $29,x
; The block-map probe on the slot's side (table index $16 for side 2, $17
; for side 1), leaving through $E800 on a value $E89F does not accept.
entry fn_0D_E7D9, M1X1, jsr
block $E7D9
  lda $0238,x
  cmp #$20
  bcc $E7FF
block $E7E0
  ldy #$16
  lda #$02
  sta $EB
block $E7E6
  lda $EB
  cmp $47,x
  bne $E7F8
block $E7EC
  lda #$01
at $E7EE
  jsr $EA96
block $E7F1
  beq $E7F8
block $E7F3
  jsr $E89F
block $E7F6
  bne $E800
block $E7F8
  dec $EB
  iny
  cpy #$18
  bcc $E7E6
block $E7FF
  rts

; ---- The sequences of the slot step, $E84D-$E897 ----------------------------

; Only $E68D reaches them (they lie in the $E800 window, around the routine
; $E878, which is that window's and a fragment here).
chunk $E84D
carried_inline $E878
; Kind $0E: unless dp $A1,X + 2 is below 3, a probe whose value $E89F
; rejects makes dp $A1,X $FD; then the side probe.
block $E84D
  jsr $E844
block $E850
  bcc $E86C
block $E852
  lda $A1,x
  clc
  adc #$02
  cmp #$03
  bcc $E86C
block $E85B
  jsr $E898
block $E85E
  beq $E86C
block $E860
  jsr $E89F
block $E863
  beq $E86C
block $E865
  jsr $E836
block $E868
  lda #$FD
  sta $A1,x
block $E86C
  jmp $E7D9
; Kind $05: value $2C runs $E878; another value with $0792,X zero keeps bits
; 7 and 3 of the state and goes to the side probe; else bit 0 is set.
block $E86F
  jsr $E898
block $E872
  beq $E891
block $E874
  cmp #$2C
  bne $E880
.include "slot_leaf_e878.inc"
block $E880
  lda $0792,x
  bne $E891
block $E885
  lda $29,x
  and #$88
  sta $29,x
at $E88B
  jsr $E836
block $E88E
  jmp $E7D9
block $E891
  lda $29,x
  ora #$01
  sta $29,x
at $E897
  rts
