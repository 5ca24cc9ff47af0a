; Program 2, bank $03, $B000-$B7FF: the movement chain and its tail, the
; state routines, the case dispatcher and its cases, slot placement and
; update, and the timer digit check.
.include "kit.inc"
data_bank $03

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
