; Program 2, bank $03, $D800-$DFFF: the slot window check $DC03 with its
; reset $DC5E, the slot update $DD81, the reference
; record test $DDBE, the state set-up $DE42 with the lone RTS $DE4E, and
; the state cell step $DF52 with its tail $DF6C.
.include "kit.inc"
data_bank $03

; ---- Slot window check $DC03 and its reset $DC5E ----------------------------------
; The slot's value against a window built from $071A-$071D; outside it (at
; or above the upper bound only without the exemptions) the slot is reset.

chunk $DC03
harness_for $DC03, $DC5E
harness_x $02
harness_dp_cell $1E, $14
harness_dp_cell $1E, $05, 2
harness_dp_cell $1E, $0D, 2
harness_dp_cell $1E, $02, 2
harness_dp_cell $1E, $30
harness_dp_cell $1E, $31
harness_dp_cell $1E, $32
harness_dp_cell $1E, $10
harness_dp_cell $2B, $05
harness_dp_cell $2B, $00, 3
harness_cell $7E071A, $01
harness_cell $7E071C, $20
harness_cell $7E071B, $02
harness_cell $7E071D, $10
harness_cell $7E021C, $00
harness_cell $7E021C, $58
harness_cell $7E021C, $80
harness_dp_cell $7B, $00
harness_dp_cell $7B, $01, 2
harness_dp_cell $7B, $02
harness_dp_cell $7B, $03
harness_for_all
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

; ---- Slot update $DD81 -----------------------------------------------------------
; Kind $0D first raises $0238+X by $19; then $E789, the flag byte's top
; bits, the value for $E07E by the kind and the $1600 request.

chunk $DD81
harness_for $DD81, $DD81
harness_x $02
harness_dp_cell $1E, $0D, 2
harness_dp_cell $1E, $05
harness_dp_cell $1E, $06
harness_dp_cell $1E, $01
harness_cell $7E1600, $03
harness_cell $7E1600, $00
harness_for_all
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

harness_for $DDBE, $DDBE
harness_x $02
harness_x $3F
harness_dp_cell $09, $01, 3
harness_dp_cell $09, $00
harness_cell $7E0747, $00, 3
harness_cell $7E0747, $01
harness_cell $7E03D6, $00, 3
harness_cell $7E03D6, $02
harness_dp_cell $9E, $03
harness_cell $7E06C1, $00, 2
harness_cell $7E06C1, $01
harness_cell $7E07AF, $00, 2
harness_cell $7E07AF, $01
harness_cell $7E07AE, $00, 2
harness_cell $7E07AE, $08
harness_cell $7E0756, $00
harness_cell $7E0756, $01
harness_cell $7E0756, $02
harness_for_all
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

harness_for $DF52, $DF6C
harness_cell $7E0756, $00
harness_cell $7E0756, $01
harness_cell $7E0756, $02
harness_for_all
harness_for $DE55, $DE55
harness_seeds 1024
harness_x $02
harness_x $09
harness_dp_cell $09, $00, 12
harness_dp_cell $09, $01
harness_cell $7E03AE, $F4
harness_cell $7E03AE, $F3
harness_cell $7E03AE, $10
harness_cell $7E03DB, $00, 12
harness_cell $7E03DB, $01
harness_cell $7E03E2, $00, 3
harness_cell $7E03E2, $01
harness_dp_cell $0F, $08, 8
harness_dp_cell $0F, $09
harness_dp_cell $2B, $00, 12
harness_dp_cell $2B, $20
harness_dp_cell $32, $00, 6
harness_dp_cell $32, $20
harness_dp_cell $9E, $03
harness_dp_cell $1F, $2E, 3
harness_dp_cell $1F, $12, 4
harness_dp_cell $1F, $0D
harness_dp_cell $1F, $0C
harness_dp_cell $1F, $33, 4
harness_dp_cell $1F, $15
harness_dp_cell $1F, $06, 2
harness_dp_cell $1F, $07, 2
harness_dp_cell $1F, $14
harness_dp_cell $1F, $08
harness_dp_cell $1F, $05
harness_dp_cell $1F, $11
harness_dp_cell $1F, $09, 2
harness_dp_cell $1F, $0A
harness_dp_cell $1F, $01, 2
harness_cell $7E07AF, $00, 12
harness_cell $7E07AF, $01
harness_cell $7E0484, $00, 12
harness_cell $7E0484, $01
harness_cell $7E0484, $FE
harness_cell $7E03DC, $00, 12
harness_cell $7E03DC, $01
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01, 3
harness_dp_cell $2C, $00
harness_dp_cell $2C, $80
harness_dp_cell $2C, $02, 2
harness_dp_cell $2C, $05, 2
harness_cell $7E07A5, $00
harness_cell $7E07A5, $02
harness_cell $7E07A5, $03
harness_dp_cell $A0, $00, 2
harness_dp_cell $A0, $01
harness_dp_cell $A0, $80, 2
harness_cell $7E0237, $F8
harness_cell $7E0237, $10
harness_cell $7E023B, $08
harness_cell $7E023B, $40
harness_cell $7E079D, $00, 6
harness_cell $7E079D, $01
harness_cell $7E07AE, $00, 6
harness_cell $7E07AE, $08
harness_cell $7E03AD, $10
harness_cell $7E03AD, $30
harness_cell $7E03AE, $20
harness_dp_cell $4A, $01, 2
harness_dp_cell $4A, $02
harness_cell $7E020C, $00
harness_cell $7E020C, $01
harness_cell $7E020C, $02
harness_cell $7E020C, $03
harness_cell $7E020C, $FF
harness_cell $7E0756, $00
harness_cell $7E0756, $01
harness_cell $7E0756, $02
harness_cell $7E076A, $00
harness_cell $7E076A, $01
harness_cell $7E0284, $09
harness_cell $7E0284, $00
harness_for_all
carried_inline $DE4E
chunk $DDFA
OVERLAP_HANDLER_ENTRIES = 1
SLOT_STATE_ENTRIES = 1
.include "overlap_handler.inc"
