; Program 2, bank $03, $C000-$C7FF: the paired sub-slot update, the
; pending byte-write flush, the packed-speed motion step and its entries,
; the accelerating motion step with its presets and next-slot entries, the
; lone RTS $C1F9, the set-up sequence $C2D7 with the buffer clearing, the
; slot link check $C3B0 with the table match and hand-off, the counter step
; $C5FC and the kind dispatch $C60B.
.include "kit.inc"
data_bank $03

; ---- Paired sub-slot update $C01F and its short path $C062 -----------------------
; By the low nibble of the flag byte dp $35,X: the motion steps on the
; sub-slots X + 13 and X + 15, the draw calls, and the flag cleared once
; $0244,X reaches $F0; nibble 1 takes the short path $C062, which pulls the
; nibble $C01F pushed.

chunk $C01F
carried_inline $C062
entry fn_03_C01F, M1X1, jsr
block $C01F
  lda $35,x
  beq $C083
block $C023
  and #$0F
  pha
  tay
  txa
  clc
  adc #$0D
  tax
  dey
  beq $C062
block $C02F
  jsr $C153
block $C032
  jsr $C0BA
block $C035
  inx
  inx
at $C037
  jsr $C153
block $C03A
  jsr $C0BA
block $C03D
  ldx $9E
at $C03F
  jsr $FD40
block $C042
  jsr $FDD1
block $C045
  jsr $F3AC
block $C048
  pla
  ldy $C8,x
  beq $C083
block $C04D
  pha
  lda #$F0
  cmp $0246,x
  bcs :+
blk
  sta $0246,x
: blk
  lda $0244,x
  cmp #$F0
  pla
  bcc $C083
block $C060
  ; Always taken (the compare found $F0 or more): the guest's own branch.
  bcs $C081
; Entered directly it pulls the byte on top of the stack as its nibble
; (the guest does this).
entry fn_03_C062, M1X1, jsr, pushed
block $C062
  jsr $C153
block $C065
  ldx $9E
at $C067
  jsr $FD40
block $C06A
  jsr $FDD1
block $C06D
  jsr $F358
block $C070
  pla
  sta $35,x
  lda $0244,x
  and #$0F
  cmp #$05
  bcs $C083
block $C07C
  lda #$01
  sta $03EE,x
block $C081
  stz $35,x
block $C083
  rts

; ---- Pending byte-write flush $C084 and its loop step $C0A9 -----------------------
; Request slots 1 and 0: each pending byte is written at $0500 + base +
; offset, reported through $9384 and its flag cleared.

; The loop's step is an entry; $C084's skip of a slot goes on in its body.
carried_inline $C0A9
entry fn_03_C084, M1X1, jsr
block $C084
  ldx #$01
block $C086
  stx $9E
  lda $03EE,x
  beq $C0A9
block $C08D
  lda $03E8,x
  sta $06
  lda #$05
  sta $07
  lda $03E6,x
  sta $02
  tay
  lda $03EA,x
  sta ($06),y
at $C0A1
  jsr $9384
block $C0A4
  lda #$00
  sta $03EE,x
entry fn_03_C0A9, M1X1, jsr
block $C0A9
  dex
  bpl $C086
block $C0AC
  rts

; ---- Packed-speed motion step $C0BA, slot 0 entry $C0B4, next slot $C0AD ---
; The whole step of the packed speed (high nibble, signed) and its fraction
; (low nibble, sixteenths) onto the 16-bit position and its fraction.

entry fn_03_C0AD, M1X1, jsr
block $C0AD
  inx
at $C0AE
  jsr $C0BA
block $C0B1
  ldx $9E
at $C0B3
  rts

entry fn_03_C0B4, M1X1, jsr
block $C0B4
  lda $070E
  bne $C0FC
blk
  tax
entry fn_03_C0BA, M1X1, jsr
block $C0BA
  lda $5D,x
  asl a
  asl a
  asl a
  asl a
  sta $01
  lda $5D,x
  lsr a
  lsr a
  lsr a
  lsr a
  cmp #$08
  bcc :+
blk
  ora #$F0
: blk
  sta $00
  sta $0EB6
  ldy #$00
  cmp #$00
  bpl :+
blk
  dey
: blk
  sty $02
  clc
  lda $0401,x
  adc $01
  sta $0401,x
  ; The fraction's carry is kept on the stack for the result.
  lda #$00
  rol a
  pha
  ror a
  lda $0219,x
  adc $00
  sta $0219,x
  lda $78,x
  adc $02
  sta $78,x
  pla
  clc
  adc $00
.include "bank03_c0fc.inc"
; $C0FD-$C112: the case code the window before holds.

; ---- Accelerating motion step $C18B and its presets ---------------------------
; $C113 picks the acceleration from the slot's flag byte; $C13A, $C140 and
; $C142 step the slot after the caller's and reload X from dp $9E; $C153
; and $C15C set the limit and run the step with its second stage off.

chunk $C113
entry fn_03_C113, M1X1, jsr
block $C113
  ldy #$3D
  lda $29,x
  cmp #$05
  bne $C142
blk
  ldy #$20
  jmp $C142
  .res $C13A - *, $FF

entry bank_03_C13A, M1X1, jsr
block $C13A
  ldy #$0F
  lda #$02
  bra $C144
entry bank_03_C140, M1X1, jsr
block $C140
  ldy #$1C
entry fn_03_C142, M1X1, jsr
block $C142
  lda #$03
block $C144
  sty $00
  inx
at $C147
  jsr $C15C
block $C14A
  ldx $9E
at $C14C
  rts
; The limit table: $C153 reads the byte at index 1 (stand-in bytes).
at $C14D
  .byte $05, $04, $FF, $FF, $FF, $FF

entry fn_03_C153, M1X1, jsr
block $C153
  ldy #$01
  lda #$50
  sta $00
  lda $C14D,y
entry fn_03_C15C, M1X1, jsr
block $C15C
  sta $02
  lda #$00
  jmp $C18B
  .res $C18B - *, $FF

; A on entry switches the second stage (deceleration, negated limit) on.
entry fn_03_C18B, M1X1, jsr
block $C18B
  pha
  clc
  lda $041C,x
  adc $043C,x
  sta $041C,x
  ldy #$00
  lda $A0,x
  bpl :+
blk
  dey
: blk
  sty $07
  adc $0237,x
  sta $0237,x
  lda $BB,x
  adc $07
  sta $BB,x
  clc
  lda $043C,x
  adc $00
  sta $043C,x
  lda $A0,x
  adc #$00
  sta $A0,x
  ; The limit test is CMP's negative flag, not a signed compare (the guest
  ; does this).
  cmp $02
  bmi :+
blk
  lda $043C,x
  cmp #$80
  bcc :+
blk
  lda $02
  sta $A0,x
  stz $043C,x
: blk
  pla
  beq $C1F9
blk
  lda $02
  eor #$FF
  inc a
  sta $07
  sec
  lda $043C,x
  sbc $01
  sta $043C,x
  lda $A0,x
  sbc #$00
  sta $A0,x
  cmp $07
  bpl $C1F9
blk
  lda $043C,x
  cmp #$80
  bcs $C1F9
blk
  lda $07
  sta $A0,x
  lda #$FF
  sta $043C,x
; The RTS of $C18B is also a routine of its own.
carried_inline $C1F9
entry fn_03_C1F9, M1X1, jsr
block $C1F9
  rts

; ---- Slot sprite effect step $C1FA and start $C27B -----------------------------------
; The effect draws the slot's attribute entry with a tile by its step count
; and hides the entry at 24 X on step 24.

entry bank_03_C1FA, M1X1, jsr
block $C1FA
  lda $0E9D,x
  beq $C261
block $C1FF
  inc $0EA2,x
  lda $0EA2,x
  lsr a
  lsr a
  lsr a
  cmp #$03
  beq $C262
block $C20C
  asl a
  clc
  adc #$40
  sta $E4
  lda $0EAC,x
  sta $E5
  lda $0EA7,x
  sta $E6
  rep #$20
  sec
  lda $E5
  sbc $42
  pha
  lda $0EB5
  bmi $C230
block $C229
  pla
  clc
  adc #$000C
  bra $C235
block $C230
  pla
  sec
  sbc #$000C
block $C235
  sta $E5
  sep #$20
  phy
  ldy $0B46,x
  lda $E5
  sta $0900,y
  lda $0EB1,x
  sta $0901,y
  lda $E4
  sta $0902,y
  lda #$2D
  sta $0903,y
  lda #$02
  sta $0D00,y
  lda $E6
  beq $C260
block $C25B
  lda #$03
  sta $0D00,y
block $C260
  ply
block $C261
  rts
block $C262
  stz $0E9D,x
  txa
  asl a
  asl a
  asl a
  sta $E8
  asl a
  clc
  adc $E8
  phx
  tax
  lda #$F0
  sta $0901,x
  stz $0D00,x
  plx
at $C27A
  rts

entry bank_03_C27B, M1X1, jsr
block $C27B
  sta $0E9D,x
  stz $0EA2,x
  lda $021A,x
  sta $0EAC,x
  lda $79,x
  sta $0EA7,x
  lda $0238,x
  clc
  adc #$08
  sta $0EB1,x
at $C295
  rts
interpreted fn_03_C296, $C296

; ---- Set-up sequence $C2D7 with its RTS $C33A, the buffer clearing $C33B and
; $C354, and the video load $C366 ---------------------------------------------
; Bank $04 fills and loads video memory, the object buffer is hidden and the
; state cells cleared; while $0E4F is set the second half hides the buffer
; again, derives $0E7E from $1201 and hides eight more entries.

chunk $C2D7
carried_inline $C33A
entry fn_03_C2D7, M1X1, jsr
block $C2D7
  jsl $048000
block $C2DB
  jsr $C33B
block $C2DE
  jsr $C366
block $C2E1
  stz $0E7F
  lda #$01
  sta $0774
  jmp $C317
; $C2EC-$C316: code the description does not name.

chunk $C317
block $C317
  lda $0E4F
  beq $C33A
block $C31C
  jsr $C33B
block $C31F
  lda $1201
  eor #$0F
  asl a
  asl a
  asl a
  asl a
  ora #$0F
  sta $0E7E
at $C32D
  jsr $C354
block $C330
  lda $1201
  cmp #$0F
  bne $C33A
block $C337
  stz $0E4F
entry fn_03_C33A, M1X1, jsr
block $C33A
  rts

entry fn_03_C33B, M1X1, jsr
block $C33B
  phx
  ldx #$00
  lda #$F0
block $C340
  sta $0801,x
  sta $0901,x
  stz $0C00,x
  stz $0D00,x
  inx
  inx
  inx
  inx
  bne $C340
block $C352
  plx
at $C353
  rts

entry bank_03_C354, M1X1, jsr
block $C354
  phy
  ldy #$D0
  lda #$F0
block $C359
  sta $0801,y
  iny
  iny
  iny
  iny
  cpy #$F0
  bne $C359
block $C364
  ply
at $C365
  rts

entry fn_03_C366, M1X1, jsr
block $C366
  jsl $04ED2E
block $C36A
  stz $0BA5
  stz $0F06
  stz $0ED1
  stz $0E40
  stz $0E41
  stz $0E42
  stz $0EDC
  lda $0E66
  bne $C392
block $C384
  lda $0237
  sta $03B8
  lda $0219
  sta $03AD
  bra $C395
block $C392
  stz $0E66
block $C395
  stz $0E
at $C397
  rts

; ---- Slot link check $C3B0 with its RTS $C3D3, the table match $C43C, the
; counter reset $C3F5 and the hand-off $C4C7 ------------------------------------
; A linked state clears itself once its slot is free; a free slot runs the
; match of ($075F, $0725, $0237) against the three tables and posts its
; request; the hand-off gives the slot its new kind and leaves for the
; interpreter at $C4DA or $C5CA.

chunk $C3B0
carried_inline $C3D3
entry fn_03_C3B0, M1X1, jsr
block $C3B0
  lda $10,x
  pha
  asl a
  bcs $C3C8
block $C3B6
  pla
  beq $C3BC
block $C3B9
  jmp $CCA8
block $C3BC
  lda $071F
  and #$07
  cmp #$07
  beq $C3D3
block $C3C5
  jmp $C43C
block $C3C8
  pla
  and #$0F
  tay
  lda a:$0010,y
  bne $C3D3
block $C3D1
  sta $10,x
entry fn_03_C3D3, M1X1, jsr
block $C3D3
  rts
; The match tables (stand-ins): entries 7 and 8 share the pair ($06, $17)
; and differ in the third byte; entry 3 is ($03, $13, $23).
at $C3D4
  .byte $00, $01, $02, $03, $04, $05, $05, $06, $06, $07, $08
at $C3DF
  .byte $10, $11, $12, $13, $14, $15, $16, $17, $17, $19, $1A
at $C3EA
  .byte $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $2A

entry bank_03_C3F5, M1X1, jsr
block $C3F5
  sec
  lda $78
  sbc #$04
  sta $78
  sec
  lda $0725
  sbc #$04
  sta $0725
  sec
  lda $071A
  sbc #$04
  sta $071A
  sec
  lda $071B
  sbc #$04
  sta $071B
  sec
  lda $072A
  sbc #$04
  sta $072A
  lda #$00
  sta $073B
  sta $072B
  sta $0739
  sta $073A
  phx
  tyx
  lda $04C000,x
  sta $072C
  plx
  stz $0EDB
at $C43B
  rts

carried_inline $C4C7
entry fn_03_C43C, M1X1, jsr
block $C43C
  lda $0745
  bne $C444
block $C441
  jmp $C4C7
block $C444
  lda $0726
  bne $C4C7
block $C449
  ldy #$0B
block $C44B
  dey
  bmi $C4C7
block $C44E
  lda $075F
  cmp $C3D4,y
  bne $C44B
block $C456
  lda $0725
  cmp $C3DF,y
  bne $C44B
block $C45E
  lda $0237
  cmp $C3EA,y
  bne $C4A2
block $C466
  lda $28
  cmp #$00
  bne $C4A2
block $C46C
  lda $0EDB
  bne $C48F
block $C471
  lda #$29
  sta $1603
  lda $075F
  cmp #$06
  bne $C4BC
block $C47D
  inc $06D9
  bra $C48F
block $C482
  lda $0EDB
  bne $C48F
block $C487
  lda #$2A
  sta $1603
  sta $0EDB
block $C48F
  inc $06DA
  lda $06DA
  cmp #$03
  bne $C4C4
block $C499
  lda $06D9
  cmp #$03
  bne $C4B6
block $C4A0
  bra $C4BC
block $C4A2
  lda $075F
  cmp #$06
  beq $C482
block $C4A9
  lda $0EDB
  bne $C4B6
block $C4AE
  lda #$2A
  sta $1603
  sta $0EDB
block $C4B6
  jsr $C3F5
block $C4B9
  jsr $D56B
block $C4BC
  lda #$00
  sta $06DA
  sta $06D9
block $C4C4
  stz $0745
entry fn_03_C4C7, M1X1, jsr
block $C4C7
  lda $06CD
  beq $C4DA
block $C4CC
  sta $1C,x
  lda #$01
  sta $10,x
  stz $29,x
  stz $06CD
  jmp $C5CA
interpreted fn_03_C4DA, $C4DA
interpreted fn_03_C562, $C562
interpreted fn_03_C5CA, $C5CA

; ---- Counter step $C5FC and kind dispatch $C60B -------------------------------

chunk $C5FC
entry fn_03_C5FC, M1X1, jsr
block $C5FC
  inc $0739
  inc $0739
  inc $0739
  stz $073B
  ldx $9E
at $C60A
  rts

; Kinds below $15 first raise the slot's $0238 by 8 and set its $03D9; the
; pointer for the kind goes to dp $04-$05 and the interpreter goes on at
; $C62C, which jumps through it.
entry fn_03_C60B, M1X1, jsr
block $C60B
  lda $1C,x
  cmp #$15
  bcs $C620
block $C611
  tay
  lda $0238,x
  adc #$08
  sta $0238,x
  lda #$01
  sta $03D9,x
  tya
block $C620
  asl a
  tay
  lda $C62F,y
  sta $04
  lda $C630,y
  sta $05
handover $C62C
; For the harness only: the jump through dp $04-$05 stands in as a return.
  rts
  .byte $FF, $FF
; Stand-in pointers, each entry's own, for entries 0, 1, $14 and $15.
at $C62F
  .word $1100, $1101
  .res $C657 - *, $FF
  .word $1114, $1115

; ---- Slot field setters $C69E, $C6D3 and $C726 -------------------------------------
; One run of stores to the RTS at $C72D; $C69E and $C6D3 reach its shared
; tail by jumps, $C726 is its last eight bytes.

  .res $C69E - *, $FF
; $C71F and $C726 start blocks in every body that runs through them (the
; first is $C69E's jump target, the second an entry).
carried_inline $C726
entry fn_03_C69E, M1X1, jsr
block $C69E
  jsr $C6D3
block $C6A1
  bra $C707
  .res $C6D1 - *, $FF
; Stand-in table bytes: entry 0 for [$076A] = 0, entry 1 otherwise.
at $C6D1
  .byte $3C, $C3
entry fn_03_C6D3, M1X1, jsr
block $C6D3
  ldy #$01
  lda $076A
  bne $C6DB
block $C6DA
  dey
block $C6DB
  lda $C6D1,y
  sta $5E,x
  bra $C71D
  .res $C707 - *, $FF
block $C707
  lda #$09
  bra $C71F
  .res $C71D - *, $FF
block $C71D
  lda #$03
block $C71F
  sta $0490,x
  lda #$02
  sta $47,x
entry fn_03_C726, M1X1, jsr
block $C726
  lda #$00
  sta $A1,x
  sta $043D,x
at $C72D
  rts

; The differential harness's inputs for these routines.
.include "bank03_part08_cells.inc"
