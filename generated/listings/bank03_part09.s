; Program 2, bank $03, $C800-$CFFF: the slot reset $CDE2 and its second
; entry $CDE5, which leaves $07A2,X alone, and the slot flag step routines
; $CF08, $CF45, $CF7C and $CF8A, the pointer-table dispatches $CCA8 and
; $CD37, the call chain $CD09 and the slot set-up $CB99.
.include "kit.inc"
data_bank $03

; ---- Slot set-up $CB99 ------------------------------------------------------------

chunk $CB99
entry bank_03_CB99, M1X1, jsr
block $CB99
  lda #$01
  sta $5E,x
  lsr a
  sta $29,x
  sta $A1,x
  lda $0238,x
  sta $043D,x
  sec
  sbc #$18
  sta $041D,x
  lda #$0C
  bra $CBFC
  .res $CBFC - *, $FF
block $CBFC
  sta $0490,x
at $CBFF
  rts

; ---- Pointer-table dispatch $CCA8 and $CD37, the call chain $CD09 ---------------
; The kind picks a code pointer into dp $04-$05, and the interpreter goes on
; at the jump through it ($CCC1, $CD45). $CD12 runs on the interpreter.

chunk $CCA8
entry fn_03_CCA8, M1X1, jsr
block $CCA8
  ldx $9E
  lda #$00
  ldy $1C,x
  cpy #$15
  bcc $CCB5
block $CCB2
  ; No CLC: the compare has set the carry (the guest adds $EB).
  tya
  adc #$EB
block $CCB5
  asl a
  tay
  lda $CCC4,y
  sta $04
  lda $CCC5,y
  sta $05
handover $CCC1
; For the harness only: the jump through dp $04-$05 stands in as a return.
  rts
  .byte $FF, $FF
; Stand-in pointers, each entry's own.
at $CCC4
  .word $2100, $2101, $2102
  .res $CD09 - *, $FF

entry bank_03_CD09, M1X1, jsr
block $CD09
  jsr $FDCB
block $CD0C
  jsr $FD39
block $CD0F
  jmp $EEEF
interpreted fn_03_CD12, $CD12
  .res $CD37 - *, $FF

entry fn_03_CD37, M1X1, jsr
block $CD37
  lda $1C,x
  asl a
  tay
  lda $CD48,y
  sta $04
  lda $CD49,y
  sta $05
handover $CD45
; For the harness only: the jump through dp $04-$05 stands in as a return.
  rts
  .byte $FF, $FF
at $CD48
  .word $2200, $2201, $2202

; ---- Slot reset $CDE2 / $CDE5 ----------------------------------------------------
; Slot 9 also hides four attribute entries and, with dp $DB at $22, clears
; $0743.

  .res $CDE2 - *, $FF
entry fn_03_CDE2, M1X1, jsr
block $CDE2
  stz $07A2,x
entry fn_03_CDE5, M1X1, jsr
block $CDE5
  cpx #$09
  bne $CE00
block $CDE9
  lda #$F0
  sta $09E1
  sta $09E5
  sta $09E9
  sta $09ED
  lda $DB
  cmp #$22
  bne $CE00
block $CDFD
  stz $0743
block $CE00
  stz $10,x
  stz $1C,x
  stz $29,x
  stz $0110,x
  stz $012E,x
  stz $0792,x
  stz $03A2,x
  lda #$20
  sta $0257,x
  lda #$00
at $CE19
  rts

; ---- Slot flag step $CF08 with $CF45, the reset test $CF7C, and $CF8A -------------
; By bits 7, 6, 5 and 0-2 of the flag byte: the motion steps, the value
; offset for one packed step, or the reload from the table with the reset
; test.

chunk $CE5F
; The offsets for $CF45 ($CE5F) and the values of the reload ($CE63) by Y:
; stand-in bytes.
at $CE5F
  .byte $01, $02, $10, $20
at $CE63
  .byte $31, $32, $33, $34

chunk $CF08
SLOT_FLAG_ENTRIES = 1
.include "slot_flag_step.inc"
entry fn_03_CF7C, M1X1, jsr
block $CF7C
  cmp #$0E
  bne $CF89
block $CF80
  lda $1C,x
  cmp #$06
  bne $CF89
block $CF86
  jsr $CDE2
block $CF89
  rts
entry bank_03_CF8A, M1X1, jsr
block $CF8A
  jsr $C140
block $CF8D
  jmp $C0AD

; The differential harness's inputs for these routines.
.include "bank03_part09_cells.inc"
