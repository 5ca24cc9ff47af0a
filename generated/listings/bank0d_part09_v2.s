; Program 4, bank $0D, $C800-$CFFF: the slot's starting values $CAFE, the
; type dispatchers $CBB0 and $CC3F (the interpreter makes their jumps), the
; slot reset $CCEA/$CCED, the step by flag byte $CE10 with its inner entry
; $CE4D, and $CE92. $CDCF-$CE0F is code of the slot reaction $0D:E800
; (slot_restart.inc, in that window's listing); the interpreter-only row
; $CC1A has no code here.
.include "kit.inc"
data_bank $0D
block_sites

interpreted fn_0D_CC1A, $CC1A

; ---- Starting values and type dispatchers --------------------------------------

chunk $CAFE
entry fn_0D_CAFE, M1X1, jsr
block $CAFE
  lda #$02
  sta $47,x
  lda #$F4
  sta $5E,x
  lda #$03
  sta $0490,x
at $CB0B
  rts

chunk $CBB0
; The current slot's type: below $15 entry 0, else type - $14; the
; interpreter goes on with the jump through dp $04-$05.
entry fn_0D_CBB0, M1X1, jsr
block $CBB0
  ldx $9E
  lda #$00
  ldy $1C,x
  cpy #$15
  bcc $CBBD
block $CBBA
  tya
  adc #$EB
; Printed as 23 with the jump at $CBC9, which the interpreter runs and
; charges (see NOTES.md).
block $CBBD
  asl a
  tay
  lda $CBCC,y
  sta $04
  lda $CBCD,y
  sta $05
handover $CBC9
; For the harness only: the jump through dp $04-$05 stands in as a return.
  rts
  .byte $FF, $FF
; The target table (stand-in words: low byte k, high byte k EOR $3C), up
; to $CC1A.
at $CBCC
  .repeat 39, k
    .byte k, k ^ $3C
  .endrepeat

chunk $CC3F
; Slot X's type indexes the table at $CC50; the interpreter goes on with
; the jump through dp $04-$05. Printed as 27 with that jump (see NOTES.md).
entry fn_0D_CC3F, M1X1, jsr
block $CC3F
  lda $1C,x
  asl a
  tay
  lda $CC50,y
  sta $04
  lda $CC51,y
  sta $05
handover $CC4D
; For the harness only, as at $CBC9.
  rts
  .byte $FF, $FF
; Stand-in words: low byte k EOR $A5, high byte k, up to $CCEA.
at $CC50
  .repeat 77, k
    .byte k ^ $A5, k
  .endrepeat

; ---- Slot reset -------------------------------------------------------------------

; $CCEA clears $07A2,X first; $CCED is the rest, one block with it.
entry bank_0D_CCEA, M1X1, jsr
block $CCEA
  stz $07A2,x
entry bank_0D_CCED, M1X1, jsr
quiet_block $CCED
  cpx #$09
  bne $CD08
block $CCF1
  lda #$F0
  sta $09E1
  sta $09E5
  sta $09E9
  sta $09ED
  lda $DB
  cmp #$22
  bne $CD08
block $CD05
  stz $0743
block $CD08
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
at $CD21
  rts

; The speed offsets of $CE4D (by column, the second pair for a negative
; speed) and the new speeds of $CE10 (by dp $09 bit 0, the second pair
; with $076A set): stand-in bytes, each distinct.
chunk $CD67
  .byte $02, $FE, $03, $FD
at $CD6B
  .byte $11, $EF, $12, $EE

; ---- Step by flag byte ----------------------------------------------------------

chunk $CE10
carried_inline $CE4D
SLOT_FLAG_ENTRIES = 1
.include "slot_flag_paths.inc"
; $BF33, then $BEA0 as a tail call.
entry fn_0D_CE92, M1X1, jsr
block $CE92
  jsr $BF33
block $CE95
  jmp $BEA0

; The differential harness's inputs for these routines.
.include "bank0d_part09_v2_cells.inc"
