; Program 2, bank $03, $A800-$AFFF: the object slot scans, the strip write
; with object spawn $A9F7, the cell strip
; fill and its entries, the single-cell writes, the five-record ring, the
; record nibble
; reader, the status-byte and nibble routines, the advance with its window
; check $AE4E/$AE82 and the second bound $AF0F, the state
; dispatchers $AD60 (on the selector $0772) and $AF21 (on the state byte
; dp $0F), and the interpreter-only routines beside them.
.include "kit.inc"
data_bank $03

; ---- Object slot scans ---------------------------------------------------------
; Nine slots: in-use bytes dp $10-$18, kind bytes dp $1C-$24.

chunk $A885
; Release every slot of the kind in A (all nine are looked at).
entry bank_03_A885, M1X1, jsr
block $A885
  sta $00
  lda #$00
  ldx #$08
: blk
  ldy $1C,x
  cpy $00
  bne :+
blk
  sta $10,x
: blk
  dex
  bpl :--
blk
at $A896
  rts

chunk $AA4D
; Status byte with bit 7 to 1; dp $07 the start cell, dp $06 the count.
entry fn_03_AA4D, M1X1, jsr
block $AA4D
  ldy #$01
at $AA4F
  jsr $ACB6
block $AA52
  jsr $ACC2
blk
  tya
  and #$07
  sta $06
  ldy $1300,x
at $AA5D
  rts

chunk $AA6B
; The highest free slot in X with the carry clear; carry set when none.
entry bank_03_AA6B, M1X1, jsr
block $AA6B
  ldx #$08
: blk
  clc
  lda $10,x
  beq :+
blk
  dex
  cpx #$FF
  bne :-
: blk
at $AA77
  rts

; ---- Cell strip fill loop -------------------------------------------------------
; The strip $06A1-$06AD (cells 0-12). The loop at $AC78 has no entry of its
; own: every routine reaching it carries it, with its RTS at $ACB2.

chunk $A9EF
; The pairs (start byte, fill value two on) stand in for the cartridge's.
at $A9EF
  .byte $11, $22, $50, $44, $55, $66, $77, $88

chunk $A9F7
; The status byte settles to 1, the record gives the start cell and count;
; with a spawn allowed, a free slot becomes an object of kind $0D; then the
; pair at $AA39 (this body's own code) goes into the strip.
carried_inline $AA39
entry fn_03_A9F7, M1X1, jsr
block $A9F7
  jsr $AA4D
blk
  lda $00
  beq :+
blk
  iny
  iny
  iny
  iny
: blk
  tya
  pha
  lda $0760
  ora $075F
  beq $AA39
blk
  ldy $1300,x
  beq $AA39
block $AA11
  jsr $AA6B
blk
  bcs $AA39
block $AA16
  jsr $ACE0
blk
  clc
  adc #$08
  sta $021A,x
  lda $0725
  adc #$00
  sta $79,x
  lda #$01
  sta $BC,x
  sta $10,x
at $AA2C
  jsr $ACE8
blk
  sta $0238,x
  lda #$0D
  sta $1C,x
at $AA36
  jsr $CB99
; The pair selected by the byte on the stack: its first byte into the start
; cell dp $07, its second over the next dp $06 cells.
entry fn_03_AA39, M1X1, jsr, pushed
block $AA39
  pla
  tay
  ldx $07
  lda $A9EF,y
  sta $06A1,x
  inx
  lda $A9F1,y
  ldy $06
  dey
  jmp $AC78

chunk $AC70
; Cells 8-12 back to zero.
entry fn_03_AC70, M1X1, jsr
block $AC70
  lda $5C
  lda #$00
  ldx #$08
  ldy #$0F
; A pass per cell: protected values stay.
block $AC78
  sty $0735
  ldy $06A1,x
  beq fill_write
blk
  cpy #$1B
  beq fill_next
blk
  cpy #$1E
  beq fill_next
blk
  cpy #$E7
  beq fill_write
blk
  cpy #$46
  beq fill_next
blk
  cpy #$4A
  beq fill_next
blk
  cpy #$E7
  bcs fill_next
blk
  cpy #$57
  beq :+
blk
  cpy #$56
  bne fill_write
: blk
  cmp #$50
  beq fill_next
fill_write:
blk
  sta $06A1,x
fill_next:
blk
  inx
  cpx #$0D
  bcs :+
blk
  ldy $0735
  dey
  bpl $AC78
: blk
at $ACB2
  rts

; ---- Single-cell table writes and the five-record ring --------------------------

chunk $AB5E
; The start-cell bytes by dp $5C (or 4) stand in for the cartridge's.
at $AB5E
  .byte $31, $32, $33, $34, $35
; One pass of the fill loop: a protected start cell keeps its value.
entry fn_03_AB63, M1X1, jsr
block $AB63
  ldy $5C
  lda $0743
  beq :+
blk
  ldy #$04
: blk
  lda $AB5E,y
  bra $AB77

chunk $AB77
block $AB77
  pha
at $AB78
  jsr $ACB3
blk
  ldx $07
  ldy #$00
  pla
  jmp $AC78

chunk $AC05
; Once per request: the byte of $BF87 by dp $00 (plus 5 unless dp $5C is 1)
; into the start cell, whatever it holds.
entry fn_03_AC05, M1X1, jsr
block $AC05
  lda $075D
  beq $AC3E
blk
  stz $075D
  bra $AC18

entry fn_03_AC0F, M1X1, jsr
block $AC0F
  jsr $AC38
blk
  bra $AC2A
; Not reached from here.
  .byte $EA, $EA, $EA, $EA

block $AC18
  jsr $AC38
blk
  sty $07
  lda #$00
  ldy $5C
  dey
  beq :+
blk
  lda #$05
: blk
  clc
  adc $07
  tay
block $AC2A
  lda $BF87,y
  pha
at $AC2E
  jsr $ACC2
blk
  ldx $07
  pla
  sta $06A1,x
at $AC37
  rts

; A = Y = dp $00, carry set, overflow clear.
entry fn_03_AC38, M1X1, jsr
block $AC38
  lda $00
  sec
  rep #$40
  tay
block $AC3E
  rts

; A settled status byte (with dp $5C zero) adds a record to the ring at the
; cursor $026A; then cells 8-12 are reset in this body.
carried_inline $AC70
entry fn_03_AC3F, M1X1, jsr
block $AC3F
  jsr $ACB3
blk
  bcc $AC70
blk
  lda $5C
  bne $AC70
blk
  ldx $026A
at $AC4B
  jsr $ACE0
blk
  sec
  sbc #$10
  sta $0271,x
  lda $0725
  sbc #$00
  sta $026B,x
  iny
  iny
  tya
  asl a
  asl a
  asl a
  asl a
  sta $0277,x
  inx
  cpx #$05
  bcc :+
blk
  ldx #$00
: blk
  stx $026A

; ---- Record nibble reader and status bytes ---------------------------------------
; Entry X: status byte $1300 + X, record offset $1305 + 2X from the long
; pointer dp $FA-$FC.

chunk $ACB3
; The records lie in work RAM (bank $7E, so that the carry out of the
; offset stays in it): no read reaches open bus.
entry fn_03_ACB3, M1X1, jsr
block $ACB3
  jsr $ACC2
; A status byte with bit 7 set takes Y; the carry says so.
entry fn_03_ACB6, M1X1, jsr
block $ACB6
  lda $1300,x
  clc
  bpl :+
blk
  tya
  sta $1300,x
  sec
: blk
at $ACC1
  rts

; The low nibbles of the record's first two bytes: dp $07, then A and Y.
entry fn_03_ACC2, M1X1, jsr
block $ACC2
  phx
  rep #$30
  txa
  and #$00FF
  asl a
  tax
  ldy $1305,x
  sep #$20
  lda [$FA],y
  and #$0F
  sta $07
  iny
  lda [$FA],y
  and #$0F
  tay
  sep #$10
  plx
at $ACDF
  rts

; ---- Nibble routines ----------------------------------------------------------

entry bank_03_ACE0, M1X1, jsr
block $ACE0
  lda $0726
  asl a
  asl a
  asl a
  asl a
at $ACE7
  rts

entry bank_03_ACE8, M1X1, jsr
block $ACE8
  lda $07
  asl a
  asl a
  asl a
  asl a
  clc
  adc #$20
at $ACF1
  rts
; Two low bytes, then two high bytes (stand-ins for the cartridge's); the
; high-byte table runs on into the code below.
at $ACF2
  .byte $30, $F8, $06, $07

; The high nibble of A indexes the tables; the low nibble plus the low
; table byte goes to dp $06.
entry fn_03_ACF6, M1X1, jsr
block $ACF6
  pha
  lsr a
  lsr a
  lsr a
  lsr a
  tay
  lda $ACF4,y
  sta $07
  pla
  and #$0F
  clc
  adc $ACF2,y
  sta $06
at $AD0A
  rts

; ---- Selector dispatcher ------------------------------------------------------
; Case 3 ($AD70) has no translation: the jump always goes to the interpreter.
; Selectors 4 and up read the table past its end at run time.

chunk $AD60
entry fn_03_AD60, M1X1, jsr
block $AD60
  lda $0772
  asl a
  tax
at $AD65
  jmp ($AD68,x)
jump_table $AD68, 4
  .word $9E0C, $8C18, $9ED8, $AD70
interpreted fn_03_AD70, $AD70
interpreted fn_03_AD74, $AD74
interpreted fn_03_AE00, $AE00

; ---- Advance and window check -------------------------------------------------
; V = $071A:$071C is the window's first bound, $071B:$071D = V + 255 the
; second; the check moves the reference $0219/dp $78 onto a bound when the
; flag byte of $FE1E says it left the window.

chunk $AE4E
entry fn_03_AE4E, M1X1, jsr
block $AE4E
  lda $06FF
  clc
  adc $03A1
  sta $06FF
  ldy $0723
  bne $AED5
blk
  ldy $0755
  cpy #$50
  bcc $AED5
blk
  ldy $078D
  bne $AED5
blk
  ; the sum less 1 negative: 0 and $81-$FF do not advance
  tay
  dey
  bmi $AED5
blk
  ldx $0755
  cpx #$70
  bcc :+
blk
  tay
  bra $AE82
: blk
  cpy #$00
  bne $AE82
blk
  iny
  bra $AE82
  .byte $EA, $EA, $EA, $EA

; The amount in Y.
entry bank_03_AE82, M1X1, jsr
block $AE82
  sty $0775
  tya
  clc
  adc $073D
  sta $073D
  lda $071C
  sta $00
  lda $071A
  sta $01
  rep #$30
  .a16
  .i16
  tya
  clc
  adc $00
  sta $00
  lsr a
  sta $0EFD
  lsr a
  sta $0EEE
  sep #$30
  .a8
  .i8
  lda $00
  sta $071C
  sta $073F
  sta $42
  lda $01
  sta $071A
  sta $43
  and #$01
  sta $00
  lda $0778
  and #$FE
  ora $00
  sta $0778
  bra $AECB
  .res $AECB - *, $FF
at $AECB
  jsr $AF0F
block $AECE
  lda #$08
  sta $07A1
  bra $AED8
block $AED5
  stz $0775
block $AED8
  ldx #$00
at $AEDA
  jsr $FE1E
block $AEDD
  sta $00
  ldy #$00
  bit $00
  bmi :+
blk
  ldy #$01
  and #$20
  beq :++
: blk
  lda $071C,y
  sec
  sbc $AF0B,y
  sta $0219
  lda $071A,y
  sbc #$00
  sta $78
  lda $0C
  cmp $AF0D,y
  beq :+
blk
  stz $5D
: blk
  stz $03A1
  lda #$00
at $AF0A
  rts
at $AF0B
  .byte $10, $20, $00, $01

entry fn_03_AF0F, M1X1, jsr
block $AF0F
  lda $071C
  clc
  adc #$FF
  sta $071D
  lda $071A
  adc #$00
  sta $071B
at $AF20
  rts

; ---- State dispatcher ---------------------------------------------------------
; Bit 7 of the state leaves by the carry; states 13 and up read the table
; past its end (the code of $AF42 on) at run time.

chunk $AF21
entry fn_03_AF21, M1X1, jsr
block $AF21
  lda $0F
  asl a
  tax
at $AF25
  jmp ($AF28,x)
jump_table $AF28, 13
  .word $9FBD, $B1E3, $B233, $B205, $B309, $B32B, $A060, $AF42
  .word $AFF4, $B26E, $B280, $B2A4, $B2BA

; ---- State 7 -------------------------------------------------------------------
; Below height $30 or with a bit of $0256's high nibble the chain runs at
; once; otherwise a pass of $B259 counts $06DE down, and its end runs the
; code of $B368 (carried here). Mode 2 of $0752 moves the reference down to
; $91 and waits for $0399 = $60. The finishing block leaves A = 0 with the
; carry set (the LSR of the 1 stored to $0202).

entry fn_03_AF42, M1X1, jsr
block $AF42
  lda $0752
  cmp #$02
  beq state7_mode2
blk
  lda #$00
  ldy $0237
  cpy #$30
  bcs :+
blk
at $AF52
  jmp $AFEA
: blk
  lda $0710
  cmp #$06
  beq :+
blk
  cmp #$07
  bne $AFCF
: blk
  lda $0256
  and #$F0
  beq :+
blk
  lda #$01
at $AF69
  jmp $AFEA
: blk
at $AF6C
  jsr $B259
blk
  dec $06DE
  bne state7_ret
blk
  lda #$01
  sta $0E7F
  sta $0E4F
  inc $0769
  inc $0760
  jmp $B368
state7_mode2:
blk
  lda $0758
  bne state7_wait
blk
  lda $0237
  cmp #$B0
  bne :+
blk
  lda #$04
  sta $1600
: blk
  sta $0E4E
  lda #$FF
at $AF9B
  jsr $B22B
blk
  lda $0237
  cmp #$91
  bcc $AFCF
blk
at $AFA5
  rts
state7_wait:
blk
  lda $0399
  cmp #$60
  bne state7_ret
blk
  ldy #$00
  lda $0237
  cmp #$99
  lda #$01
  bcc :+
blk
  lda #$03
  sta $28
  lda #$08
  sta $05B4
  iny
: blk
  sty $0716
at $AFC5
  jsr $AFEA
blk
  lda $0219
  cmp #$48
  bcc state7_ret
block $AFCF
  stz $0E4E
  lda #$08
  sta $0F
  lda #$01
  sta $0202
  lsr a
  sta $0752
  sta $0716
  sta $0758
state7_ret:
blk
at $AFE5
  rts

; ---- Adjustment chain -----------------------------------------------------------
; Entries $AFEA (A into $0FF4, marker 1) and $AFF4 (marker 0); the filter
; clears $0FF4 unless dp $5C is set or the reference is at height 1 below
; $D0; the rest is the chain of adjustment_chain.inc, whose end runs on
; into the code of $B129 from $B12C inside these bodies.

; The step table: low bytes $AFE6-$AFE8, high bytes $AFE8-$AFEA (the last
; is the first byte of $AFEA's code). Stand-ins for the cartridge's.
at $AFE6
  .byte $10, $F0, $01, $FF

entry bank_03_AFEA, M1X1, jsr
block $AFEA
  sta $0FF4
  lda #$01
  sta $0B7A
  bra $AFF7
entry fn_03_AFF4, M1X1, jsr
block $AFF4
  stz $0B7A
block $AFF7
  lda $0F
  cmp #$0B
  beq $B035
blk
  lda $5C
  bne $B010
blk
  ldy $BB
  dey
  bne :+
blk
  lda $0237
  cmp #$D0
  bcc $B010
: blk
  stz $0FF4
CHAIN_LO = $AFEA
CHAIN_HI = $AFF4
.include "adjustment_chain.inc"

; ---- State 5's closing calls, as state 7 runs them -----------------------------

chunk $B368
.include "state5_closing.inc"

; The differential harness's inputs for these routines.
.include "bank03_part05_cells.inc"
