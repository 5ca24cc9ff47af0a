; Program 2, bank $03, $D800-$DFFF: the digit counter transfer step $D809,
; the slot window check $DC03 with its
; reset $DC5E, the slot update $DD81, the reference
; record test $DDBE, the state set-up $DE42 with the lone RTS $DE4E, and
; the state cell step $DF52 with its tail $DF6C, and the slot pair scan
; $DC70 with its reaction $DCD5.
.include "kit.inc"
data_bank $03

; ---- Digit counter transfer step $D809 ---------------------------------------------
; One off the counter $07E6-$07EB, five onto the counter $0753 picks, then
; the records for codes 4 and the low nibble of $0753.

chunk $D809
entry bank_03_D809, M1X1, jsr
block $D809
  ldy #$23
  lda #$FF
  sta $014A
at $D810
  jsr $9CF9
block $D813
  lda #$05
  sta $014A
  ldy #$0B
  lda $0753
  beq $D821
block $D81F
  ldy #$11
block $D821
  jsr $9CF9
block $D824
  lda $0753
  asl a
  asl a
  asl a
  asl a
  ora #$04
  jmp $BD64

; ---- Slot window check $DC03 and its reset $DC5E ----------------------------------
; The slot's value against a window built from $071A-$071D; outside it (at
; or above the upper bound only without the exemptions) the slot is reset.

  .res $DC03 - *, $FF
carried_inline $DC5E
entry fn_03_DC03, M1X1, jsr
block $DC03
  lda $1C,x
  cmp #$14
  beq $DC61
block $DC09
  lda $071C
  ldy $1C,x
  cpy #$05
  beq $DC16
block $DC12
  cpy #$0D
  bne $DC18
block $DC16
  adc #$38
block $DC18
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
  bmi $DC5E
block $DC3D
  lda $021A,x
  cmp $03
  lda $79,x
  sbc $02
  bmi $DC61
block $DC48
  lda $29,x
  cmp #$05
  beq $DC61
block $DC4E
  cpy #$0D
  beq $DC61
block $DC52
  cpy #$30
  beq $DC61
block $DC56
  cpy #$31
  beq $DC61
block $DC5A
  cpy #$32
  beq $DC61
entry fn_03_DC5E, M1X1, jsr
block $DC5E
  jsr $CDE2
block $DC61
  rts

; ---- Slot pair scan $DC70 and the reaction $DCD5 (with the slot update $DD81) ------
; Slots 8 down to 0 past their gates have their record tested against the
; entry slot's; a hit marks the dp $9E slot and runs the reaction on the
; scanned one. The reaction's last stretch is $DD81's code.

  .res $DC70 - *, $FF
entry bank_03_DC70, M1X1, jsr
block $DC70
  lda $33,x
  beq $DCCA
block $DC74
  asl a
  bcs $DCCA
block $DC77
  lda $09
  lsr a
  bcs $DCCA
block $DC7C
  txa
  asl a
  asl a
  clc
  adc #$2C
  tay
  ldx #$08
block $DC85
  stx $01
  tya
  pha
  lda $29,x
  and #$20
  bne $DCC3
blk
  lda $10,x
  beq $DCC3
blk
  ; Kind 6 first (a flag byte below 2 then passes the range test too),
  ; then the range $24-$2A.
  lda $1C,x
  cmp #$06
  bne :+
blk
  lda $29,x
  cmp #$02
  bcs $DCC3
: blk
  cmp #$24
  bcc :+
blk
  cmp #$2B
  bcc $DCC3
: blk
  lda $03D9,x
  bne $DCC3
blk
  txa
  asl a
  asl a
  clc
  adc #$04
  tax
at $DCB3
  jsr $EAB9
block $DCB6
  ldx $9E
  bcc $DCC3
block $DCBA
  lda #$80
  sta $33,x
  ldx $01
at $DCC0
  jsr $DCD5
block $DCC3
  pla
  tay
  ldx $01
  dex
  bpl $DC85
block $DCCA
  ldx $9E
at $DCCC
  rts
; The kinds the set-up gives by $075F (stand-in bytes).
at $DCCD
  .byte $2D, $05, $0E, $2D, $07, $08, $09, $0A

entry bank_03_DCD5, M1X1, jsr
block $DCD5
  jsr $FD39
block $DCD8
  lda #$03
  sta $1600
  ldx $01
  lda $10,x
  bpl $DCEE
block $DCE3
  and #$0F
  tax
  lda $1C,x
  cmp #$2D
  beq $DCFB
block $DCEC
  ldx $01
block $DCEE
  lda $1C,x
  cmp #$02
  bne :+
blk
  jmp $DDBD
: blk
  cmp #$2D
  bne $DD75
block $DCFB
  lda #$08
  sta $014B
  lda #$18
  sta $0F4C
  dec $0283
  beq $DD1F
blk
  lda $0283
  cmp #$01
  bne :+
blk
  lda #$00
  sta $03CA
  lda #$01
  sta $03CB
: blk
  jmp $DDBD
  .byte $FF
block $DD1F
  lda #$08
  sta $014B
  lda #$FF
  sta $0F4C
at $DD29
  jsr $C726
blk
  sta $5E,x
  sta $06CB
  lda #$FE
  sta $A1,x
  ldy $075F
  lda $DCCD,y
  sta $1C,x
  sty $02FC
  inc $02FC
  cmp #$2D
  beq $DD65
blk
  phx
  lda $DB
  cmp #$21
  beq $DD64
blk
  stx a:$0077
  inc a:$0077
  ldx #$08
; The highest slot of kind $2D loses its state and kind.
search:
blk
  lda $1C,x
  dex
  bmi $DD64
blk
  cmp #$2D
  bne search
blk
  inx
  stz $10,x
  stz $1C,x
block $DD64
  plx
block $DD65
  lda #$20
  cpy #$03
  bcs :+
blk
  ora #$03
: blk
  sta $29,x
  ldx $01
  lda #$09
  bra $DDAA
block $DD75
  cmp #$08
  beq $DDBD
blk
  cmp #$0C
  beq $DDBD
blk
  cmp #$15
  bcs $DDBD
entry bank_03_DD81, M1X1, jsr
block $DD81
  lda $1C,x
  cmp #$0D
  bne $DD8F
block $DD87
  ; No CLC: the equal compare has set the carry (the guest adds $19).
  lda $0238,x
  adc #$18
  sta $0238,x
block $DD8F
  jsr $E789
block $DD92
  lda $29,x
  and #$1F
  ora #$20
  sta $29,x
  lda #$02
  ldy $1C,x
  cpy #$05
  bne :+
blk
  lda #$06
: blk
  cpy #$06
  bne $DDAA
blk
  lda #$01
block $DDAA
  jsr $E07E
block $DDAD
  lda $1600
  cmp #$03
  beq $DDBD
block $DDB4
  lda #$03
  sta $1600
at $DDB9
  jsl $05D2B1
block $DDBD
  rts

; ---- Reference record test $DDBE -------------------------------------------------
; The record at 4 X + $34 against the reference record; a first overlap
; marks the dp $9E slot, negates its dp $6E byte and runs on into the state
; cell step.

carried_inline $DF52
carried_inline $DF6C
entry bank_03_DDBE, M1X1, jsr
block $DDBE
  lda $09
  lsr a
  bcc $DDF9
block $DDC3
  lda $0747
  ora $03D6
  bne $DDF9
block $DDCB
  txa
  asl a
  asl a
  clc
  adc #$34
  tay
at $DDD2
  jsr $EAB7
block $DDD5
  ldx $9E
  bcc $DDF4
block $DDD9
  lda $06BE,x
  bne $DDF9
block $DDDE
  lda #$01
  sta $06BE,x
  lda $6E,x
  eor #$FF
  clc
  adc #$01
  sta $6E,x
  lda $07AF
  bne $DDF9
block $DDF1
  jmp $DF4D
block $DDF4
  lda #$00
  sta $06BE,x
block $DDF9
  rts

; ---- Slot overlap handler $DE55 with $DE42, $DE4E, $DF52 and $DF6C -------------
; Gate tests on the caller's slot, the overlap test of the dp $9E slot's
; record, then the reaction by its kind; its body reaches back to $DDFA.

carried_inline $DE4E
chunk $DDFA
OVERLAP_HANDLER_ENTRIES = 1
SLOT_STATE_ENTRIES = 1
.include "overlap_handler.inc"

; The differential harness's inputs for these routines.
.include "bank03_part0b_cells.inc"
