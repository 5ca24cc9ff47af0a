; Program 2, bank $03, $B000-$B7FF: the movement chain and its tail, the
; state routines, the case dispatcher and its cases, slot placement and
; update, and the timer digit check.
.include "kit.inc"
data_bank $03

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

; ---- Timer digit check ------------------------------------------------------
; Counts the timer $07E9-$07EB down once the guards allow it; $078F delays
; the next count. From $B816 on the code is also the next window's entries
; $B816 and $B838, carried here as this routine's own.

chunk $B7DE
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
; One off the ones digit, then the digit records for codes 4 and $A.
block $B816
  lda #$18
  sta $078F
  lda #$FF
  sta $014A
  ldy #$23
  lda $0E73
  bne tmr_records
block $B827
  jsr $9CF9
tmr_records:
blk
  lda #$A4
at $B82C
  jmp $9C82
; 0 0 0: power state 0, the time-out routine, one more count.
tmr_zero:
blk
  stz $0756
block $B832
  jsr $DF52
tmr9:
blk
  inc $0759
block $B838
  rts
