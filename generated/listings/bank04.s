; Bank $04: the routines programs 2 and 4 share. Rows of the bank not
; written here keep their null slots, and the interpreter runs them.
.include "kit.inc"
.include "bank04.inc"
data_bank $00

; ---- VRAM fills -------------------------------------------------------------
; Each pass sends one fixed source byte, $00:0000, N times through channel 0:
; the low bytes with VMAIN $00 to $2118, the high bytes with VMAIN $80 to
; $2119. The count register is written again after every start.

; Channel 0: CPU to PPU, fixed source $00:0000, count n, through D = $4300.
.macro dma0_dp n
  lda #$1808
  sta $00
  stz $02
  stz $04
  lda #n
  sta $05
.endmacro

; The high-byte pass over the range at word address v.
.macro high_pass v
  lda #v
  sta $2116
  stz a:$0000
  ldx #$80
  stx $2115
  ldx #$19
  stx $01
  sty $420B
.endmacro

; The low-byte pass after the source byte b (16-bit A, D = $4300).
.macro low_pass b, v, n
  ldx #b
  stx a:$0000
  stz $2115
  lda #v
  sta $2116
  dma0_dp n
  sty $420B
  sta $05
.endmacro

; The first low-byte pass of 1,024 bytes: DMAP0/BBAD0 through the store to
; at (direct page $00 or absolute $4300), the count named absolutely.
.macro first_pass at
  lda #$1808
  sta at
  stz $02
  stz $04
  lda #$0400
  sta $4305
  ldy #$01
  sty $420B
  sta $4305
.endmacro

chunk $8000
; Words $0800-$0BFF and $0000-$07FF = $0024, $5878-$5FFF = $0028.
entry fn_04_8000, M1X1, jsl
block $8000, 257
  phd
  lda #$24
  sta $00
  stz $2115
  rep #$20
  lda #$4300
  tcd
  lda #$0800
  sta $2116
  dma0_dp $0400
  ldy #$01
  sty $420B
  sta $05
  high_pass $0800
  low_pass $24, $0000, $0800
  high_pass $0000
  low_pass $28, $5878, $0788
  high_pass $5878
  sep #$20
  pld
at $80AD
  rtl

; $80AE-$80EE (words $5800-$59FF = $0028) stays with the interpreter for now.
chunk $80EF

; Low bytes of words $0000-$03FF = $27, high bytes of $0800-$0BFF = $00. The
; STY $0B with D = $4300 stores to $430B and starts nothing.
entry fn_04_80EF, M1X1, jsl
block $80EF, 172
  phd
  lda #$27
  sta $00
  stz $2115
  rep #$20
  lda #$4300
  tcd
  lda #$0000
  sta $2116
  first_pass $4300
  stz $2116
  ldx #$0C
  stx a:$0000
  ldx #$80
  stx $2115
  ldx #$19
  stx $01
  sty $0B
  ldx #$24
  stx a:$0000
  stz $2115
  lda #$0800
  sta $2116
  stz $02
  stz $04
  lda #$0400
  sta $05
  sty $420B
  sta $05
  lda #$0800
  sta $2116
  sep #$20
  stz a:$0000
  lda #$80
  sta $2115
  lda #$19
  sta $01
  sty $420B
  pld
at $8162
  rtl

; ---- APU mailbox tail and port-0 check --------------------------------------

chunk $8209
; Empty the four mailboxes.
entry fn_04_8209, M1X1, jsl
block $8209, 22
  stz $1600
  stz $1601
  stz $1602
  stz $1603
at $8215
  rtl

chunk $8640
; One read of port 0: zero advances the state cell and stops the transition.
entry bank_04_8640, M1X1, jsl
block $8640, 6
  lda $2140
  bne $864F
block $8645, 12
  lda #$0C
  sta $0772
  lda #$80
  sta $1680
block $864F, 6
  rtl

; ---- Game-state routines ----------------------------------------------------

chunk $8596
; Increment $075A, capped at $7F; carry set when the cap applied.
entry bank_04_8596, M1X1, jsl
block $8596, 14
  inc $075A
  lda $075A
  cmp #$80
  bcc $85A5
block $85A0, 6
  lda #$7F
  sta $075A
block $85A5, 6
  rtl

chunk $8600
; Transition step: started by bit 4 of the entry's flag byte (posting $43 on
; port 0), then the window radius shrinks by two; below zero sets $0772.
entry bank_04_8600, M1X1, jsl
block $8600, 6
  lda $1680
  bmi $8629
block $8605, 2
  bne $8619
block $8607, 12
  ldx $0753
  lda $0FF6,x
  and #$10
  beq $8629
block $8611, 12
  inc $1680
  lda #$43
  sta $1600
block $8619, 18
  dec $0B9A
  dec $0B9A
  lda $0B9A
  bpl $8629
block $8624, 6
  lda #$0D
  sta $0772
block $8629, 6
  rtl

; Two bank-$05 set-up routines, then the window shadows; $0772 advances.
entry bank_04_862A, M1X1, jsl
block $862A, 8
  jsl $05DE31
block $862E, 8
  jsl $05EB5A
block $8632, 24
  lda #$22
  sta $1204
  lda #$02
  sta $1205
  inc $0772
at $863F
  rtl

chunk $8650
; Scene set-up: port-3 commands, sprite 0 from ROM and the game cells.
entry bank_04_8650, M1X1, jsl
block $8650, 22
  phb
  phk
  plb
  ldx $0753
  lda $0FF6,x
  and #$2C
  beq $866D
block $865D, 20
  lda #$01
  sta $1603
  stz $0B78
  lda $0F06
  eor #$10
  sta $0F06
block $866D, 2
  ldy #$03
block $866F, 13
  lda $86DB,y
  sta $0800,y
  dey
  bpl $866F
block $8678, 54
  clc
  lda $0801
  adc $0F06
  sta $0801
  inc $0B78
  lda $0B78
  and #$10
  ora #$20
  lsr a
  lsr a
  lsr a
  lsr a
  sta $0C00
  ldy $0753
  ldx #$00
  lda $0FF6,y
  and #$10
  beq $86D7
block $869F, 28
  lda #$29
  sta $1603
  stz $075B
  stz $075E
  stz $0760
  stz $075C
  lda $0F06
  beq $86B8
block $86B5, 4
  stz $075F
block $86B8, 8
  lda $86D9,y
  tax
  ldy #$07
block $86BE, 16
  stz $07DA,x
  stz $07CE,x
  inx
  dey
  bne $86BE
block $86C8, 8
  ldx #$02
  lda $0F06
  bne $86D7
block $86CF, 12
  lda #$04
  sta $075A
  inc $075D
block $86D7, 10
  plb
at $86D8
  rtl

chunk $86DF
; Append the ROM word list from $86FD (through its $FFFF) at $1702 + Y.
entry bank_04_86DF, M1X1, jsl
block $86DF, 16
  phb
  phk
  plb
  rep #$30
  ldx #$0000
block_x16 $86E7, 25, 1
  lda $86FD,x
  sta $1702,y
  iny
  iny
  inx
  inx
  cmp #$FFFF
  bne $86E7
block $86F6, 18
  sty $1700
  sep #$30
  plb
at $86FC
  rtl

chunk $8817
; Clear $05D0-$069F, preset 13 cells to $68 and $0EC9 to 1; returns x = 1.
entry bank_04_8817, M1X0, jsl
.i16
block $8817, 5
  sep #$10
  ldx #$00
block $881B, 73
  stz $05D0,x
  stz $05E0,x
  stz $05F0,x
  stz $0600,x
  stz $0610,x
  stz $0620,x
  stz $0630,x
  stz $0640,x
  stz $0650,x
  stz $0660,x
  stz $0670,x
  stz $0680,x
  stz $0690,x
  inx
  txa
  and #$0F
  bne $881B
block $8848, 66
  lda #$68
  sta $0640
  sta $0641
  sta $0642
  sta $0673
  sta $0674
  sta $0675
  sta $0676
  sta $0649
  sta $064A
  sta $064B
  sta $064C
  sta $064D
  sta $064E
  lda #$01
  sta $0EC9
at $8876
  rtl
