; Program 2, bank $03, $A000-$A7FF: the life loss $A060 and the hand-over
; $A1EF with their shared tail, the selector step $A0B6, the first OAM
; entry $A142, the record exchange $A22B with $A280 and $A287, the selector-2
; cell $A28F, the table jump $A300 and the counter step $A315, the counter
; $A675 (the one routine here entered with 16-bit index registers), and the
; interpreter-only routines of the stretch.
.include "kit.inc"
data_bank $03

; ---- Life loss -----------------------------------------------------------------
; The value table by $075F and $075C: two 4-bit values a byte (these bytes
; stand in for the cartridge's).

chunk $A050
at $A050
  .byte $45, $23, $67, $89, $12, $34, $9A, $BC, $56, $78, $DE, $F0, $1F, $2E, $3D, $4C

; One life off; out of lives: mode 3. Otherwise the value for $075B, capped
; by $071A, the record exchange and the hand-over tail.
entry fn_03_A060, M1X1, jsr
block $A060
  lda #$01
  sta $0E7F
  sta $0E67
  stz $0722
  dec $075A
  bpl life1
blk
  stz $0772
  lda #$03
  sta $0770
at $A078
  rts
life1:
blk
  lda $075F
  asl a
  tax
  lda $075C
  and #$02
  beq life2
blk
  inx
life2:
blk
  lda $075C
  lsr a
  lda $A050,x
  bcs life3
blk
  lsr a
  lsr a
  lsr a
  lsr a
life3:
blk
  and #$0F
  cmp $071A
  bcc life4
blk
  beq life4
blk
  lda #$00
life4:
blk
  sta $075B
  nop
at $A0A2
  jsr $A22B
blk
at $A0A5
  jmp $A204

; ---- Selector step and the first OAM entry ------------------------------------

chunk $A0B6
entry bank_03_A0B6, M1X1, jsr
block $A0B6
  stz $073C
  stz $0722
  lda #$0A
  sta $1602
  inc $0774
  inc $0772
at $A0C7
  rts
; The entry's four bytes, then the vertical positions by $0F06 (these stand
; in for the cartridge's).
at $A0C8
  .byte $40, $50, $60, $70
at $A0CC
  .byte $81, $82, $83, $84, $85, $86, $87, $88

chunk $A142
; $0C00 is 3 while bit 4 of the counter is set, else 2.
entry bank_03_A142, M1X1, jsr
block $A142
  inc $0B78
  lda $0B78
  lsr a
  lsr a
  lsr a
  lsr a
  and #$01
  ora #$02
  sta $0C00
  ldy #$03
: blk
  lda $A0C8,y
  sta $0800,y
  dey
  bpl :-
blk
  ldy $0F06
  lda $A0CC,y
  sta $0801
at $A167
  rts

; ---- Record hand-over ------------------------------------------------------------
; The exchange; when it reports nothing exchanged (carry set), the row of
; $075F is kept in $07FD and the modes are cleared, else the hand-over tail.

chunk $A1EF
entry bank_03_A1EF, M1X1, jsr
block $A1EF
  jsr $A22B
blk
  bcc $A204
blk
  lda $075F
  sta $07FD
  stz $0772
  stz $07B0
  stz $0770
at $A203
  rts

HANDOVER_TAIL_A22A_ENTRY = 1
.include "bank03_handover_tail.inc"

; ---- Record exchange -------------------------------------------------------------
; The active record $075A-$0760 and the waiting one $0761-$0767 change
; places with three pairs of cells; the carry says how it went.

chunk $A22B
entry fn_03_A22B, M1X1, jsr
block $A22B
  sec
  lda $077A
at $A22F
  beq $A280
blk
  lda $0761
at $A234
  bmi $A280
.macro swap_cells first, second
  lda first
  pha
  lda second
  sta first
  pla
  sta second
.endmacro
blk
  swap_cells $0754, $077F
  swap_cells $0756, $0780
  swap_cells $07FC, $0781
  lda $0753
  eor #$01
  sta $0753
  sta $0EC2
  ldx #$06
: blk
  lda $075A,x
  pha
  lda $0761,x
  sta $075A,x
  pla
  sta $0761,x
  dex
  bpl :-
blk
  clc
block $A27F
  rts

; The carry kept while $0F03 is set, else cleared.
entry fn_03_A280, M1X1, jsr
block $A280
  lda $0F03
  bne $A27F
blk
  clc
at $A286
  rts

; The long callers' form: the data bank $03 around the exchange.
entry bank_03_A287, M1X1, jsl
block $A287
  phb
  phk
  plb
at $A28A
  jsr $A22B
blk
  plb
at $A28E
  rtl

; ---- Selector-2 cell and the lone return -----------------------------------------
entry fn_03_A28F, M1X1, jsr
block $A28F
  lda #$FF
  sta $06C9
entry fn_03_A294, M1X1, jsr
block $A294
  rts

; ---- Table jump ---------------------------------------------------------------
; The entry number in A; bit 7 leaves by the carry. Numbers from 8 on read
; the table past its end (the code of $A315) at run time.

chunk $A300
entry fn_03_A300, M1X1, jsr
block $A300
  asl a
  tax
at $A302
  jmp ($A305,x)
jump_table $A305, 8
  .word $A315, $922D, $922D, $A436, $A315, $922D, $922D, $A436

; $0726 counts 0-15 and carries into $0725; $06A0 counts 0-31.
entry fn_03_A315, M1X1, jsr
block $A315
  inc $0726
  lda $0726
  and #$0F
  bne :+
blk
  stz $0726
  inc $0725
: blk
  inc $06A0
  lda $06A0
  and #$1F
  sta $06A0
at $A330
  rts

; ---- The counter $072C --------------------------------------------------------
; Two steps, a third when the byte $010B (read as a word) is set.

chunk $A675
entry fn_03_A675, M1X0, jsr
block $A675
  rep #$20
  inc $072C
  inc $072C
  lda $010B
  and #$00FF
  beq :+
blk
  inc $072C
: blk
  sep #$20
  lda #$00
  sta $072B
  sta $010B
at $A692
  rts

; ---- Interpreter-only routines --------------------------------------------------
interpreted fn_03_A295, $A295
interpreted fn_03_A436, $A436
interpreted fn_03_A4C7, $A4C7
interpreted fn_03_A4E4, $A4E4
interpreted fn_03_A50E, $A50E
interpreted fn_03_A527, $A527
interpreted fn_03_A544, $A544
interpreted fn_03_A55B, $A55B
interpreted fn_03_A5CC, $A5CC
interpreted fn_03_A634, $A634
interpreted fn_03_A693, $A693
interpreted fn_03_A70D, $A70D
interpreted fn_03_A77D, $A77D

; The differential harness's inputs for these routines.
.include "bank03_part04_cells.inc"
