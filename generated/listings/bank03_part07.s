; Program 2, bank $03, $B800-$BFFF: the time counter's step $B816 with the
; RTS $B838, the range search $B84E, slot 5's check $B8F5, the slot set-up
; $B9FD, the range-driven set-up loop $BAA2, the slot activation check
; $BB18, the slot update loop, the slot search and set-up, the counter
; award chain, the slot 9 sequence and the two-slot entry probe with its
; follow-ups.
.include "kit.inc"
data_bank $03

; ---- Time counter step $B816 and the RTS $B838 -----------------------------------
; $B7DE of the window before runs on into this code and carries it.

chunk $B816
harness_for $B816, $B816
harness_cell $7E0E73, $00
harness_cell $7E0E73, $01
harness_cell $7E0770, $00
harness_cell $7E0770, $01, 2
harness_cell $7E07EB, $00
harness_cell $7E07EB, $05
harness_for_all
TIMER_STEP_ENTRIES = 1
.include "timer_step.inc"
; $B82F-$B837 are $B7DE's own code (the window before holds them).
chunk $B838
.include "timer_end.inc"

; ---- Range search and tracked-position step $B84E, the lone RTS $B88F ------------
; Entries 4 down to 0 of the range table: the first whose range holds the
; tracked position moves it a step toward the range's centre, then slot 0
; moves by $C18B with acceleration $10 and limit 1.

chunk $B84E
harness_for $B84E, $B88F
harness_seeds 96
harness_dp_cell $5C, $00, 3
harness_dp_cell $5C, $01
harness_cell $7E0747, $00, 3
harness_cell $7E0747, $01
harness_dp_cell $09, $00
harness_dp_cell $09, $01, 3
harness_cell $7E0480, $00
harness_cell $7E0480, $01
harness_cell $7E0219, $00
harness_cell $7E0219, $10
harness_cell $7E0219, $14
harness_cell $7E0219, $18
harness_cell $7E0219, $FF
harness_dp_cell $78, $12
harness_dp_cell $78, $13
harness_cell $7E026B, $00
harness_cell $7E026B, $12
harness_cell $7E026C, $00
harness_cell $7E026C, $12
harness_cell $7E026D, $00
harness_cell $7E026D, $12
harness_cell $7E026E, $00
harness_cell $7E026E, $12
harness_cell $7E026F, $00
harness_cell $7E026F, $12
harness_cell $7E0271, $10
harness_cell $7E0271, $F0
harness_cell $7E0272, $10
harness_cell $7E0272, $F0
harness_cell $7E0273, $10
harness_cell $7E0273, $F0
harness_cell $7E0274, $10
harness_cell $7E0274, $F0
harness_cell $7E0275, $10
harness_cell $7E0275, $F0
harness_cell $7E0277, $08
harness_cell $7E0277, $21
harness_cell $7E0278, $08
harness_cell $7E0278, $21
harness_cell $7E0279, $08
harness_cell $7E0279, $21
harness_cell $7E027A, $08
harness_cell $7E027A, $21
harness_cell $7E027B, $08
harness_cell $7E027B, $21
harness_for_all
entry fn_03_B84E, M1X1, jsr
block $B84E
  lda $5C
  bne $B88F
block $B852
  sta $027D
at $B855
  jsl $048378
block $B859
  lda $0747
  bne $B88F
block $B85E
  ldy #$04
block $B860
  lda $0271,y
  clc
  adc $0277,y
  sta $02
  lda $026B,y
  beq $B88C
block $B86E
  adc #$00
  sta $01
  sec
  lda $0219
  sbc $0271,y
  lda $78
  sbc $026B,y
  bmi $B88C
block $B880
  sec
  lda $02
  sbc $0219
  lda $01
  sbc $78
  bpl $B890
block $B88C
  dey
  bpl $B860
entry fn_03_B88F, M1X1, jsr
block $B88F
  rts
block $B890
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
  bcc $B8DB
block $B8AA
  sec
  lda $01
  sbc $0219
  lda $00
  sbc $78
  bpl $B8C6
block $B8B6
  lda $0219
  sec
  sbc #$01
  sta $0219
  lda $78
  sbc #$00
  ; The down step shares the up step's store of dp $78.
  jmp $B8D9
block $B8C6
  lda $0480
  lsr a
  bcc $B8DB
block $B8CC
  lda $0219
  clc
  adc #$01
  sta $0219
  lda $78
  adc #$00
block $B8D9
  sta $78
block $B8DB
  lda #$10
  sta $00
  lda #$01
  sta $027D
  sta $02
  lsr a
  tax
  jmp $C18B

; ---- Slot 5 check, counter step and addend digit $B8F5, the lone RTS $B98C -------
; Slot 5 of kind $30 in state 4 / 3: the counter pair steps by $01FF until
; a limit is reached, then one addend digit from the tables goes in and the
; award chain runs; the closing calls run in every case past the kind test.

; The digit and its place (stand-ins: each index its own pair).
at $B8EB
  .byte $01, $02, $03, $04, $05
at $B8F0
  .byte $05, $04, $03, $02, $01
harness_for $B8F5, $B98C
harness_seeds 96
harness_dp_cell $21, $30, 3
harness_dp_cell $21, $31
harness_dp_cell $0F, $04, 3
harness_dp_cell $0F, $05
harness_dp_cell $28, $03, 3
harness_dp_cell $28, $02
harness_cell $7E023D, $A9
harness_cell $7E023D, $AA
harness_cell $7E0237, $A1, 2
harness_cell $7E0237, $A2
harness_cell $7E0422, $00
harness_cell $7E0422, $01
harness_cell $7E0422, $05
harness_cell $7E010E, $FF
harness_cell $7E010E, $10
harness_cell $7E010F, $00
harness_cell $7E010F, $01
harness_cell $7E010F, $04
harness_cell $7E0202, $00
harness_cell $7E0202, $02
harness_for_all
entry fn_03_B8F5, M1X1, jsr
block $B8F5
  ldx #$05
  stx $9E
  lda $1C,x
  cmp #$30
  beq $B902
block $B8FF
  jmp $B98C
block $B902
  lda $0F
  cmp #$04
  bne $B982
block $B908
  lda $28
  cmp #$03
  bne $B982
block $B90E
  lda $0238,x
  cmp #$AA
  bcs $B93F
block $B915
  lda $0237
  cmp #$A2
  bcs $B93F
block $B91C
  ; The carry is clear here: ADC #$FF lowers the low byte by one.
  lda $041D,x
  adc #$FF
  sta $041D,x
  lda $0238,x
  adc #$01
  sta $0238,x
  sec
  lda $010E
  sbc #$FF
  sta $010E
  lda $010D
  sbc #$01
  sta $010D
block $B93D
  bra $B982
block $B93F
  ldy $010F
  lda $B8EB,y
  ldx $B8F0,y
  sta $0145,x
at $B94B
  jsr $BD55
block $B94E
  lda #$05
  sta $0F
  lda #$0C
  sta $1602
  lda $0202
  and #$02
  beq $B962
block $B95E
  lda #$60
  bra $B964
block $B962
  lda #$6E
block $B964
  sta $02FD
  lda $0219
  sta $03CC
  lda $78
  sta $03CD
  ; The guest makes the pair of stores twice.
  lda #$20
  sta $03FB
  sta $03FA
  lda #$20
  sta $03FB
  sta $03FA
block $B982
  jsr $FDCB
block $B985
  jsr $FD39
block $B988
  jsl $05EAA0
entry fn_03_B98C, M1X1, jsr
block $B98C
  rts

; ---- Slot set-up from a source entry and list append $B9FD ----------------------

chunk $B9FD
harness_for $B9FD, $B9FD
harness_x $09
harness_x $03
harness_cell $7E0244, $00
harness_cell $7E0244, $33
harness_cell $7E0245, $00
harness_cell $7E0245, $44
harness_cell $7E0398, $00
harness_cell $7E0398, $02
harness_cell $7E0398, $03
harness_cell $7E0398, $FF
harness_for_all
entry bank_03_B9FD, M1X1, jsr, ysel2
block $B9FD
  lda #$2F
  sta $1C,x
  lda #$01
  sta $10,x
  lda a:$0085,y
  sta $79,x
  lda $0226,y
  sta $021A,x
  lda $0244,y
  bne $BA17
block $BA15
  lda #$F0
block $BA17
  sta $0238,x
  ldy $0398
  bne $BA22
block $BA1F
  sta $039D
block $BA22
  txa
  sta $039A,y
  inc $0398
  lda #$03
  sta $1603
at $BA2E
  rts

; ---- Range-driven slot set-up loop $BAA2, its body $BAA8 and step $BB12 ----------
; Slots 2, 1, 0: a free slot whose masked selector names a filled entry
; counted down to 0 is set up from it; every other outcome leaves for the
; guest code at $BAFF, which runs on the interpreter.

chunk $BAA0
; The selector masks (stand-ins).
  .byte $07, $0F
harness_for $BAA2, $BB12
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01, 3
harness_dp_cell $10, $00, 3
harness_dp_cell $10, $01
harness_dp_cell $11, $00, 3
harness_dp_cell $11, $01
harness_dp_cell $12, $00, 3
harness_dp_cell $12, $01
harness_cell $7E07B8, $02
harness_cell $7E07B8, $05
harness_cell $7E07B8, $0F
harness_cell $7E07B9, $02
harness_cell $7E07B9, $05
harness_cell $7E07BA, $02
harness_cell $7E07BA, $05
harness_cell $7E07BA, $0F
harness_cell $7E06CC, $00, 2
harness_cell $7E06CC, $01
harness_cell $7E026D, $00
harness_cell $7E026D, $12, 3
harness_cell $7E0270, $00
harness_cell $7E0270, $12, 3
harness_cell $7E027F, $00, 3
harness_cell $7E027F, $01
harness_cell $7E0282, $00, 3
harness_cell $7E0282, $01
harness_cell $7E0747, $00, 3
harness_cell $7E0747, $01
harness_x $00
harness_x $01
harness_x $02
harness_for_all
entry fn_03_BAA2, M1X1, jsr
block $BAA2
  lda $5C
  beq $BB15
block $BAA6
  ldx #$02
entry fn_03_BAA8, M1X1, jsr
block $BAA8
  stx $9E
  lda $10,x
  bne $BAFF
block $BAAE
  lda $07B8,x
  ldy $06CC
  and $BAA0,y
  cmp #$06
  bcs $BAFF
block $BABB
  tay
  lda $026B,y
  beq $BAFF
block $BAC1
  lda $027D,y
  beq $BACD
block $BAC6
  ; The carry is clear here: SBC #$00 lowers the countdown by one.
  sbc #$00
  sta $027D,y
  bra $BAFF
block $BACD
  lda $0747
  bne $BAFF
block $BAD2
  lda #$0E
  sta $027D,y
  lda $026B,y
  sta $79,x
  lda $0271,y
  sta $021A,x
  sec
  lda $0277,y
  sbc #$08
  sta $0238,x
  lda #$01
  sta $BC,x
  sta $10,x
  lsr a
  sta $29,x
  lda #$09
  sta $0490,x
  lda #$33
  sta $1C,x
  bra $BB12
interpreted fn_03_BAFF, $BAFF

chunk $BB12
entry fn_03_BB12, M1X1, jsr
block $BB12
  dex
  bpl $BAA8
block $BB15
  rts

; ---- Slot activation check and frame calls $BB18 -------------------------------
; An inactive slot becomes active when the low byte of its distance from the
; reference value lies outside a window; an active one runs its motion and
; effect calls; every path but the $CDE2 exits ends in the closing chain.

chunk $BB16
; dp $5E+X by the side of the reference value (stand-in bytes).
at $BB16
  .byte $0E, $F2
harness_for $BB18, $BB18
harness_seeds 64
harness_x $02
harness_cell $7E0747, $00, 4
harness_cell $7E0747, $01
harness_dp_cell $2B, $00, 3
harness_dp_cell $2B, $01
harness_dp_cell $2B, $21
harness_cell $7E03D1, $00, 3
harness_cell $7E03D1, $0C
harness_cell $7E03D1, $F0
harness_cell $7E03D1, $84
harness_cell $7E0E67, $00, 2
harness_cell $7E0E67, $01
harness_dp_cell $00, $27
harness_dp_cell $00, $FF
harness_dp_cell $00, $40
harness_for_all
entry bank_03_BB18, M1X1, jsr
block $BB18
  lda $0747
  bne $BB70
block $BB1D
  lda $29,x
  bne $BB53
block $BB21
  lda $03D1
  and #$0C
  cmp #$0C
  beq $BB7F
block $BB2A
  ldy #$01
at $BB2C
  jsr $E8BC
block $BB2F
  bmi $BB32
block $BB31
  iny
block $BB32
  sty $47,x
  dey
  lda $BB16,y
  sta $5E,x
  ; No CLC: the borrow of the difference goes into the window test.
  lda $00
  adc #$28
  cmp #$50
  bcc $BB7F
block $BB42
  lda #$01
  sta $29,x
  lda #$0A
  sta $0792,x
  lda #$4A
  sta $1603
at $BB50
  jsr $C27B
block $BB53
  lda $03D1
  and #$F0
  cmp #$F0
  beq $BB7F
block $BB5C
  lda $29,x
  and #$20
  beq $BB65
block $BB62
  jsr $C113
block $BB65
  lda $0E67
  bne $BB70
block $BB6A
  jsr $C0AD
block $BB6D
  jsr $C1FA
block $BB70
  jsr $FDCB
block $BB73
  jsr $FD39
block $BB76
  jsr $E9CC
block $BB79
  jsr $DE55
block $BB7C
  jmp $EEEF
block $BB7F
  jsr $CDE2
block $BB82
  rts

; ---- Slot update loop $BCB9 and the linked-slot step $BBBD --------------------
; Slots 8 down to 0 of the upper nine (state bytes dp $39+X): running ones
; count and step their value, new ones start, those with bit 7 set go to
; $BBBD, which places them against their linked slot.

  .res $BB8C - *, $FF
; dp $6E+X by the linked slot's side (stand-in bytes).
at $BB8C
  .byte $0C, $F4
  .res $BBBD - *, $FF
harness_for $BBBD, $BBBD
harness_x $02
harness_dp_cell $9E, $02
harness_cell $7E0747, $00, 4
harness_cell $7E0747, $01
harness_dp_cell $3B, $80
harness_dp_cell $3B, $81
harness_dp_cell $3B, $82, 2
harness_dp_cell $3B, $85, 2
harness_cell $7E06B0, $03
harness_dp_cell $4A, $01
harness_dp_cell $4A, $02
harness_cell $7E001F, $2D
harness_cell $7E001F, $07
harness_cell $7E004A, $01
harness_cell $7E004A, $02
harness_for_all
entry bank_03_BBBD, M1X1, jsr
block $BBBD
  lda $0747
  beq $BBC5
block $BBC2
  jmp $BC4B
block $BBC5
  lda $39,x
  and #$7F
  ldy $06AE,x
  cmp #$02
  beq $BBF0
block $BBD0
  bcs $BC06
block $BBD2
  txa
  clc
  adc #$11
  tax
  lda #$10
  sta $00
  lda #$0F
  sta $01
  lda #$04
  sta $02
  lda #$00
at $BBE5
  jsr $C18B
block $BBE8
  jsr $C0BA
block $BBEB
  ldx $9E
at $BBED
  jmp $BC48
block $BBF0
  lda #$FE
  sta $B1,x
  lda a:$0029,y
  and #$F7
  sta a:$0029,y
  ldx $47,y
  dex
  lda $BB8C,x
  ldx $9E
  sta $6E,x
block $BC06
  dec $39,x
  lda $39,x
  cmp #$81
  bne $BC13
block $BC0E
  lda #$37
  sta $1600
block $BC13
  lda a:$001C,y
  cmp #$2D
  bne $BC1E
block $BC1A
  lda #$08
  bra $BC2B
block $BC1E
  lda a:$0047,y
  cmp #$02
  bne $BC29
block $BC25
  lda #$06
  bra $BC2B
block $BC29
  lda #$02
block $BC2B
  clc
  adc $021A,y
  sta $022A,x
  lda a:$0079,y
  adc #$00
  sta $89,x
  lda $0238,y
  sec
  sbc #$0A
  sta $0248,x
  lda #$01
  sta $CC,x
  ; Always taken (A is 1): the guest's own branch.
  bne $BC4B
block $BC48
  jsr $DDBE
block $BC4B
  jsr $FDB7
block $BC4E
  jsr $FD30
block $BC51
  jsr $E9BF
block $BC54
  jsl $05DD07
block $BC58
  rts


; ---- Slot search $BCA7 and slot set-up $BC59, $BC73, $BC8E -----------------------
; One of the upper slots 8, 7, 6 (slot 8 when none is free), filled from
; two kinds of source and handed to the award chain.

harness_for $BC59, $BCA7
harness_cell $7E003F, $00
harness_cell $7E003F, $01
harness_cell $7E0040, $00
harness_cell $7E0040, $01
harness_cell $7E0041, $00
harness_cell $7E0041, $02
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0EC3, $00
harness_cell $7E0EC3, $01
harness_dp_cell $06, $10
harness_dp_cell $06, $03
harness_dp_cell $02, $F0
harness_dp_cell $02, $40
harness_for_all
entry fn_03_BC59, M1X1, jsr
block $BC59
  jsr $BCA7
block $BC5C
  lda $85,x
  sta a:$0089,y
  lda $0226,x
  ora #$05
  sta $022A,y
  ; No SEC: the carry of the search goes into the subtraction (the guest
  ; does this).
  lda $0244,x
  sbc #$10
  sta $0248,y
at $BC71
  bra $BC8E
entry bank_03_BC73, M1X1, jsr
block $BC73
  jsr $BCA7
block $BC76
  lda $03EC,x
  sta a:$0089,y
  lda $06
  asl a
  asl a
  asl a
  asl a
  ora #$05
  sta $022A,y
  lda $02
  adc #$20
  sta $0248,y
; The entry starts a block in $BC73's body too (the generator's blocks are
; the listing's); a yield here resumes as the entry's own run.
entry fn_03_BC8E, M1X1, jsr
block $BC8E
  lda #$FB
  sta a:$00B1,y
  lda #$01
  sta a:$00CC,y
  sta a:$0039,y
  sta $1603
  stx $9E
at $BCA0
  jsr $BD2C
block $BCA3
  inc $0748
at $BCA6
  rts
entry fn_03_BCA7, M1X1, jsr
block $BCA7
  ldy #$08
block $BCA9
  lda a:$0039,y
  beq $BCB5
block $BCAE
  dey
  cpy #$05
  bne $BCA9
block $BCB3
  ldy #$08
block $BCB5
  sty $06B7
at $BCB8
  rts

harness_for $BCB9, $BCB9
harness_seeds 64
harness_dp_cell $39, $00
harness_dp_cell $39, $01
harness_dp_cell $39, $2F
harness_dp_cell $3A, $00
harness_dp_cell $3A, $05
harness_dp_cell $3A, $81
harness_dp_cell $3B, $00, 2
harness_dp_cell $3B, $01
harness_dp_cell $3C, $00, 2
harness_dp_cell $3C, $2F
harness_dp_cell $3D, $00, 2
harness_dp_cell $3D, $01
harness_dp_cell $3E, $00, 2
harness_dp_cell $3E, $10
harness_dp_cell $3F, $00, 2
harness_dp_cell $3F, $01
harness_dp_cell $40, $00, 2
harness_dp_cell $40, $82
harness_dp_cell $41, $00, 2
harness_dp_cell $41, $01
harness_dp_cell $B1, $05
harness_dp_cell $B1, $00
harness_dp_cell $B1, $FB
harness_dp_cell $B3, $05
harness_dp_cell $B3, $00
harness_dp_cell $B5, $00
harness_dp_cell $B5, $05
harness_for_all
entry fn_03_BCB9, M1X1, jsr
block $BCB9
  ldx #$08
block $BCBB
  stx $9E
  lda $39,x
  beq $BD22
block $BCC1
  asl a
  bcc $BCCA
block $BCC4
  jsr $BBBD
block $BCC7
  jmp $BD22
block $BCCA
  ldy $39,x
  dey
  beq $BCEE
block $BCCF
  inc $39,x
  lda $022A,x
  clc
  adc $0775
  sta $022A,x
  lda $89,x
  adc #$00
  sta $89,x
  lda $39,x
  cmp #$30
  bne $BD0D
block $BCE7
  lda #$00
  sta $39,x
at $BCEB
  jmp $BD22
block $BCEE
  txa
  clc
  adc #$11
  tax
  lda #$50
  sta $00
  lda #$06
  sta $02
  lsr a
  sta $01
  lda #$00
at $BD00
  jsr $C18B
block $BD03
  ldx $9E
  lda $B1,x
  cmp #$05
  bne $BD0D
block $BD0B
  inc $39,x
block $BD0D
  lda $B1,x
  bne $BD15
block $BD11
  jsl $05DC7E
block $BD15
  jsr $FD30
block $BD18
  jsr $FDB7
block $BD1B
  jsr $E9BF
block $BD1E
  jsl $05DCA0
block $BD22
  dex
  bpl $BCBB
block $BD25
  rts
; ---- Counter award chain $BD2C, $BD50, $BD55, $BD5E, $BD64 -------------------------
; One run of code to the RTS at $BD7F: an add of 1 with a pass count (the
; hundredth raises the lives counter), an add of 20, the digit records and
; a patch of the list just written. The later entries are suffixes.

; The counter digit indexes for the add of 1 ($BD26) and of 20 ($BD28),
; and the record codes ($BD2A): stand-in bytes, distinct per index.
at $BD26
  .byte $0B, $11, $11, $23, $EE, $A4
harness_for $BD2C, $BD64
; The patch at $BD6F-$BD7A depends on the records the digit calls wrote:
; more start states, so that every entry's run reaches it.
harness_seeds 96
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0EC3, $00
harness_cell $7E0EC3, $01
harness_cell $7E075E, $63, 3
harness_cell $7E075E, $64
harness_cell $7E075E, $80
harness_cell $7E075E, $10
harness_cell $7E075A, $7F
harness_cell $7E075A, $05
harness_cell $7E0770, $00
harness_cell $7E0770, $01, 2
harness_cell $7E0770, $02
harness_cell $7E0772, $05
harness_cell $7E0772, $00
harness_cell $7E1700, $00
harness_cell $7E1700, $10
harness_cell $7E1700, $40
harness_a $FA
harness_a $EE, 2
harness_cell $7E1706, $00, 2
harness_cell $7E1706, $33
harness_cell $7E1702, $02, 2
harness_cell $7E1702, $03
harness_a $44
harness_a $A4
harness_a $0F
harness_for_all
carried_inline $BD50
carried_inline $BD55
carried_inline $BD5E
carried_inline $BD64
entry fn_03_BD2C, M1X1, jsr
block $BD2C
  lda #$01
  sta $014A
  ldx $0753
  ldy $BD26,x
at $BD37
  jsr $9CF9
block $BD3A
  inc $075E
  lda $075E
  cmp #$64
  bne $BD50
block $BD44
  stz $075E
at $BD47
  jsl $048596
block $BD4B
  lda #$05
  sta $1603
entry fn_03_BD50, M1X1, jsr
block $BD50
  lda #$02
  sta $0149
; An entry starts a block in every body that runs through it (the
; generator's blocks are the listing's), so the longer bodies may also
; yield here; a yield here resumes as the entry's own run.
entry fn_03_BD55, M1X1, jsr
block $BD55
  ldx $0753
  ldy $BD28,x
at $BD5B
  jsr $9CF9
entry fn_03_BD5E, M1X1, jsr
block $BD5E
  ldy $0EC3
  lda $BD2A,y
entry fn_03_BD64, M1X1, jsr
block $BD64
  jsr $9C82
block $BD67
  ldy $1700
  lda $16F6,y
  bne $BD7D
block $BD6F
  lda #$28
  ldx $16F2,y
  cpx #$02
  bne $BD7A
block $BD78
  lda #$24
block $BD7A
  sta $16F6,y
block $BD7D
  ldx $9E
at $BD7F
  rts

; ---- Slot 9 sequence: start $BF6E / $BF76, step $BDC3, $BDEC and $BE60 ------------
; The start places slot 9 at slot X; the step counts its flag byte dp $32
; up and from 6 on (or with bit 7 set) runs the call chain of $BE60, after
; the pair of calls the mode $020C selects.

.include "slot9_start.inc"
harness_for $BDC3, $BE60
harness_seeds 48
harness_dp_cell $32, $00
harness_dp_cell $32, $05, 2
harness_dp_cell $32, $10
harness_dp_cell $32, $11, 2
harness_dp_cell $32, $7F
harness_dp_cell $32, $80, 3
harness_dp_cell $09, $00, 2
harness_dp_cell $09, $01
harness_cell $7E0747, $00, 3
harness_cell $7E0747, $01
harness_cell $7E020C, $00
harness_cell $7E020C, $01
harness_cell $7E020C, $02
harness_cell $7E020C, $03
harness_for_all
entry fn_03_BDC3, M1X1, jsr
block $BDC3
  ldx #$09
  stx $9E
  lda $32
  bne $BDCE
block $BDCB
  jmp $BE72
block $BDCE
  asl a
  bcc $BDF5
block $BDD1
  lda $0747
  bne $BE1E
block $BDD6
  lda $020C
  beq $BDEC
block $BDDB
  cmp #$03
  beq $BDEC
block $BDDF
  cmp #$02
  bne $BE1E
block $BDE3
  jsr $CF8A
block $BDE6
  jsr $E8E1
block $BDE9
  jmp $BE1E
entry fn_03_BDEC, M1X1, jsr
block $BDEC
  jsr $CF08
block $BDEF
  jsr $E72E
block $BDF2
  jmp $BE1E
block $BDF5
  lda $09
  and #$03
  bne $BE15
block $BDFB
  dec $0241
  lda $32
  inc $32
  cmp #$11
  bcc $BE15
block $BE06
  lda #$10
  sta $5E,x
  lda #$80
  sta $32
  asl a
  sta $0260
  rol a
  sta $47,x
block $BE15
  lda $32
  cmp #$06
  bcs $BE1E
block $BE1B
  jmp $BE72
block $BE1E
  jmp $BE60
  .res $BE60 - *, $FF
entry fn_03_BE60, M1X1, jsr
block $BE60
  jsr $FD39
block $BE63
  jsr $FDCB
block $BE66
  jsr $E9CC
block $BE69
  jsr $ED03
block $BE6C
  jsr $DE55
block $BE6F
  jsr $DC03
block $BE72
  rts
; The two bytes $BE75 adds to $0237 (stand-ins: a wrong index shows after
; the AND $F0).
at $BE73
  .byte $08, $18

; ---- Two-slot entry probe $BE75 / $BEC9, position $BF0D, code search $BF95 ----
; The probe codes the entry at (dp $06),dp $02 for the slot in $03F0,
; stores $27 over it and runs the follow-up its action byte selects; the
; follow-ups $BF2C / $BFA1 share $BFC6's step back, $BFA1 sets up the slot
; pair through $BFED.

harness_for $BE75, $C01E
harness_seeds 48
harness_cell $7E03F0, $00
harness_cell $7E03F0, $01
harness_cell $7E03F0, $02
harness_cell $7E03F0, $03
harness_cell $7E0754, $00
harness_cell $7E0754, $01
harness_cell $7E0714, $00, 2
harness_cell $7E0714, $01
harness_cell $7E06BC, $00
harness_cell $7E06BC, $01
harness_cell $7E07AD, $00, 2
harness_cell $7E07AD, $01
harness_cell $7E1603, $00
harness_cell $7E1603, $01
harness_cell $7E1700, $00
harness_cell $7E1700, $40
harness_cell $7E1701, $00
harness_dp_cell $02, $00
harness_dp_cell $02, $05
harness_dp_cell $02, $20, 2
harness_dp_cell $02, $25, 2
harness_dp_cell $06, $60, 3
harness_dp_cell $06, $F0
harness_dp_cell $07, $05, 3
harness_dp_cell $07, $FF
; The probed entries (Y = $20, $25) and those $BFC6 steps back to.
harness_cell $7E0580, $5B
harness_cell $7E0580, $60
harness_cell $7E0580, $21
harness_cell $7E0580, $99
harness_cell $7E0585, $60
harness_cell $7E0585, $DC
harness_cell $7E0585, $00
harness_cell $7E0570, $E9, 2
harness_cell $7E0570, $11
harness_cell $7E0575, $E9
harness_cell $7E0575, $00
harness_cell $7E0655, $E9
harness_cell $7E0655, $22
; The action bytes of slots 0-3 ($BEC9 entered directly).
harness_dp_cell $35, $11
harness_dp_cell $35, $12
harness_dp_cell $36, $11
harness_dp_cell $36, $12
harness_dp_cell $37, $11
harness_dp_cell $37, $12
harness_dp_cell $38, $11
harness_dp_cell $38, $12
; $BF2C's code: table indexes 0, 4, 9, 13 and one not in the table.
harness_dp_cell $05, $5B
harness_dp_cell $05, $54
harness_dp_cell $05, $98
harness_dp_cell $05, $DC
harness_dp_cell $05, $99
harness_x $00
harness_x $01
harness_x $02
harness_x $03
harness_a $5B
harness_a $60
harness_a $DC
harness_a $99
harness_a $00
harness_for_all
carried_inline $BEC9
entry fn_03_BE75, M1X1, jsr
block $BE75
  pha
  lda #$11
  ldx $03F0
  ldy $0754
  bne $BE82
block $BE80
  lda #$12
block $BE82
  sta $35,x
at $BE84
  jsr $938E
block $BE87
  ldx $03F0
  lda $02
  sta $03E6,x
  tay
  lda $06
  sta $03E8,x
  lda ($06),y
at $BE97
  jsr $BF95
block $BE9A
  sta $00
  ldy $0754
  bne $BEA2
block $BEA1
  tya
block $BEA2
  bcc $BEC9
block $BEA4
  ldy #$11
  sty $35,x
  lda #$FC
  ldy $00
  cpy #$5B
  beq $BEB4
block $BEB0
  cpy #$60
  bne $BEC9
block $BEB4
  lda $06BC
  bne $BEC1
block $BEB9
  lda #$0B
  sta $07AD
  inc $06BC
block $BEC1
  lda $07AD
  bne $BEC8
block $BEC6
  ldy #$FC
block $BEC8
  tya
; Entered here it pulls the byte on top of the stack as its code (the
; guest does this).
entry fn_03_BEC9, M1X1, jsr, pushed
block $BEC9
  sta $03EA,x
at $BECC
  jsr $BF0D
block $BECF
  ldy $02
  lda #$27
  sta ($06),y
  lda #$10
  sta $078C
  pla
  sta $05
  ldy #$00
  lda $0714
  bne $BEE9
block $BEE4
  lda $0754
  beq $BEEA
block $BEE9
  iny
block $BEEA
  lda $0237
  clc
  adc $BE73,y
  and #$F0
  sta $0244,x
  ldy $35,x
  cpy #$11
  beq $BF01
block $BEFC
  jsr $BFA1
block $BEFF
  bra $BF04
block $BF01
  jsr $BF2C
block $BF04
  lda $03F0
  eor #$01
  sta $03F0
at $BF0C
  rts

entry fn_03_BF0D, M1X1, jsr
block $BF0D
  lda $0219
  clc
  adc #$08
  and #$F0
  sta $0226,x
  sta $0E16
  lda $78
  adc #$00
  sta $85,x
  sta $03EC,x
  sta $0E17
  lda $BB
  sta $C8,x
at $BF2B
  rts

entry fn_03_BF2C, M1X1, jsr
block $BF2C
  jsr $BFC6
block $BF2F
  lda #$01
  sta $1600
  stz $6A,x
  stz $0449,x
  stz $A0
  lda #$FE
  sta $AD,x
  lda $05
at $BF41
  jsr $BF95
block $BF44
  bcc $BF86
block $BF46
  tya
  cmp #$09
  bcc $BF4D
block $BF4B
  sbc #$05
block $BF4D
  asl a
  tay
  lda $BF5C,y
  sta $04
  lda $BF5D,y
  sta $05
handover $BF59
; For the harness only: the jump through dp $04-$05 stands in as a return.
  rts
  .byte $FF, $FF
; Stand-in pointers, one per folded index.
at $BF5C
  .word $1200, $1201, $1202, $1203, $1204, $1205, $1206, $1207, $1208

chunk $BF6E
harness_for $BF6E, $BF76
harness_x $02
harness_cell $7E0756, $00
harness_cell $7E0756, $01
harness_cell $7E0756, $02
harness_cell $7E0756, $03
harness_cell $7E0756, $04
harness_for_all
entry fn_03_BF6E, M1X1, jsr
block $BF6E
  lda #$00
  bra $BF78
  .byte $FF, $FF, $FF, $FF
entry fn_03_BF76, M1X1, jsr
block $BF76
  lda #$03
block $BF78
  sta $020C
  jmp $BD80
  .res $BF86 - *, $FF
block $BF86
  rts
; The code table (stand-ins: $5B and $60 among them, every byte distinct).
at $BF87
  .byte $5B, $21, $32, $43, $54, $60, $65, $76, $87, $98, $A9, $BA, $CB, $DC

entry fn_03_BF95, M1X1, jsr
block $BF95
  ldy #$0D
block $BF97
  cmp $BF87,y
  beq $BFA0
block $BF9C
  dey
  bpl $BF97
block $BF9F
  clc
block $BFA0
  rts

entry bank_03_BFA1, M1X1, jsr
block $BFA1
  jsr $BFC6
block $BFA4
  lda #$01
  sta $03EE,x
  lda $1603
  bne $BFB3
block $BFAE
  lda #$07
  sta $1603
block $BFB3
  jsr $BFED
block $BFB6
  lda #$FE
  sta $A0
  lda #$05
  sta $014A
at $BFBF
  jsr $BD55
block $BFC2
  ldx $03F0
at $BFC5
  rts

entry fn_03_BFC6, M1X1, jsr
block $BFC6
  ldx $03F0
  ldy $02
  beq $BFEC
block $BFCD
  tya
  sec
  sbc #$10
  sta $02
  tay
  lda ($06),y
  cmp #$E9
  bne $BFEC
block $BFDA
  lda #$00
  sta ($06),y
  lda #$01
  sta $1603
at $BFE3
  jsr $9373
block $BFE6
  ldx $03F0
at $BFE9
  jsr $BC73
block $BFEC
  rts

entry bank_03_BFED, M1X1, jsr
block $BFED
  lda $0226,x
  sta $03F3,x
  lda #$F0
  sta $6A,x
  sta $6C,x
  lda #$FA
  sta $AD,x
  lda #$FC
  sta $AF,x
  stz $0449,x
  stz $044B,x
  lda $85,x
  sta $87,x
  lda $0226,x
  sta $0228,x
  lda $0244,x
  clc
  adc #$08
  sta $0246,x
  ; The guest stores $FA a second time.
  lda #$FA
  sta $AD,x
at $C01E
  rts
