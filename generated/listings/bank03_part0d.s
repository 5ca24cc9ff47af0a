; Program 2, bank $03, $E800-$EFFF: the slot routines $E83C, $E86D, $E894
; and $E8E1 with the shared small ones $E8BC-$E933, $E946; the bounds
; records ($EA2D and its slot entries $E9B6, $E9BF, $EA0D, the side mask
; $E9CC) and their overlap test $EAB7/$EAB9/$EADE; the grid byte lookup
; $EB7A-$EB83 with its front ends $EB1A, $EB2E, $EB37; the strided stores
; into the sprite records $EC3C, $EC42, $EC4B; the two-row sprite builder
; $ED03/$ED2D/$ED82; the slot drawing dispatch $EEEF/$EF0C and the frame
; selection $EF3C/$EF68/$EF94.
.include "kit.inc"
data_bank $03

; ---- The stretches $E894 runs inline: $E1D8-$E1E6 and $CEC7-$CF7B -------------

chunk $E1D8
.include "slot_turn.inc"

; $0792+X's table by Y ($CEA1, owned by the window at $C800): stand-in bytes.
chunk $CEC7
carried_inline $CF08
carried_inline $CF45
SLOT_FLAG_HEAD = 1
.include "slot_flag_step.inc"

; ---- $E83C and $E86D ----------------------------------------------------------

chunk $E83C
SLOT_FLAG_CLEAR_ENTRY = 1
.include "slot_flag_clear.inc"

chunk $E86D
SLOT_SIDE_PROBE_ENTRY = 1
.include "slot_side_probe.inc"

; ---- $E894: a slot's turn, or the long rewrite for code $05 -----------------------

entry bank_03_E894, M1X1, jsr
block $E894
  cpx #$09
  beq $E8AA
block $E898
  lda $29,x
  asl a
  bcc $E8AA
block $E89D
  cpx #$09
  beq $E8AA
block $E8A1
  lda #$01
  sta $1600
at $E8A6
  jsl $05D2B1
block $E8AA
  lda $1C,x
  cmp #$05
  bne $E8B9
block $E8B0
  lda #$00
  sta $00
  ldy #$FA
  jmp $CEC7
block $E8B9
  jmp $E1D8

; ---- Shared small routines $E8BC-$E933 -------------------------------------------

entry bank_03_E8BC, M1X1, jsr
block $E8BC
  sec
  lda $021A,x
  sbc $0219
  sta $00
  lda $79,x
  sbc $78
at $E8C9
  rts
entry fn_03_E8CA, M1X1, jsr
block $E8CA
  jsr $C726
block $E8CD
  lda $0238,x
  and #$F0
  ora #$08
  sta $0238,x
at $E8D7
  rts
entry fn_03_E8D8, M1X1, jsr
block $E8D8
  lda $0238,x
  clc
  adc #$3E
  cmp #$44
at $E8E0
  rts

; $E8E1: the range test, dp $A1+X, the probe of $E92C and $E933, the mark,
; then always on into $E86D.
entry bank_03_E8E1, M1X1, jsr
block $E8E1
  jsr $E8D8
block $E8E4
  bcc $E900
block $E8E6
  lda $A1,x
  clc
  adc #$02
  cmp #$03
  bcc $E900
block $E8EF
  jsr $E92C
block $E8F2
  beq $E900
block $E8F4
  jsr $E933
block $E8F7
  beq $E900
block $E8F9
  jsr $E8CA
block $E8FC
  lda #$FD
  sta $A1,x
block $E900
  jmp $E86D

chunk $E90C
SLOT_UPDATE_MARK_ENTRY = 1
.include "slot_update_mark.inc"

chunk $E92C
entry fn_03_E92C, M1X1, jsr
block $E92C
  lda #$00
  ldy #$15
at $E930
  jmp $EB1A

entry fn_03_E933, M1X1, jsr
block $E933
  cmp #$2A
  beq $E945
block $E937
  cmp #$E9
  beq $E945
block $E93B
  cmp #$EA
  beq $E945
block $E93F
  cmp #$62
  beq $E945
block $E943
  cmp #$63
block $E945
  rts

; ---- $E946: the probe below a slot through $EB2E ------------------------------------

entry bank_03_E946, M1X1, jsr
block $E946
  lda $0242,x
  cmp #$18
  bcc $E972
block $E94D
  jsr $EB2E
block $E950
  beq $E972
block $E952
  jsr $E933
block $E955
  beq $E972
block $E957
  lda $AB,x
  bmi $E978
block $E95B
  lda $020D,x
  bne $E978
block $E960
  lda #$FD
  sta $AB,x
  lda #$01
  sta $020D,x
  lda $0242,x
  and #$F8
  sta $0242,x
at $E971
  rts
block $E972
  lda #$00
  sta $020D,x
at $E977
  rts
block $E978
  lda #$80
  sta $33,x
  lda #$01
  sta $1600
at $E981
  rts
; The offset entries of the bounds records by kind, four bytes each: stand-in
; bytes.
at $E982
  .byte $00, $01, $10, $11, $02, $03, $20, $21, $F0, $F8, $08, $10, $04, $00, $0C, $08
  .byte $00, $00, $00, $00, $08, $08, $08, $08, $FC, $FC, $04, $04, $10, $20, $30, $40
  .byte $01, $02, $03, $04, $05, $06, $07, $08, $09, $0A, $0B, $0C, $0D, $0E, $0F, $10
  .byte $E0, $E8, $F0, $F8

; ---- Bounds record builder $EA2D and its slot entries $E9B6, $E9BF, $EA0D -------------

entry bank_03_E9B6, M1X1, jsr
block $E9B6
  txa
  clc
  adc #$0B
  tax
  ldy #$02
  bra $E9C6
entry fn_03_E9BF, M1X1, jsr
block $E9BF
  txa
  clc
  adc #$0D
  tax
  ldy #$06
block $E9C6
  jsr $EA2D
block $E9C9
  jmp $EA6F

; $E9CC: the side selector of the slot by the sign of its value against the
; reference, masked with $03D1 into $03D9+X; a non-zero mask blanks the
; record of slot X + 1 (not for slot 9), else $EA0D builds it.
entry fn_03_E9CC, M1X1, jsr
block $E9CC
  ldy #$48
  sty $00
  ldy #$44
  lda $021A,x
  sec
  sbc $071C
  sta $01
  lda $79,x
  sbc $071A
  bmi $E9E8
block $E9E2
  ora $01
  beq $E9E8
block $E9E6
  ldy $00
block $E9E8
  tya
  and $03D1
  sta $03D9,x
  bra $E9F8
  .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF
block $E9F8
  cpx #$09
at $E9FA
  beq $EA0D
block $E9FC
  lda $03D9,x
  bne $EA1A
block $EA01
  jmp $EA0D
  .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
entry fn_03_EA0D, M1X1, jsr
block $EA0D
  txa
  clc
  adc #$01
  tax
  ldy #$01
at $EA14
  jsr $EA2D
block $EA17
  jmp $EA6F
block $EA1A
  txa
  asl a
  asl a
  tay
  lda #$FF
  sta $0FA0,y
  sta $0FA1,y
  sta $0FA2,y
  sta $0FA3,y
at $EA2C
  rts

entry fn_03_EA2D, M1X1, jsr
block $EA2D
  stx $00
  lda $03B8,y
  sta $02
  lda $03AD,y
  sta $01
  txa
  asl a
  asl a
  pha
  tay
  lda $048F,x
  asl a
  asl a
  tax
  lda $01
  clc
  adc $E982,x
  sta $0F9C,y
  lda $01
  clc
  adc $E984,x
  sta $0F9E,y
  inx
  iny
  lda $02
  clc
  adc $E982,x
  sta $0F9C,y
  lda $02
  clc
  adc $E984,x
  sta $0F9E,y
  pla
  tay
  ldx $00
at $EA6E
  rts
; The tail of the three slot entries: the value of the record's index
; against the reference plus $0080, and bytes 0 and 2 of the record clamped.
block $EA6F
  lda $071C
  clc
  adc #$80
  sta $02
  lda $071A
  adc #$00
  sta $01
  lda $0219,x
  cmp $02
  lda $78,x
  sbc $01
  bcc $EA9E
block $EA89
  lda $0F9E,y
  bmi $EA9B
block $EA8E
  lda #$FF
  ldx $0F9C,y
  bmi $EA98
block $EA95
  sta $0F9C,y
block $EA98
  sta $0F9E,y
block $EA9B
  ldx $9E
at $EA9D
  rts
block $EA9E
  lda $0F9C,y
  bpl $EAB4
block $EAA3
  cmp #$A0
  bcc $EAB4
block $EAA7
  lda #$00
  ldx $0F9E,y
  bpl $EAB1
block $EAAE
  sta $0F9E,y
block $EAB1
  sta $0F9C,y
block $EAB4
  ldx $9E
at $EAB6
  rts

; ---- Bounds overlap test $EAB7 / $EAB9 / $EADE -------------------------------------

entry fn_03_EAB7, M1X1, jsr
block $EAB7
  ldx #$00
entry fn_03_EAB9, M1X1, jsr
block $EAB9
  sty $06
  lda #$01
  sta $07
block $EABF
  lda $0F9C,y
  cmp $0F9C,x
  bcs $EAF1
block $EAC7
  cmp $0F9E,x
at $EACA
  bcc $EADE
block $EACC
  beq $EB10
block $EACE
  lda $0F9E,y
  cmp $0F9C,y
  bcc $EB10
block $EAD6
  cmp $0F9C,x
  bcs $EB10
block $EADB
  ldy $06
at $EADD
  rts
entry fn_03_EADE, M1X1, jsr
block $EADE
  lda $0F9E,x
  cmp $0F9C,x
  bcc $EB10
block $EAE6
  lda $0F9E,y
  cmp $0F9C,x
  bcs $EB10
block $EAEE
  ldy $06
at $EAF0
  rts
block $EAF1
  beq $EB10
block $EAF3
  cmp $0F9E,x
  bcc $EB10
block $EAF8
  beq $EB10
block $EAFA
  cmp $0F9E,y
  bcc $EB0C
block $EAFF
  beq $EB0C
block $EB01
  lda $0F9E,y
  cmp $0F9C,x
  bcs $EB10
block $EB09
  bra $EB0C
  .byte $FF
block $EB0C
  clc
  ldy $06
at $EB0F
  rts
block $EB10
  inx
  iny
  dec $07
  bpl $EABF
block $EB16
  sec
  ldy $06
at $EB19
  rts

; ---- Grid byte lookup $EB7A-$EB83 and its front ends $EB1A, $EB2E, $EB37 ------------

entry fn_03_EB1A, M1X1, jsr
block $EB1A
  pha
  txa
  clc
  adc #$01
  tax
  pla
at $EB21
  jmp $EB37
  .byte $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF, $FF
entry bank_03_EB2E, M1X1, jsr
block $EB2E
  ldy #$1A
  txa
  clc
  adc #$0B
  tax
  lda #$00
entry fn_03_EB37, M1X1, jsr
block $EB37
  jsr $EB83
block $EB3A
  ldx $9E
  cmp #$00
at $EB3E
  rts
; The start rows of $E309 by class ($EB3F-$EB41), the column offsets
; ($EB42+Y) and the row offsets ($EB5E+Y): stand-in bytes.
at $EB3F
  .byte $00, $04, $08
at $EB42
  .byte $00, $08, $10, $18, $20, $28, $F8, $F0, $04, $0C, $14, $1C, $24, $2C, $34, $3C
  .byte $02, $06, $0A, $0E, $12, $16, $1A, $1E, $22, $26, $2A, $2E
at $EB5E
  .byte $00, $10, $20, $30, $40, $50, $60, $70, $80, $90, $A0, $B0, $C0, $D0, $E0, $F0
  .byte $08, $18, $28, $38, $48, $58, $68, $78, $88, $98, $A8, $B8
entry fn_03_EB7A, M1X1, jsr
block $EB7A
  iny
entry fn_03_EB7B, M1X1, jsr
block $EB7B
  lda #$00
  bra $EB81
entry fn_03_EB7F, M1X1, jsr
block $EB7F
  lda #$01
block $EB81
  ldx #$00
entry fn_03_EB83, M1X1, jsr, ysel1
block $EB83
  pha
  sty $04
  lda $EB42,y
  clc
  adc $0219,x
  sta $05
  lda $78,x
  adc #$00
  lsr a
  lda #$00
  lda $05
  ror a
  lsr a
  lsr a
  lsr a
at $EB9C
  jsr $ACF6
block $EB9F
  ldy $04
  lda $0237,x
  clc
  adc $EB5E,y
  and #$F0
  sec
  sbc #$20
  sta $02
  tay
  lda ($06),y
  sta $03
  ldy $04
  pla
  beq $EBBF
block $EBB9
  lda $0219,x
  bra $EBC2
  .byte $FF
block $EBBF
  lda $0237,x
block $EBC2
  and #$0F
  sta $04
  lda $E4
  bne $EBD6
block $EBCA
  lda $03
  cmp #$62
  beq $EBD4
block $EBD0
  cmp #$63
  bne $EBD6
block $EBD4
  stz $03
block $EBD6
  lda $03
at $EBD8
  rts

; ---- Strided stores into the sprite records $EC3C, $EC42, $EC4B ----------------------

  .res $EC3C - *, $FF
entry bank_03_EC3C, M1X1, jsr
block $EC3C
  sta $080D,y
  sta $0809,y
entry fn_03_EC42, M1X1, jsr
block $EC42, 16
  sta $0805,y
  sta $0801,y
at $EC48
  rts
  .byte $FF, $FF
entry bank_03_EC4B, M1X1, jsr
block $EC4B, 36
  sta $0915,y
  sta $0911,y
  sta $090D,y
  sta $0909,y
.include "mark_tail_ec57.inc"

; ---- Two-row sprite builder $ED03 / $ED2D / $ED82 ------------------------------------
; Four records at $0900 + $0B4F + 8 from the selector $020C: two rows of a
; tile pair each through $F2FF, then for most selectors the attributes
; rewritten and the right-hand column mirrored, and on into $F2AF.

  .res $ECEF - *, $FF
; The tile pairs by selector ($ECEF+X, $ECF0+X, X = 4 x selector) and the
; attribute seeds ($ECFF+selector): stand-in bytes.
at $ECEF
  .byte $10, $11, $12, $13, $20, $21, $22, $23, $30, $31, $32, $33, $40, $41, $42, $43
at $ECFF
  .byte $01, $02, $04, $08
carried_inline $ED2D
carried_inline $ED82
entry fn_03_ED03, M1X1, jsr
block $ED03
  lda $0B4F
  clc
  adc #$08
  tay
  lda $03B9
  clc
  adc #$08
  sta $02
  lda $03AE
  sta $05
  ldx $020C
  lda $ECFF,x
  eor $0260
  sta $04
  txa
  pha
  asl a
  asl a
  tax
  lda #$01
  sta $07
  sta $03
; Entered under the selector $ED03 pushed, which its tail pulls.
entry fn_03_ED2D, M1X1, jsr, pushed
block $ED2D
  lda $ECEF,x
  sta $00
  lda $ECF0,x
at $ED35
  jsr $F2FF
block $ED38
  dec $07
  bpl $ED2D
block $ED3C
  lda $0B4F
  clc
  adc #$08
  tay
  pla
  beq $ED82
block $ED46
  cmp #$03
  beq $ED82
block $ED4A
  sta $00
  lda $09
  and #$06
  cmp #$06
  bne $ED56
block $ED54
  lda #$0E
block $ED56
  ora $0260
  eor #$28
  sta $0903,y
  sta $0907,y
  sta $090B,y
  sta $090F,y
  ldx $00
  dex
  beq $ED72
block $ED6C
  sta $090B,y
  sta $090F,y
block $ED72
  lda $0907,y
  ora #$40
  sta $0907,y
  lda $090F,y
  ora #$40
  sta $090F,y
entry fn_03_ED82, M1X1, jsr
block $ED82
  lda $0B4F
  clc
  adc #$08
  tay
at $ED89
  jmp $F2AF

; The frame numbers by table index ($EE8E+Y), the attribute bits ($EEA9+Y)
; and the table index of state $32 by $070E ($EEC6+X) of the frame
; selection: stand-in bytes.
  .res $EE8E - *, $FF
at $EE8E
  .byte $00, $03, $06, $09, $0C, $0F, $12, $15, $18, $1B, $1E, $21, $24, $27, $2A, $2D
  .byte $30, $33, $36, $39, $3C, $3F, $42, $45
  .byte $FF, $FF, $FF
at $EEA9
  .byte $00, $01, $02, $04, $08, $10, $20, $40, $80, $03, $05, $06, $09, $0A, $0C, $11
  .byte $12, $14, $18, $21, $22, $24, $28, $30
  .byte $FF, $FF, $FF, $FF, $FF
at $EEC6
  .byte $06, $0C, $14, $15

; ---- Slot drawing dispatch $EEEF / $EF0C and $EF1E ------------------------------------

  .res $EEEF - *, $FF
entry fn_03_EEEF, M1X1, jsr
block $EEEF
  lda $1C,x
  cmp #$0C
  bne $EEFA
block $EEF5
  jsl $05EA38
block $EEF9
  rts
block $EEFA
  cmp #$08
at $EEFC
  bne $EF0C
block $EEFE
  lda $BC,x
  cmp #$02
  bne $EF07
block $EF04
  jsr $CDE2
block $EF07
  jsl $05CB42
block $EF0B
  rts
entry fn_03_EF0C, M1X1, jsr
block $EF0C
  cmp #$33
  bne $EF1E
block $EF10
  lda $BC,x
  cmp #$02
  bne $EF19
block $EF16
  jsr $CDE2
block $EF19
  jsl $05CB42
block $EF1D
  rts
interpreted fn_03_EF1E, $EF1E

; ---- Slot frame selection $EF3C -----------------------------------------------------
; The drawing parameters from the slot's tables; state $0D draws only when
; dp $5E+X is negative or $0792+X is zero.

  .res $EF3C - *, $FF
entry fn_03_EF3C, M1X1, jsr
block $EF3C
  lda $0238,x
  sta $02
  lda $03AE
  sta $05
  ldy $0B46,x
  sty $EB
  lda #$00
  sta $F0
  lda $47,x
  sta $03
  lda $0257,x
  sta $04
  lda $1C,x
  cmp #$0D
  bne $EF68
block $EF5E
  ldy $5E,x
  bmi $EF68
block $EF62
  ldy $0792,x
  beq $EF68
block $EF67
  rts

; $EF68 / $EF94: the sub-index and states $35 / $33, the table index (state
; $32 by $070E, the mode $036A), the attributes by it, then the frame
; number and the drawing code of the $F000 window ($F003 on).
carried_inline $EF94
entry fn_03_EF68, M1X1, jsr
block $EF68
  lda $29,x
  sta $ED
  and #$1F
  tay
  lda $1C,x
  cmp #$35
  bne $EF7D
block $EF75
  ldy #$00
  lda #$01
  sta $03
  lda #$15
block $EF7D
  cmp #$33
  bne $EF94
block $EF81
  dec $02
  lda #$20
  ldy $0792,x
  beq $EF8C
block $EF8A
  lda #$10
block $EF8C
  sta $04
  ldy #$00
  sty $ED
  lda #$08
entry fn_03_EF94, M1X1, jsr
block $EF94
  cmp #$32
  bne $EFA0
block $EF98
  ldy #$03
  ldx $070E
  lda $EEC6,x
block $EFA0
  sta $EF
  sty $EC
  ldx $9E
  cmp #$0C
  bne $EFB0
block $EFAA
  ldy $A1,x
  bmi $EFB0
block $EFAE
  inc $F0
block $EFB0
  lda $036A
  beq $EFBE
block $EFB5
  ldy #$16
  cmp #$01
  beq $EFBC
block $EFBB
  iny
block $EFBC
  sty $EF
block $EFBE
  ldy $EF
  cpy #$06
  bne $EFE1
block $EFC4
  lda $29,x
  cmp #$02
  bcc $EFCE
block $EFCA
  ldx #$04
  stx $EC
block $EFCE
  and #$20
  ora $0747
  bne $EFE1
block $EFD5
  lda $09
  and #$08
  bne $EFE1
block $EFDB
  lda $03
  eor #$03
  sta $03
block $EFE1
  cpy #$14
  bne $EFE9
block $EFE5
  lda #$3C
  bra $EFEE
block $EFE9
  lda $EEA9,y
  eor $04
block $EFEE
  sta $04
  cpy #$15
  bne $F003
block $EFF4
  lda $075F
  cmp #$07
  bne $F003
block $EFFB
  lda $04
  and #$F0
  ora #$04
  sta $04
CHAIN_F003_LO = $EF3C
CHAIN_F003_HI = $EF94
.include "chain_f003.inc"

; The differential harness's inputs for these routines.
.include "bank03_part0d_cells.inc"
