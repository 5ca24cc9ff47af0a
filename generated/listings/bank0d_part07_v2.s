; Program 4, bank $0D, $B800-$BFFF: the slot arming loop $B875/$B87B/$B8E5
; and the distance step $B8EB, the slot step loop $BA8C/$BAF5 with the
; bit-7 step $B990, the slot claim $BA46/$BA7A and the tally step $BAFF
; with its entries $BB27, $BB2D and $BB30, the pointed-byte replacement
; $BC49 and the aligned placement $BCE2, the code dispatch $BD01/$BD83 and
; the companion-slot routines $BD8F-$BE0F, the pending-byte writer $BE77
; and the 4.4 position step $BEA0-$BEAD, the speed step $BF7E with its
; parameter entries and the timed records $BFED (whose code runs on to
; $C06D). $B8D2 is interpreter-only.
.include "kit.inc"
data_bank $0D

interpreted fn_0D_B8D2, $B8D2

; ---- Slot arming loop and distance step --------------------------------------

; The mask bytes by $06CC (stand-in bytes: two masks that give different
; indexes from one slot byte).
chunk $B873
at $B873
  .byte $07, $03

chunk $B875
; The loop over slots 2-0: its first pass is this body's own copy of
; $B87B's code; each pass that arms a slot tail-calls $B8E5, which
; tail-calls $B87B for the next slot (one frame each per slot).
entry fn_0D_B875, M1X1, jsr
block $B875
  lda $5C
  beq $B8E8
block $B879
  ldx #$02
; One slot: every pass that does not arm it goes to the interpreter at
; $B8D2, with the site of the block that holds the branch. Entered at its
; row the variant entry's deadline test is the one at $B87B; run on from
; $B879 the block is one with it (no test), as described.
entry fn_0D_B87B, M1X1, jsr
quiet_block $B87B
  stx $9E
  lda $10,x
at $B87F
  bne $B8D2
block_site $B87F
block $B881
  lda $07B8,x
  ldy $06CC
  and $B873,y
  cmp #$06
at $B88C
  bcs $B8D2
block_site $B88C
block $B88E
  tay
  lda $026B,y
at $B892
  beq $B8D2
block_site $B892
block $B894
  lda $027D,y
  beq $B8A0
block $B899
  ; the carry is clear from the compare at $B88A: this lowers the delay
  sbc #$00
  sta $027D,y
at $B89E
  bra $B8D2
block_site $B89E
block $B8A0
  lda $0747
at $B8A3
  bne $B8D2
block_site $B8A3
block $B8A5
  lda #$0E
  sta $027D,y
  lda $026B,y
  sta $79,x
  lda $0271,y
  sta $021A,x
  lda $0277,y
  sec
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
at $B8D0
  bra $B8E5

chunk $B8E5
; The loop's step: the next slot by a tail call, or the return.
entry fn_0D_B8E5, M1X1, jsr
block $B8E5
  dex
  bpl $B87B
block $B8E8
  rts
; The table by side (stand-in bytes).
at $B8E9
  .byte $E1, $1E

; One slot's distance step: the first arming by the side of the reference
; object and the timed record, the resets, the optional steps and the
; per-slot calls.
entry bank_0D_B8EB, M1X1, jsr
block $B8EB
  lda $0747
  bne $B943
block $B8F0
  lda $29,x
  bne $B926
block $B8F4
  lda $03D1
  and #$0C
  cmp #$0C
  beq $B952
block $B8FD
  ldy #$01
at $B8FF
  jsr $E828
block $B902
  bmi $B905
block $B904
  iny
block $B905
  sty $47,x
  dey
  lda $B8E9,y
  sta $5E,x
  lda $00
  ; the carry is $E828's
  adc #$28
  cmp #$50
  bcc $B952
block $B915
  lda #$01
  sta $29,x
  lda #$0A
  sta $0792,x
  lda #$4A
  sta $1603
at $B923
  jsr $C06E
block $B926
  lda $03D1
  and #$F0
  cmp #$F0
  beq $B952
block $B92F
  lda $29,x
  and #$20
  beq $B938
block $B935
  jsr $BF06
block $B938
  lda $0E67
  bne $B943
block $B93D
  jsr $BEA0
block $B940
  jsr $BFED
block $B943
  jsr $FDE1
block $B946
  jsr $FD4F
block $B949
  jsr $E948
block $B94C
  jsr $DD7D
block $B94F
  jmp $EE40
block $B952
  jsr $CCEA
block $B955
  rts

; ---- Slot step loop, slot claim and tally step --------------------------------

; The table of the bit-7 step by the second slot's side (stand-in bytes).
chunk $B95F
at $B95F
  .byte $61, $62, $63

chunk $B990
; One slot with bit 7 of its state: motion below a count of 2, else placed
; by its second slot, the count lowered; then the four closing calls.
entry bank_0D_B990, M1X1, jsr
block $B990
  lda $0747
  beq $B998
block $B995
  jmp $BA1E
block $B998
  lda $39,x
  and #$7F
  ldy $06AE,x
  cmp #$02
  beq $B9C3
block $B9A3
  bcs $B9D9
block $B9A5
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
at $B9B8
  jsr $BF7E
block $B9BB
  jsr $BEAD
block $B9BE
  ldy $9E
  jmp $BA1B
block $B9C3
  lda #$FE
  sta $B1,x
  lda a:$0029,y
  and #$F7
  sta a:$0029,y
  ldx $47,y
  dex
  lda $B95F,x
  ldx $9E
  sta $6E,x
block $B9D9
  dec $39,x
  lda $39,x
  cmp #$81
  bne $B9E6
block $B9E1
  lda #$37
  sta $1600
block $B9E6
  lda a:$001C,y
  cmp #$2D
  bne $B9F1
block $B9ED
  lda #$08
  bra $B9FE
block $B9F1
  lda a:$0047,y
  cmp #$02
  bne $B9FC
block $B9F8
  lda #$06
  bra $B9FE
block $B9FC
  lda #$02
block $B9FE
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
at $BA19
  ; always taken: A is 1
  bne $BA1E
block $BA1B
  jsr $DCD9
block $BA1E
  jsr $FDCD
block $BA21
  jsr $FD46
block $BA24
  jsr $E93B
block $BA27
  jsl $0FEB53
block $BA2B
  rts

; The claim of one of the slots 8, 7 and 6, started from the caller's
; cells; then the tally step.
chunk $BA46
entry bank_0D_BA46, M1X1, jsr
block $BA46
  jsr $BA7A
block $BA49
  lda $03EC,x
  sta a:$0089,y
  lda $06
  asl a
  asl a
  asl a
  asl a
  ora #$05
  sta $022A,y
  ; the carry is bit 4 of dp $06
  lda $02
  adc #$20
  sta $0248,y
  lda #$FB
  sta a:$00B1,y
  lda #$01
  sta a:$00CC,y
  sta a:$0039,y
  sta $1603
  sty $9E
at $BA73
  jsr $BAFF
block $BA76
  inc $0748
  rts
entry bank_0D_BA7A, M1X1, jsr
block $BA7A
  ldy #$08
block $BA7C
  lda a:$0039,y
  beq $BA88
block $BA81
  dey
  cpy #$05
  bne $BA7C
block $BA86
  ldy #$08
block $BA88
  sty $06B7
  rts

; The loop over slots 8-0 by state; $BAF5 continues it from the slot below
; X (this body's branches to it stay in the body).
carried_inline $BAF5
entry fn_0D_BA8C, M1X1, jsr
block $BA8C
  ldx #$08
block $BA8E
  stx $9E
  lda $39,x
  beq $BAF5
block $BA94
  asl a
  bcc $BA9D
block $BA97
  jsr $B990
block $BA9A
  jmp $BAF5
block $BA9D
  ldy $39,x
  dey
  beq $BAC1
block $BAA2
  inc $39,x
  clc
  lda $022A,x
  adc $0775
  sta $022A,x
  lda $89,x
  adc #$00
  sta $89,x
  lda $39,x
  cmp #$30
  bne $BAE0
block $BABA
  lda #$00
  sta $39,x
at $BABE
  jmp $BAF5
block $BAC1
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
at $BAD3
  jsr $BF7E
block $BAD6
  ldx $9E
  lda $B1,x
  cmp #$05
  bne $BAE0
block $BADE
  inc $39,x
block $BAE0
  lda $B1,x
  bne $BAE8
block $BAE4
  jsl $0FEACA
block $BAE8
  jsr $FD46
block $BAEB
  jsr $FDCD
block $BAEE
  jsr $E93B
block $BAF1
  jsl $0FEAEC
entry fn_0D_BAF5, M1X1, jsr
block $BAF5
  dex
  bpl $BA8E
block $BAF8
  rts
; The tally's counter selectors and record selectors (stand-in bytes):
; +1 to the counter ending at $07CD, +20 to the one ending at $07D3, the
; records of rows 5 and then 0.
at $BAF9
  .byte $05, $FF, $0B, $FF, $F4, $FF

; The tally step: +1, the hundred count, +20, the records, the last
; record's first digit.
entry bank_0D_BAFF, M1X1, jsr
block $BAFF
  lda #$01
  sta $014A
  ldy $BAF9
at $BB07
  jsr $98AA
block $BB0A
  inc $075E
  lda $075E
  cmp #$64
  bne $BB22
block $BB14
  lda #$00
  sta $075E
at $BB19
  jsl $048596
block $BB1D
  lda #$05
  sta $1603
; Printed 16 as one block to $BB2C: the entry $BB27 inside it splits the
; count (6 + 10) and is no resume point on this path.
block $BB22
  lda #$02
  sta $0149
; The tally's last part: +20 and the records ($BB27), the records the ROM
; byte names ($BB2D), those A names ($BB30); then the last record's first
; digit. Each entry holds its own copy to the RTS.
entry bank_0D_BB27, M1X1, jsr
quiet_block $BB27, 10
  ldy $BAFB
at $BB2A
  jsr $98AA
entry fn_0D_BB2D, M1X1, jsr
; Printed 10 to the JSR at $BB30: the entry $BB30 inside it splits the
; count (4 + 6).
block $BB2D
  lda $BAFD
entry fn_0D_BB30, M1X1, jsr
quiet_block $BB30, 6
  jsr $983D
block $BB33, 10
  ldy $1700
  lda $16F6,y
  bne $BB49
block $BB3B, 10
  lda #$28
  ldx $16F2,y
  cpx #$02
  bne $BB46
block $BB44, 2
  lda #$24
block $BB46, 5
  sta $16F6,y
block $BB49, 9
  ldx $9E
at $BB4B
  rts

; ---- Pointed-byte replacement and aligned placement ---------------------------

; The second-axis offsets by $0714/$0754 (stand-in bytes).
chunk $BC47
at $BC47
  .byte $05, $0B

; The byte at the pointer $0500 plus the offset: listed or not, the marker
; $EA one row back, the two slots.
chunk $BC49
entry bank_0D_BC49, M1X1, jsr
block $BC49, 15
  pha
  lda #$11
  ldx $03F0
  ldy $0754
  bne $BC56
block $BC54, 2
  lda #$12
block $BC56, 10
  sta $35,x
at $BC58
  jsr $9061
block $BC5B, 33
  ldx $03F0
  lda $02
  sta $03E6,x
  tay
  lda $06
  sta $03E8,x
  lda ($06),y
at $BC6B
  jsr $BD83
block $BC6E, 9
  sta $00
  ldy $0754
  bne $BC76
block $BC75, 2
  tya
block $BC76, 2
  bcc $BC9D
block $BC78, 15
  ldy #$11
  sty $35,x
  lda #$FD
  ldy $00
at $BC80
  cpy #$54
  beq $BC88
block $BC84, 4
  cpy #$5A
  bne $BC9D
block $BC88, 6
  lda $06BC
  bne $BC95
block $BC8D, 12
  lda #$0B
  sta $07AD
  inc $06BC
block $BC95, 6
  lda $07AD
  bne $BC9C
block $BC9A, 2
  ldy #$FD
block $BC9C, 2
  tya
block $BC9D, 11
  sta $03EA,x
at $BCA0
  jsr $BCE2
block $BCA3, 32
  ldy $02
  lda #$2C
  sta ($06),y
  lda #$10
  sta $078C
  pla
  sta $05
  ldy #$00
  lda $0714
  bne $BCBD
block $BCB8, 6
  lda $0754
  beq $BCBE
block $BCBD, 2
  iny
block $BCBE, 25
  lda $0237
  clc
  adc $BC47,y
  and #$F0
  sta $0244,x
  ldy $35,x
  cpy #$11
  beq $BCD6
block $BCD0, 6
  jsr $BD8F
block $BCD3, 3
  jmp $BCD9
block $BCD6, 6
  jsr $BD01
block $BCD9, 16
  lda $03F0
  eor #$01
  sta $03F0
at $BCE1
  rts

; Slot X at the reference's first position plus 8, its low four bits
; cleared.
entry bank_0D_BCE2, M1X1, jsr
block $BCE2, 50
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
at $BD00
  rts

; ---- Code dispatch and companion-slot routines --------------------------------

; A listed code goes to its handler through the pointer table on the
; interpreter, from the indirect jump at $BD30 (which the interpreter
; runs and charges); the block before it counts 18 of the printed 23.
entry bank_0D_BD01, M1X1, jsr
block $BD01
  jsr $BDB4
block $BD04
  lda #$01
  sta $1600
  lda #$00
  sta $6A,x
  sta $0449,x
  sta $A0
  lda #$FE
  sta $AD,x
  lda $05
at $BD18
  jsr $BD83
block $BD1B
  bcc $BD6D
block $BD1D
  tya
  cmp #$0D
  bcc $BD24
block $BD22
  ; the carry is set: index - 6
  sbc #$06
block $BD24
  asl a
  tay
  lda $BD33,y
  sta $04
  lda $BD34,y
  sta $05
handover $BD30
  jmp ($0004)
; The handlers (stand-in words: the RTS at $BD6D, so that a run the
; interpreter takes ends at once).
at $BD33
  .repeat 15
    .word $BD6D
  .endrepeat
  .res $BD6D - *, $FF
block $BD6D
  rts
; The codes (stand-in bytes: 21 distinct codes, $54 at index 13 and $5A
; at 20).
at $BD6E
  .byte $11, $20, $21, $22, $23, $24, $25, $26, $27, $28, $29, $30, $31
  .byte $54, $60, $61, $62, $63, $64, $65, $5A

; The byte in A among the codes, from index 20 down.
entry bank_0D_BD83, M1X1, jsr
block $BD83
  ldy #$14
block $BD85
  cmp $BD6E,y
  beq $BD8E
block $BD8A
  dey
  bpl $BD85
block $BD8D
  clc
block $BD8E
  rts

; Step back, flag the slot, its companions, the tally entry.
entry bank_0D_BD8F, M1X1, jsr
block $BD8F
  jsr $BDB4
block $BD92
  lda #$01
  sta $03EE,x
  lda $1603
  bne $BDA1
block $BD9C
  lda #$07
  sta $1603
block $BDA1
  jsr $BDDB
block $BDA4
  lda #$FE
  sta $A0
  lda #$05
  sta $014A
at $BDAD
  jsr $BB27
block $BDB0
  ldx $03F0
  rts

; The offset one row back; the marker $EA there is cleared and a slot
; claimed.
entry bank_0D_BDB4, M1X1, jsr
block $BDB4
  ldx $03F0
  ldy $02
  beq $BDDA
block $BDBB
  tya
  sec
  sbc #$10
  sta $02
  tay
  lda ($06),y
  cmp #$EA
  bne $BDDA
block $BDC8
  lda #$00
  sta ($06),y
  lda #$01
  sta $1603
at $BDD1
  jsr $9046
block $BDD4
  ldx $03F0
at $BDD7
  jsr $BA46
block $BDDA
  rts

; The two companions of slot X (one block).
entry bank_0D_BDDB, M1X1, jsr
block $BDDB, 85
  lda $0226,x
  sta $03F3,x
  lda #$F0
  sta $6A,x
  sta $6C,x
  lda #$FA
  sta $AD,x
  lda #$FC
  sta $AF,x
  lda #$00
  sta $0449,x
  sta $044B,x
  lda $85,x
  sta $87,x
  lda $0226,x
  sta $0228,x
  lda $0244,x
  clc
  adc #$08
  sta $0246,x
  lda #$FA
  sta $AD,x
at $BE0E
  rts

; The companions by the state $35,X: one or two stepped, the per-slot
; calls, the clamp and the end of the state. Its branches to the RTS at
; $BE76 end in its own return.
carried_inline $BE76
entry fn_0D_BE0F, M1X1, jsr
block $BE0F
  lda $35,x
  beq $BE76
block $BE13
  and #$0F
  pha
  tay
  txa
  clc
  adc #$0D
  tax
  dey
  beq $BE55
block $BE1F
  jsr $BF46
block $BE22
  jsr $BEAD
block $BE25
  txa
  clc
  adc #$02
  tax
at $BE2A
  jsr $BF46
block $BE2D
  jsr $BEAD
block $BE30
  ldx $9E
at $BE32
  jsr $FD56
block $BE35
  jsr $FDE7
block $BE38
  jsr $F39C
block $BE3B
  pla
  ldy $C8,x
  beq $BE76
block $BE40
  pha
  lda #$F0
  cmp $0246,x
  bcs $BE4B
block $BE48
  sta $0246,x
block $BE4B
  lda $0244,x
  cmp #$F0
  ; the pull keeps the compare's carry
  pla
  bcc $BE76
block $BE53
  ; always taken: the carry is set
  bcs $BE74
block $BE55
  jsr $BF46
block $BE58
  ldx $9E
at $BE5A
  jsr $FD56
block $BE5D
  jsr $FDE7
block $BE60
  jsr $F348
block $BE63
  pla
  sta $35,x
  lda $0244,x
  and #$0F
  cmp #$05
  bpl $BE76
block $BE6F
  lda #$01
  sta $03EE,x
block $BE74
  stz $35,x
; The last byte of $BE0F, a routine of its own.
entry fn_0D_BE76, M1X1, jsr
block $BE76
  rts

; ---- Pending-byte writer and 4.4 position step --------------------------------

; Slots 1 and 0 with a byte pending or not; the loop's continuation from X.
carried_inline $BE9C
entry fn_0D_BE77, M1X1, jsr
block $BE77
  ldx #$01
block $BE79
  stx $9E
  lda $03EE,x
  beq $BE9C
block $BE80
  lda $03E8,x
  sta $06
  lda #$05
  sta $07
  lda $03E6,x
  sta $02
  tay
  lda $03EA,x
  sta ($06),y
at $BE94
  jsr $9057
block $BE97
  lda #$00
  sta $03EE,x
entry fn_0D_BE9C, M1X1, jsr
block $BE9C
  dex
  bpl $BE79
block $BE9F
  rts

; The step of slot X + 1, X back from dp $9E.
entry fn_0D_BEA0, M1X1, jsr
block $BEA0
  inx
at $BEA1
  jsr $BEAD
block $BEA4
  ldx $9E
  rts

; Slot 0's step unless $070E holds it. The block $BEAC holds $BEAD's first
; block (printed 33 together); $BEAD is no resume point inside this body.
entry fn_0D_BEA7, M1X1, jsr
block $BEA7
  lda $070E
  bne $BEEF
block $BEAC
  tax
; The signed 4.4 speed added to the three-byte position; A = the change
; of the middle byte.
entry fn_0D_BEAD, M1X1, jsr
quiet_block $BEAD, 31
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
  bcc $BEC1
block $BEBF
  ora #$F0
block $BEC1
  sta $00
  sta $0EB6
  ldy #$00
  cmp #$00
  bpl $BECD
block $BECC
  dey
block $BECD
  sty $02
  lda $0401,x
  clc
  adc $01
  sta $0401,x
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
.include "mode_step_return.inc"

; ---- Speed stepping with limits and timed records -----------------------------

chunk $BF06
; Slot X + 1 with the increment $3D, or $20 for the state byte 5; limit 3.
entry bank_0D_BF06, M1X1, jsr
block $BF06, 10
  ldy #$3D
  lda $29,x
  cmp #$05
  bne $BF35
block $BF0E, 5
  ldy #$20
  jmp $BF35
  .res $BF33 - *, $FF
; Slot X + 1 with the increment $1C, limit 3. Printed 15 to the JSR: the
; block $BF35 of $BF06 splits it here (2 + 13), a resume point the
; guest's code continues at exactly.
entry fn_0D_BF33, M1X1, jsr
block $BF33
  ldy #$1C
block $BF35, 13
  lda #$03
  sty $00
  inx
at $BF3A
  jsr $BF4F
block $BF3D, 9
  ldx $9E
  rts
; The speed limits (stand-in bytes; $BF46 reads $BF41).
at $BF40
  .byte $02, $04, $06, $08, $0A, $0C

; Slot X with the increment $50 and the limit from $BF41; it runs on into
; $BF4F's code (printed 19 together: 11 + 8).
entry bank_0D_BF46, M1X1, jsr
block $BF46
  ldy #$01
  lda #$50
  sta $00
  lda $BF40,y
; The limit from A, the rise side only: a tail call of $BF7E.
entry fn_0D_BF4F, M1X1, jsr
quiet_block $BF4F, 8
  sta $02
  lda #$00
  jmp $BF7E

chunk $BF7E
; The position by the speed, then the speed raised by [$00] to the limit
; [$02], and for a mode other than 0 lowered by [$01] to its negation.
carried_inline $BFEC
entry fn_0D_BF7E, M1X1, jsr
block $BF7E, 26
  pha
  clc
  lda $041C,x
  adc $043C,x
  sta $041C,x
  ldy #$00
  lda $A0,x
  bpl $BF90
block $BF8F, 2
  dey
block $BF90, 52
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
  cmp $02
  bmi $BFBF
block $BFB1, 8
  lda $043C,x
  cmp #$80
  bcc $BFBF
block $BFB8, 12
  lda $02
  sta $A0,x
  stz $043C,x
block $BFBF, 6
  pla
  beq $BFEC
block $BFC2, 39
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
  bpl $BFEC
block $BFDC, 8
  lda $043C,x
  cmp #$80
  bcs $BFEC
block $BFE3, 14
  lda $07
  sta $A0,x
  lda #$FF
  sta $043C,x
; The last byte of $BF7E, a routine of its own.
entry fn_0D_BFEC, M1X1, jsr
block $BFEC, 6
  rts

; One timed record: its age, the entry and flag byte while young, retired
; at the age 24. Its code runs on to $C06D, past the window's end (no
; routine of $C000 on holds those bytes).
entry bank_0D_BFED, M1X1, jsr
block $BFED, 6
  lda $0E9D,x
  beq $C054
block $BFF2, 21
  inc $0EA2,x
  lda $0EA2,x
  lsr a
  lsr a
  lsr a
  cmp #$03
  beq $C055
block $BFFF, 47
  asl a
  clc
  adc #$40
  sta $E4
  lda $0EAC,x
  sta $E5
  lda $0EA7,x
  sta $E6
  rep #$20
  lda $E5
  sec
  sbc $42
  pha
  lda $0EB5
  bmi $C023
block $C01C, 13
  pla
  clc
  adc #$000C
  bra $C028
block $C023, 10
  pla
  sec
  sbc #$000C
block $C028, 58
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
  beq $C053
block $C04E, 7
  lda #$03
  sta $0D00,y
block $C053, 4
  ply
block $C054, 6
  rts
block $C055, 50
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
at $C06D
  rts

; The differential harness's inputs for these routines.
.include "bank0d_part07_v2_cells.inc"
