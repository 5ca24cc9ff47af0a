; Bank $04: the routines programs 2 and 4 share. Rows of the bank not
; written here keep their null slots, and the interpreter runs them.
.include "kit.inc"
.include "bank04.inc"
data_bank $00

; The window-shape radius: below $30 it draws (0 and 1 with no chord), from
; $30 on it returns at once.
harness_cell $7E0B9A, $00
harness_cell $7E0B9A, $01
harness_cell $7E0B9A, $07
harness_cell $7E0B9A, $18
harness_cell $7E0B9A, $2F
harness_cell $7E0B9A, $30
; Its high byte is 0: as a word the radius also indexes the step table, and
; beyond it the reads reach open bus, which the two runs see differently.
harness_cell $7E0B9B, $00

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

chunk $80AE
; Words $5800-$59FF = $0028, the source byte stored through the direct page.
entry fn_04_80AE, M1X1, jsl
block $80AE, 93
  lda #$28
  sta $00
  stz $2115
  rep #$20
  lda #$5800
  sta $2116
  lda #$1808
  sta $4300
  stz $4302
  stz $4304
  lda #$0200
  sta $4305
  ldy #$01
  sty $420B
  sta $4305
  lda #$5800
  sta $2116
  sep #$20
  stz $00
  lda #$80
  sta $2115
  lda #$19
  sta $4301
  sty $420B
at $80EE
  rtl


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

chunk $8163
; One pass over the four ports. A posted command is sent; with none, an
; echo of the last one sent (or the third pass without it) clears the port.
; Port 1 compares the low four bits, port 2 counts four matching echoes
; down, port 3 toggles bit 7 of four commands.
;
; The harness posts a command or none on each port, with the echo the sound
; program shows matching the last one sent or not, and the mismatch and
; echo counters before and at their limits.
harness_for $8163, $8163
harness_seeds 160
harness_cell $7E1600, $00, 3
harness_cell $7E1600, $43
harness_cell $7E1601, $00, 3
harness_cell $7E1601, $05
harness_cell $7E1602, $00, 3
harness_cell $7E1602, $10
harness_cell $7E1602, $F1
harness_cell $7E1603, $00, 3
harness_cell $7E1603, $01
harness_cell $7E1603, $05
harness_cell $7E1603, $06
harness_cell $7E1603, $4A
harness_cell $7E1603, $29
harness_cell $7E1604, $00
harness_cell $7E1604, $11
harness_apu_port 0, $00
harness_apu_port 0, $11
harness_apu_port 0, $22
harness_cell $7E160A, $00
harness_cell $7E160A, $02
harness_cell $7E1605, $00
harness_cell $7E1605, $05
harness_apu_port 1, $05
harness_apu_port 1, $15
harness_apu_port 1, $07
harness_cell $7E160B, $00
harness_cell $7E160B, $02
harness_cell $7E1606, $00
harness_cell $7E1606, $10
harness_apu_port 2, $00
harness_apu_port 2, $10
harness_cell $7E160C, $01
harness_cell $7E160C, $04
harness_cell $7E1607, $00
harness_cell $7E1607, $01
harness_apu_port 3, $00
harness_apu_port 3, $01
harness_apu_port 3, $81
harness_cell $7E160D, $00
harness_cell $7E160D, $02
harness_cell $7E160F, $00
harness_cell $7E160F, $80
harness_for_all
entry fn_04_8163, M1X1, jsl
block $8163, 6
  lda $1600
  bne $817C
block $8168, 10
  lda $2140
  cmp $1604
  beq $817A
block $8170, 14
  inc $160A
  lda $160A
  cmp #$03
  bcc $8185
block $817A, 2
  lda #$00
block $817C, 12
  sta $2140
  sta $1604
  stz $160A
block $8185, 6
  lda $1601
  bne $81A0
block $818A, 12
  lda $2141
  and #$0F
  cmp $1605
  beq $819E
block $8194, 14
  inc $160B
  lda $160B
  cmp #$03
  bcc $81AB
block $819E, 2
  lda #$00
block $81A0, 14
  sta $2141
  and #$0F
  sta $1605
  stz $160B
block $81AB, 6
  lda $1602
  beq $8226
block $81B0, 14
  ldy #$04
  sty $160C
  sta $2142
  cmp #$F0
  bcs $81BF
block $81BC, 4
  sta $1606
block $81BF, 6
  lda $1603
  bne $81E5
block $81C4, 12
  lda $2143
  and #$7F
  cmp $1607
  beq $81D8
block $81CE, 14
  inc $160D
  lda $160D
  cmp #$03
  bcc $8209
block $81D8, 17
  lda #$00
  sta $2143
  sta $1607
  sta $160D
  bra $8209
block $81E5, 8
  sta $1607
  cmp #$01
  beq $81F8
block $81EC, 4
  cmp #$05
  beq $81F8
block $81F0, 4
  cmp #$06
  beq $81F8
block $81F4, 4
  cmp #$4A
  bne $8216
block $81F8, 22
  ora $160F
  sta $2143
  lda $160F
  eor #$80
  sta $160F
  stz $160D

; Empty the four mailboxes: the pass's tail, also an entry of its own.
entry fn_04_8209, M1X1, jsl
block $8209, 22
  stz $1600
  stz $1601
  stz $1602
  stz $1603
at $8215
  rtl

; Any other port-3 command goes out as it is.
block $8216, 26
  sta $2143
  stz $1600
  stz $1601
  stz $1602
  stz $1603
at $8225
  rtl

; Port 2 with nothing posted: matching echoes count $160C down.
block $8226, 10
  ldy $2142
  cpy $1606
  bne $81BF
block $822E, 12
  dec $160C
  lda $160C
  bne $81BF
block $8236, 13
  inc $160C
  sta $2142
  bra $81BF

; ---- Fixed-colour HDMA ------------------------------------------------------

chunk $825E
; A = effect 0-3 copies its tables and programs channels 5-7 (and 4 for
; effect 2) onto COLDATA; $FF only switches the effects off. The harness
; gives A those five values, the effects the routine has tables for.
harness_for $825E, $825E
harness_a $00
harness_a $01
harness_a $02, 2
harness_a $03
harness_a $FF, 2
harness_for_all
entry fn_04_825E, M1X1, jsl
block $825E, 42
  stz $420C
  stz $1203
  stz $1207
  stz $1208
  stz $1204
  stz $1205
  stz $1206
  stz $1209
  ldx #$20
  stx $120A
  cmp #$FF
  bne $8280
block $827F, 6
  rtl
block $8280, 33
  phb
  phk
  plb
  sta $00
  asl a
  tay
  pha
  lda $824E,y
  sta $01
  ldx $823E,y
  ldy #$00
block $8292, 36
  lda $83AC,x
  sta $1520,y
  lda $840E,x
  sta $1560,y
  lda $8470,x
  sta $15A0,y
  inx
  iny
  cpy $01
  bne $8292
block $82AA, 17
  ply
  lda $8256,y
  sta $01
  ldx $8246,y
  ldy #$00
block $82B5, 36
  lda $84D2,x
  sta $1400,y
  lda $8512,x
  sta $1460,y
  lda $8552,x
  sta $14C0,y
  inx
  iny
  cpy $01
  bne $82B5
block $82CD, 90
  rep #$10
  ldx #$3240
  stx $4350
  stx $4360
  stx $4370
  ldx #$1520
  stx $4352
  ldx #$1560
  stx $4362
  ldx #$15A0
  stx $4372
  lda #$00
  sta f:$004354
  sta f:$004364
  sta f:$004374
  sta f:$004357
  sta f:$004367
  sta f:$004377
  lda #$01
  sta $15E0
  lda $00
  cmp #$02
  bne $8357
; Effect 2: channel 4 writes the window-2 edges, and colour math is set.
block $8312, 97
  ldx #$2841
  stx $4340
  ldx #$83A5
  stx $4342
  lda #$04
  sta $4344
  sta $4347
  lda #$17
  sta $1207
  lda #$00
  sta $1208
  sta $1204
  sta $1205
  lda #$80
  sta $1206
  lda #$10
  sta $1209
  lda #$33
  sta $120A
  lda #$F0
  sta $1203
  stz $1000
  stz $1001
  inc $1200
  sep #$10
  plb
at $8356
  rtl
block $8357, 19
  lda #$E0
  sta $1203
  sep #$10
  plb
at $835F
  rtl

chunk $8378
; Every few calls one byte of the three channel tables moves on by the
; phase's delta. The harness: the delay at its last call or not, and the
; phase at each end of the eight.
harness_for $8378, $8378
harness_cell $7E15E0, $01, 2
harness_cell $7E15E0, $03
harness_cell $7E15E2, $00
harness_cell $7E15E2, $03
harness_cell $7E15E2, $07
harness_for_all
entry bank_04_8378, M1X1, jsl
block $8378, 18
  phb
  phk
  plb
  dec $15E0
  bne $83A3
block $8380, 51
  ldx $15E2
  lda $8368,x
  sta $15E0
  ldy $8360,x
  lda $1520,y
  clc
  adc $8370,x
  sta $1520,y
  sta $1560,y
  sta $15A0,y
  inx
  txa
  and #$07
  sta $15E2
block $83A3, 10
  plb
at $83A4
  rtl

chunk $8640
; One read of port 0: zero advances the state cell and stops the transition.
harness_for $8640, $8640
harness_apu_port 0, $00
harness_apu_port 0, $43
harness_for_all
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
harness_for $8600, $8600
harness_cell $7E1680, $00, 2
harness_cell $7E1680, $01
harness_cell $7E1680, $80
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0FF6, $00
harness_cell $7E0FF6, $10
harness_cell $7E0FF7, $00
harness_cell $7E0FF7, $10
harness_for_all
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
harness_for $8650, $8650
harness_seeds 64
harness_cell $7E0F06, $00, 2
harness_cell $7E0F06, $10
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0FF6, $00
harness_cell $7E0FF6, $10
harness_cell $7E0FF6, $2C
harness_cell $7E0FF6, $3C
harness_cell $7E0FF7, $00
harness_cell $7E0FF7, $10
harness_cell $7E0FF7, $24
harness_for_all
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

chunk $871F
; The window shape for radius $0B9A, 224 edge words at $7F:F000 (left edge
; low, right edge high), symmetric about row 120 and column 176; each row's
; half-width is a profile byte times the radius through the multiplier.
; The radius then grows by one, up to $30.
entry bank_04_871F, M1X1, jsl
block $871F, 8
  lda $0B9A
  cmp #$30
  bcc $8727
block $8726, 6
  rtl
block $8727, 73
  phb
  phk
  plb
  phd
  rep #$30
  lda #$0B00
  tcd
  lda #$0000
  sta $84
  sta $8E
  sta $90
  sta $92
  lda $9A
  asl a
  tax
  lda f:$009780,x
  sta $94
  lda #$0078
  sta $96
  lda #$00B0
  sta $98
; Row pair i: rows 119 - i and 119 + i.
block $8750, 23
  lda #$0100
  sta $80
  sta $82
  lda $90
  inc a
  cmp $9A
  bcs $8794
block $875E, 92
  clc
  lda $92
  adc $94
  sta $92
  xba
  and #$00FF
  lsr a
  tax
  sep #$30
  lda f:$0096FF,x
  sta $4202
  lda $9A
  sta $4203
  nop
  nop
  nop
  nop
  lda $4217
  sta $88
  stz $89
  rep #$30
  clc
  lda $98
  adc $88
  sta $82
  sec
  lda $98
  sbc $88
  sta $80
block $8794, 28
  sec
  lda $96
  sbc $90
  dec a
  asl a
  sta $84
  ldx $84
  ldy $80
  bmi $87B2
block $87A3, 5
  cpy #$0100
  bcc $87B5
block $87A8, 5
  cpy #$0200
  bcs $87B2
block $87AD, 6
  ldy #$00FF
  bra $87B5
block $87B2, 3
  ldy #$0000
block $87B5, 20
  tya
  and #$00FF
  sta $86
  lda $82
  tay
  cpy #$0100
  bcc $87C6
block $87C3, 3
  ldy #$00FF
block $87C6, 21
  tya
  and #$00FF
  xba
  ora $86
  sta $86
  cpx #$01C0
  bcs $87E0
block $87D4, 5
  cmp #$FFFF
  bne $87DC
block $87D9, 3
  lda #$00FF
block $87DC, 6
  sta f:$7FF000,x
block $87E0, 23
  clc
  lda $96
  adc $90
  dec a
  asl a
  sta $8E
  cmp #$01C0
  bcs $87FD
block $87EE, 11
  tax
  lda $86
  cmp #$FFFF
  bne $87F9
block $87F6, 3
  lda #$00FF
block $87F9, 6
  sta f:$7FF000,x
block $87FD, 16
  inc $90
  lda $84
  cmp #$01C0
  bcc $880D
block $8806, 9
  lda $8E
  cmp #$01C0
  bcs $8810
block $880D, 3
  jmp $8750
block $8810, 23
  sep #$30
  inc $9A
  pld
  plb
at $8816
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

; ---- Tile-string buffer writers --------------------------------------------

; The fill offsets of both buffers stay inside low work RAM.
harness_cell $7E1701, $00
harness_cell $7E1701, $01
harness_cell $7E1A01, $00
harness_cell $7E1A01, $02
; The 1-based block number and the mode byte of the frame records.
harness_cell $7E0E21, $01
harness_cell $7E0E21, $02
harness_cell $7E0E21, $03
harness_cell $7E0E22, $00
harness_cell $7E0E22, $02
harness_cell $7E0E22, $11
harness_cell $7E0E22, $16
harness_cell $7E0E22, $40

chunk $8877
; The two fixed strings (stand-in bytes for the harness only).
  .byte $00, $C7, $00, $05, $11, $22, $33, $44, $55, $66, $77, $88, $99, $AA, $FF
  .byte $01, $C7, $00, $05, $12, $23, $34, $45, $56, $67, $78, $89, $9A, $AB, $FF
; One of the two strings at $1702 + Y (Y wraps); X and the data bank kept.
entry fn_04_8895, M1X1, jsl
block $8895
  phb
  phk
  plb
  phx
  lda $0753
  bne :++
  blk
  ldx #$00
: blk
  lda $8877,x
  sta $1702,y
  inx
  iny
  cmp #$FF
  bne :-
  blk
  bra $88BC
: blk
  ldx #$00
: blk
  lda $8886,x
  sta $1702,y
  inx
  iny
  cmp #$FF
  bne :-
; The shared exit: X, then the data bank, pushed by the code reaching it.
entry fn_04_88BC, M1X1, jsl, pushed2
block $88BC
  plx
  plb
at $88BE
  rtl

; ---- Wave offset table ------------------------------------------------------

; The wave phase stays below $0200, as the routine keeps it: a larger one
; would read past the wave table into other banks.
harness_cell $7E0EED, $00
harness_cell $7E0EED, $01

chunk $88BF
.a8
.i8
; 32 signed offsets from the wave table at the phase $0EEC, plus the base
; $0EFD and 8, then seven copies of them: $7F:2000-$7F:21FF.
entry fn_04_88BF, M1X1, jsl
block $88BF
  stz $F6
  rep #$30
  lda $0EEC
  sta $F3
  stz $F7
; Bits 7-14 of the table word as a signed byte; bit 7 of its low byte
; waits in dp $F5 (a word: $F6 is clear).
block $88CA
  ldx $F3
  sep #$20
  lda $048949,x
  and #$80
  sta $F5
  lda $04894A,x
  asl a
  rep #$20
  and #$00FF
  ldy $F5
  beq :+
  blk
  ora #$0001
: blk
  cmp #$0080
  bcc $88EF
block $88EC
  ora #$FF00
block $88EF
  ldx $F7
  clc
  adc $0EFD
  clc
  adc #$0008
  sta $7F2000,x
  lda $F3
  clc
  adc #$0010
  and #$01FF
  sta $F3
  inx
  inx
  stx $F7
  cpx #$0040
  bne $88CA
block $8911
  lda $0EEC
  clc
  adc #$0004
  and #$01FF
  sta $0EEC
  sep #$30
  phb
  lda #$7F
  pha
  plb
  rep #$20
  ldy #$3E
block $8929
  lda $2000,y
  sta $2040,y
  sta $2080,y
  sta $20C0,y
  sta $2100,y
  sta $2140,y
  sta $2180,y
  sta $21C0,y
  dey
  dey
  bpl $8929
block $8945
  sep #$20
  plb
at $8948
  rtl
; The wave table (stand-in words for the harness only; the first three are
; the offsets -128, 127 and 0).
at $8949
  .word $4000, $3F80, $007F
  .repeat 253, i
  .word ((i + 3) * 2311 + 157) & $7FFF
  .endrepeat

; ---- Map column streamer ----------------------------------------------------

; Column mode 0, 1 or another value; the column buffer's fill offset stays
; in bank $7F; the map column index near the end of a screen and of the
; map; rows left and the row's map index of the expansion loop in range.
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_dp_cell $5C, $02
harness_cell $7F2001, $00
harness_cell $7F2001, $01
harness_cell $7E0ED9, $0F
harness_cell $7E0ED9, $70
harness_cell $7E0ED9, $7F
harness_cell $7E0ED9, $80
harness_cell $7E0ED9, $EF
harness_cell $7E0EDA, $00
harness_cell $7E0EDA, $0A
harness_cell $7E0EDC, $00
harness_cell $7E0EDC, $01
harness_dp_cell $F7, $01
harness_dp_cell $F7, $0E
harness_dp_cell $F8, $00
harness_dp_cell $01, $00
harness_dp_cell $01, $0A

; The branches of the shared body stay in the body that takes them.
carried_inline $8B72
carried_inline $8BA4

; One metatile column at the column address pair dp $F3-$F4.
entry fn_04_8B49, M1X1, jsl
block $8B49
  phb
  phk
  plb
  bra $8B59
; The same at the column 288 pixels right of the view, when $0EDC allows.
entry fn_04_8B4E, M1X1, jsl
block $8B4E
  phb
  phk
  plb
  lda $0EDC
  beq $8B85
block $8B56
  jsr $8C77
block $8B59
  phx
  phy
  lda $0ED6
  and #$80
  sta $0ED6
  lda $5C
  bne $8B72
block $8B67
  jsr $8C28
block $8B6A
  lda #$06
  sta $0773
  jmp $8B7E
; The mode test, with DB, X and Y pushed.
entry fn_04_8B72, M1X1, jsl, pushed3
block $8B72
  cmp #$01
  bne $8B83
block $8B76
  jsr $8B87
block $8B79
  lda #$01
  sta $0ED4
block $8B7E
  lda #$01
  sta $0EDE
block $8B83
  ply
  plx
block $8B85
  plb
at $8B86
  rtl

; Both tile columns of one metatile column into the column buffer at
; $7F:2000, then the next map column and column address.
entry fn_04_8B87, M1X1, jsr
block $8B87
  rep #$30
  lda #$000E
  sta $F7
  lda $0ED9
  sta $00
  lda $7F2000
  tax
  lda $F3
  xba
  sta $7F2002,x
  inc a
  sta $7F203C,x
; One row: the metatile's four tile words.
; X starts below $200 in the harness (xsel512): an offset into the column
; buffer, whose stores would otherwise reach past work RAM.
entry fn_04_8BA4, M0X0, jsr, xsel512
block $8BA4
  phx
  ldx $00
  lda $7F3000,x
  and #$00FF
  asl a
  asl a
  asl a
  tay
  plx
  lda $BD09,y
  sta $7F2004,x
  lda $BD0B,y
  sta $7F2006,x
  lda $BD0D,y
  sta $7F203E,x
  lda $BD0F,y
  sta $7F2040,x
  inx
  inx
  inx
  inx
  lda $00
  clc
  adc #$0010
  sta $00
  dec $F7
  bne $8BA4
  blk
  lda $7F2000
  tax
  lda #$FFFF
  sta $7F2076,x
  txa
  clc
  adc #$0074
  sta $7F2000
; The next map column: the next screen after column 15, the first again
; after the twelfth screen.
  lda $0ED9
  clc
  adc #$0001
  and #$000F
  bne $8C0F
block $8C00
  lda $0ED9
  and #$FFF0
  clc
  adc #$00E0
  sta $0ED9
  bra $8C12
block $8C0F
  inc $0ED9
block $8C12
  lda $0ED9
  cmp #$0A80
  bcc $8C1D
  blk
  stz $0ED9
block $8C1D
  lda $F3
  clc
  adc #$0200
  sta $F3
  sep #$30
at $8C27
  rts

; Column mode 0: one tile in each of two columns, in the second buffer.
entry bank_04_8C28, M1X1, jsr
block $8C28
  rep #$30
  ldx $1A00
  lda $F3
  sta $1A02,x
  clc
  adc #$0100
  sta $1A08,x
  clc
  adc #$0100
  sta $F3
  lda #$0100
  sta $1A04,x
  sta $1A0A,x
  lda $F3
  bit #$0200
  bne $8C57
block $8C4F
  lda #$2C2C
  ldy #$2C2D
  bra $8C5D
block $8C57
  lda #$2C2E
  ldy #$2C2F
block $8C5D
  sta $1A06,x
  tya
  sta $1A0C,x
  lda #$FFFF
  sta $1A0E,x
  lda $1A00
  clc
  adc #$000C
  sta $1A00
  sep #$30
at $8C76
  rts

; The column 288 pixels right of the view position $0EEE.
entry fn_04_8C77, M1X1, jsr
block $8C77
  rep #$30
  lda $0EEE
  clc
  adc #$0120
  xba
  sta $F3
  sep #$30
; The pixel position in dp $F3 (high) and $F4 (low) as the column address
; on row 4 of the 64-column map at VRAM $5800.
entry fn_04_8C85, M1X1, jsr
block $8C85
  lda $F3
  and #$01
  bne $8C8F
block $8C8B
  lda #$58
  bra $8C91
block $8C8F
  lda #$5C
block $8C91
  sta $F3
  lda $F4
  lsr a
  lsr a
  lsr a
  clc
  adc #$80
  sta $F4
at $8C9D
  rts

chunk $8CEA
; The two patch-stripe pointers, then the patch: the stripe copied whole,
; its three record addresses following the map cursor $0EF4.
  .word $AE00, $AE26
entry bank_04_8CEE, M1X1, jsl
block $8CEE
  phb
  phk
  plb
  lda #$04
  sta $F5
  lda $0EE6
  and #$01
  asl a
  tax
  rep #$30
  lda $8CEA,x
  sta $F3
  ldx $1700
  ldy #$0000
: blk
  lda [$F3],y
  sta $1702,x
  inx
  inx
  iny
  iny
  cmp #$FFFF
  bne :-
  blk
  ldx $1700
  lda $0EF4
  bit #$0020
  beq :+
  blk
  and #$0FDF
  eor #$0400
  sta $0EF4
; 22 rows down, one column right; the second record wraps into the other
; screen, the third does not.
: blk
  clc
  adc #$02C1
  and #$0FDF
  xba
  sta $1702,x
  xba
  inc a
  bit #$0020
  beq :+
  blk
  and #$0FDF
  eor #$0400
: blk
  xba
  sta $170E,x
  xba
  inc a
  xba
  sta $171A,x
  lda $1700
  clc
  adc #$0024
  sta $1700
  sep #$30
  stz $0EE6
  lda #$06
  sta $0773
  plb
  bra $8D70
  .res $8D70 - *, $FF
at $8D70
  rtl

; The four-tile column beside the caller's, by the word 10 bytes before the
; second buffer's fill position: the first kind once until $0ECE is
; cleared, the second kind while $0ECF allows it.
; The harness's second buffer: its fill position at 0, the word before it
; each kind's code or another, the two flags and the column set or not.
harness_for $8D71, $8D71
harness_seeds 128
harness_cell $7E1A00, $00
harness_cell $7E19F8, $24
harness_cell $7E19F8, $A4
harness_cell $7E19F8, $08
harness_cell $7E19F8, $00
harness_cell $7E19F9, $00
harness_cell $7E19F9, $10
harness_cell $7E19F9, $0A
harness_cell $7E0ECE, $00, 2
harness_cell $7E0ECE, $01
harness_cell $7E0ECF, $00
harness_cell $7E0ECF, $01, 2
harness_dp_cell $43, $00
harness_dp_cell $43, $01
harness_dp_cell $44, $00
harness_cell $7E0ECC, $00
harness_cell $7E0ECC, $01
harness_cell $7E0ECD, $00
harness_for_all
entry fn_04_8D71, M0X0, jsl
.a16
.i16
block $8D71
  ldy $1A00
  lda $19F8,y
  cmp #$0024
  beq :+
  blk
  cmp #$10A4
  beq :+
  blk
  cmp #$0A08
  beq :++
; Nothing queued.
quit_8D71:
  blk
  rtl
: blk
  lda $0ECE
  and #$00FF
  bne quit_8D71
  blk
  inc $0ECE
  ldx $1700
  lda $0ECC
  dec a
  and #$041F
  clc
  adc #$0340
  xba
  sta $1702,x
  lda #$0780
  sta $1704,x
  lda #$0A0D
  sta $1706,x
  lda #$0A1D
  sta $1708,x
  lda #$0A0F
  sta $170A,x
  lda #$0A1F
  sta $170C,x
  jmp $8E06
: blk
  sep #$20
  lda $0ECF
  rep #$20
  beq quit_8D71
  blk
  stz $0ECE
  lda $43
  bne :+
  blk
  lda $0ECC
  beq quit_8D71
: blk
  ldx $1700
  lda $0ECC
  clc
  adc #$0340
  xba
  sta $1702,x
  lda #$0780
  sta $1704,x
  lda #$0A0C
  sta $1706,x
  lda #$0A1C
  sta $1708,x
  lda #$0A0E
  sta $170A,x
  lda #$0A1E
  sta $170C,x
block $8E06
  lda #$FFFF
  sta $170E,x
  txa
  clc
  adc #$000C
  sta $1700
at $8E14
  rtl
.a8
.i8

; ---- Command dispatch -------------------------------------------------------

; The command stream lies in work RAM for the harness: a stream in another
; bank could reach I/O registers, whose open bus the two runs see apart.
harness_dp_cell $FC, $7E

chunk $8E15
.a8
.i16
; The next command of the stream at [dp $FA] + Y + 2: its handler address
; into dp $00-$01, then the untranslated code at $8E40 with X = dp $9E,
; Y = dp $F7 and the caller's data bank still pushed.
entry bank_04_8E15, M1X0, jsl
block $8E15
  phb
  phk
  plb
  iny
  iny
  lda $FA
  sta $F3
  lda $FB
  sta $F4
  lda $FC
  sta $F5
  lda [$F3],y
  rep #$20
  and #$007F
  tax
  sep #$20
  lda $8E43,x
  sta $00
  lda $8E44,x
  sta $01
  sep #$10
.i8
  ldx $9E
  ldy $F7
handover $8E40
; For the harness only: the code at $8E40 pulls the data bank the front
; half pushed and returns; then the handler table.
  plb
  rtl
  nop
at $8E43
  .word $9000, $9010, $9020, $9030, $9040, $9050, $9060, $9070
.a8
.i8

interpreted fn_04_92E7, $92E7
chunk $927E
; Offsets of the first three record blocks at $9DEB (stand-in bytes).
  .word $0000, $0008, $000E

chunk $93B4
; Words from src + X to $1A02 + Y through the $FFFF word (the INC makes it
; zero); the loop a block at addr, or where it stands.
.macro copy_words src, addr
  .local loop
loop:
  .ifblank addr
    blk
  .else
    block addr
  .endif
  lda src,x
  sta $1A02,y
  inx
  inx
  iny
  iny
  inc a
  bne loop
.endmacro

; The frame, the block at $9DAD, the $0E21st block of $9DEB and the mode's
; extra blocks into the second buffer; the caller pushed DB, X and Y.
; Never entered in decimal mode (binary): the chain's loops end on sums
; that BCD adds do not reach.
entry fn_04_93B4, M1X1, jsl, pushed3_binary
block $93B4
  lda #$06
  sta $0773
  rep #$30
  stz $0ECB
  stz $1310
  stz $1312
  ldy $1A00
  lda #$C709
  sta $1A02,y
  lda #$12C0
  sta $1A04,y
  lda #$30A2
  sta $1A06,y
  lda #$D809
  sta $1A08,y
  lda #$12C0
  sta $1A0A,y
  lda #$70A2
  sta $1A0C,y
  lda #$A809
  sta $1A0E,y
  lda #$1E40
  sta $1A10,y
  lda #$3078
  sta $1A12,y
  lda #$080B
  sta $1A14,y
  lda #$1E40
  sta $1A16,y
  lda #$B078
  sta $1A18,y
  tya
  clc
  adc #$0018
  tay
  ldx #$0000
  copy_words $9DAD, $9418
block $9425
  dey
  dey
  lda $0E21
  dec a
  and #$00FF
  asl a
  tax
  lda $927E,x
  tax
  copy_words $9DEB, $9434
block $9441
  lda $0E22
  and #$00FF
  cmp #$0011
  bne $945E
  blk
  dey
  dey
  ldx #$0000
  copy_words $AD6F
block $945E
  lda $0E22
  and #$00F0
  beq $9483
  blk
  lda $0E22
  and #$00FF
  cmp #$0016
  beq $9483
  blk
  dey
  dey
  ldx #$0000
  copy_words $AD9B
; The fill offset, the scene palettes, the colour set-up with $0756 at 1,
; then the display cells and BG2's vertical scroll.
; Never entered in decimal mode (binary): the chain's loops end on sums
; that BCD adds do not reach.
entry fn_04_9483, M0X0, jsl, pushed3_binary
block $9483
  sty $1A00
  sep #$30
.a8
.i8
at $9488
  jsr $95E2
block $948B
  dec $073C
  lda #$01
  sta $1200
  stz $1000
  stz $1001
  lda $0756
  sta $EB
  lda #$01
  sta $0756
  lda $0E22
  and #$F0
  beq :+
  blk
  lda #$04
: blk
  sta $0744
  lda $0E22
  cmp #$02
  bne $94BB
  blk
  lda #$03
  sta $0744
block $94BB
  jsl $049A88
block $94BF
  dec $1200
  lda $EB
  sta $0756
  stz $0E22
  lda #$17
  sta $120B
  lda #$06
  sta $0773
  stz $0E20
  stz $0EDE
  stz $0ED2
  stz $0ED3
  stz $2110
  stz $2110
  ply
  plx
  plb
at $94E9
  rtl

interpreted fn_04_94EA, $94EA
interpreted fn_04_956B, $956B

; ---- Scene palettes, metatile map build and first columns -------------------

; The saved scene, the scene number (12 alternates with 25 or 1), the
; selection that picks between them and adds to the starting screen, the
; two cells that bring in the built-in palette.
harness_cell $7E0E65, $00
harness_cell $7E0E65, $0C
harness_dp_cell $DB, $00
harness_dp_cell $DB, $01
harness_dp_cell $DB, $0C
harness_dp_cell $DB, $12
harness_dp_cell $DB, $19
harness_cell $7E075F, $00
harness_cell $7E075F, $03
harness_cell $7E075F, $05
harness_cell $7E075F, $06
harness_cell $7E075F, $08
harness_cell $7E02F8, $00
harness_cell $7E02F8, $01
harness_cell $7E0753, $00
harness_cell $7E0753, $01
; The palette copy's source pointer stays in ROM.
harness_dp_cell $03, $80
harness_dp_cell $03, $C0

; The direct page below $0F00, so that its cells stay clear of the CGRAM
; mirror the palettes are copied into.
harness_dp_page $00
harness_dp_page $05
harness_dp_page $0A
harness_dp_page $0E

; Branches into the next entries stay in the body that takes them.
carried_inline $960A
carried_inline $96CF
carried_inline $9743

chunk $95E2
.a8
.i8
; The scene number: a saved one first; scene 12 alternates with 25 (or 1).
harness_for $95E2, $95E2
harness_seeds 64
harness_cell $7E0E65, $00, 2
harness_cell $7E0E65, $0C
harness_dp_cell $DB, $00
harness_dp_cell $DB, $0C, 2
harness_dp_cell $DB, $19
harness_cell $7E075F, $00
harness_cell $7E075F, $03
harness_cell $7E075F, $05
harness_for_all
; Never entered in decimal mode (binary): the chain's loops end on sums
; that BCD adds do not reach.
entry fn_04_95E2, M1X1, jsr, binary
block $95E2
  lda $0E65
  beq $95EE
block $95E7
  sta $DB
  stz $0E65
  bra $960A
block $95EE
  lda $DB
  cmp #$0C
  bne $960A
block $95F4
  sta $0E65
  lda $075F
  beq $9606
block $95FC
  cmp #$03
  beq $9606
block $9600
  lda #$01
  sta $DB
  bra $960A
block $9606
  lda #$19
  sta $DB
; Fifteen palettes by the scene's list into the CGRAM mirror, the built-in
; one over colours 112-127 when $02F8 and $0753 ask for it, then the
; starting map offset.
; Never entered in decimal mode (binary): the chain's loops end on sums
; that BCD adds do not reach.
entry fn_04_960A, M1X1, jsr, binary
block $960A
  rep #$30
  lda $DB
  xba
  and #$FF00
  lsr a
  lsr a
  lsr a
  lsr a
  sta $06
  stz $02
block $961A
  lda $06
  tax
  lda $97CD,x
  and #$00FF
  asl a
  tax
  lda $AE3F,x
  tay
  inc $06
  ldx $02
  lda #$0007
  sta $04
block $9632
  lda $AEC3,y
  sta $1000,x
  lda $AED3,y
  sta $1010,x
  inx
  inx
  iny
  iny
  dec $04
  bpl $9632
; X is dp $02 + $10 after the eight passes.
block $9646
  txa
  clc
  adc #$0010
  sta $02
  cmp #$01E0
  bne $961A
block $9652
  lda $02F8
  and #$00FF
  beq $9699
block $965A
  lda $0753
  and #$00FF
  beq $9699
block $9662
  ldx #$00E0
  ldy #$0000
block $9668
  lda $9679,y
  sta $1000,x
  inx
  inx
  iny
  iny
  cpy #$0020
  bne $9668
block $9677
  bra $9699
; The built-in palette (stand-in colours for the harness only).
at $9679
  .repeat 16, i
  .word $0421 * (i + 1)
  .endrepeat
block $9699
  lda $42
  lsr a
  lsr a
  sta $0EEE
  xba
  and #$00FF
  sta $F3
  lda $075F
  and #$00FF
  asl a
  cmp #$000C
  bcc $96B5
block $96B2
  lda #$0000
block $96B5
  clc
  adc $F3
  sta $F3
  stz $0ED9
block $96BD
  lda $F3
  beq $96CF
block $96C1
  lda $0ED9
  clc
  adc #$00E0
  sta $0ED9
  dec $F3
  bra $96BD
; The column within the screen, the map, and the first columns.
; Never entered in decimal mode (binary): the chain's loops end on sums
; that BCD adds do not reach.
entry fn_04_96CF, M0X0, jsr, binary
block $96CF
  lda $0EEE
  lsr a
  lsr a
  lsr a
  lsr a
  and #$000F
  clc
  adc $0ED9
  sta $0ED9
  cmp #$0A80
  bcc $96E8
block $96E5
  stz $0ED9
block $96E8
  sep #$30
at $96EA
  jsr $973C
; 19 columns from the view position when $0EDC asks for them; the CGRAM
; upload request; the next state.
entry fn_04_96ED, M1X1, jsr
block $96ED
  lda $0EDC
  beq $971B
block $96F2
  lda $0EEF
  sta $F3
  lda $0EEE
  sta $F4
at $96FC
  jsr $8C85
block $96FF
  lda #$13
  sta $F5
block $9703
  jsl $048B49
block $9707
  lda $F4
  cmp #$A0
  bcc $9717
block $970D
  lda $F3
  eor #$04
  sta $F3
  lda #$80
  sta $F4
block $9717
  dec $F5
  bne $9703
block $971B
  lda #$01
  sta $1200
  inc $073C
at $9723
  rts

; One 16-colour palette from $04:(dp $02) + Y to $1000 + X.
.a16
.i16
; Y below $FF and X below $200 in the harness: a palette offset and a
; mirror offset, so that neither the read nor the store reaches the I/O
; range.
entry bank_04_9724, M0X0, jsr, ysel255_xsel512
block $9724
  lda #$0004
  sta $04
  lda #$0010
  sta $00
block $972E
  lda [$02],y
  sta $1000,x
  iny
  iny
  inx
  inx
  dec $00
  bne $972E
block $973B
  rts
.a8
.i8

; The metatile map at $7F:3000: cleared, then the placement list decoded.
; Never entered in decimal mode (binary): the chain's loops end on sums
; that BCD adds do not reach.
entry fn_04_973C, M1X1, jsr, binary
block $973C
  phb
  lda #$7F
  pha
  plb
  ldx #$00
; The clearing loop, with the caller's data bank pushed.
; Never entered in decimal mode (binary): the chain's loops end on sums
; that BCD adds do not reach.
entry fn_04_9743, M1X1, jsr, pushed_binary
block $9743
  stz $3000,x
  stz $3100,x
  stz $3200,x
  stz $3300,x
  stz $3400,x
  stz $3500,x
  stz $3600,x
  stz $3700,x
  stz $3800,x
  stz $3900,x
  stz $3A00,x
  dex
  bne $9743
block $9767
  plb
  phb
  phk
  plb
  lda #$7F
  sta $F5
  stz $F6
  rep #$30
  lda #$3000
  sta $F3
  ldy #$0000
  stz $F8
; One entry: a next-screen entry ($7FFF-$FFFE: the compare leaves N set)
; moves the pointer on a screen; the value goes to the cell, and with the
; fill flag down the column to row 13.
block $977D
  ldx $F8
  lda $B683,x
  cmp #$FFFF
  beq $97C9
block $9787
  bpl $9793
block $9789
  pha
  lda $F3
  clc
  adc #$00E0
  sta $F3
  pla
block $9793
  pha
  and #$00FF
  tay
  pla
  asl a
  asl a
  lda #$0000
  rol a
  sta $F6
  sep #$20
  inx
  lda $B683,x
  and #$3F
  sta $F7
block $97AB
  lda $F7
  sta [$F3],y
  lda $F6
  beq $97C1
block $97B3
  tya
  and #$F0
  cmp #$D0
  beq $97C1
block $97BA
  tya
  clc
  adc #$10
  tay
  bra $97AB
block $97C1
  rep #$20
  inc $F8
  inc $F8
  bra $977D
block $97C9
  sep #$30
  plb
at $97CC
  rts

; ---- Fixed colour and sprite palette set-up ---------------------------------

; The cells that choose the table colour or $522A and the sprite palette.
harness_cell $7E0743, $00
harness_cell $7E0743, $01
harness_cell $7E0744, $00
harness_cell $7E0744, $01
harness_cell $7E0744, $04
harness_cell $7E0744, $05
harness_cell $7E0254, $00
harness_cell $7E0254, $01
harness_cell $7E0756, $00
harness_cell $7E0756, $01
harness_cell $7E0756, $02
harness_dp_cell $BA, $00
harness_dp_cell $BA, $03
harness_dp_cell $BA, $05

carried_inline $9AB7

chunk $99ED
; The colour table and the four sprite palettes (stand-in words for the
; harness only).
  .word $0000, $7FFF, $001F, $03E0, $7C00, $2108, $4210, $6318
at $99FD
  .repeat 64, i
  .word $0100 + i * $0111
  .endrepeat
.a8
.i8
; Advances the state byte and runs the set-up, unless $0E22 holds it back.
harness_for $9A7D, $9A7D
harness_cell $7E0E22, $00, 3
harness_cell $7E0E22, $01
harness_for_all
entry fn_04_9A7D, M1X1, jsl
block $9A7D
  lda $0E22
  beq $9A85
  blk
  jmp $9B34
block $9A85
  inc $073C
; The colour number from $0744 or dp $BA; the table colour unless $0743,
; $0744 bit 2 and $075A bit 7 all allow the fixed $522A.
entry fn_04_9A88, M1X1, jsl
block $9A88
  phb
  phk
  plb
  phx
  lda $0744
  bne $9A93
block $9A91
  lda $BA
block $9A93
  rep #$30
  and #$00FF
  asl a
  tay
  lda $0743
  and #$00FF
  beq $9AB7
block $9AA2
  lda $0744
  and #$0004
  bne $9AB7
block $9AAA
  lda $075A
  and #$0080
  bne $9AB7
block $9AB2
  lda #$522A
  bra $9ABA
; The colour's three fields as COLDATA bytes; the 16-bit stores overlap, so
; $0EE3 ends at 0. Colour 0 of the mirror is the scratch cell.
; Y below $FF in the harness: a colour offset into the table, whose read
; would otherwise reach the I/O range.
entry fn_04_9AB7, M0X0, jsl, pushed2_ysel255
block $9AB7
  lda $99ED,y
block $9ABA
  sta $1000
  lda $1000
  and #$001F
  clc
  adc #$0020
  sta $0EE0
  lda $1000
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  and #$001F
  clc
  adc #$0040
  sta $0EE1
  lda $1000
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  and #$001F
  clc
  adc #$0080
  sta $0EE2
  lda #$0000
  sta $1000
; Sprite palette 7 from one of four, unless $0254 holds it; the upload
; request; X and the data bank the set-up pushed.
entry fn_04_9AF9, M0X0, jsl, pushed2
block $9AF9
  sep #$30
  lda $0254
  bne $9B32
block $9B00
  ldy #$00
  lda $0753
  beq $9B09
block $9B07
  ldy #$20
block $9B09
  lda $0756
  cmp #$02
  bne $9B15
block $9B10
  tya
  clc
  adc #$40
  tay
block $9B15
  rep #$20
  ldx #$00
block $9B19
  lda $99FD,y
  sta $11E0,x
  lda $9A0D,y
  sta $11F0,x
  inx
  inx
  iny
  iny
  cpx #$10
  bne $9B19
block $9B2D
  sep #$20
  inc $1200
block $9B32
  plx
  plb
block $9B34
  rtl

; ---- Tile-map column set-up -------------------------------------------------

harness_cell $7E0EF6, $00
harness_cell $7E0EF6, $10
; The scroll so that the first column ahead is column 0 or not, for both
; distances.
harness_for $9B35, $9B35
harness_cell $7E0EFD, $C0
harness_cell $7E0EFD, $E0
harness_cell $7E0EFD, $E8
harness_cell $7E0EFD, $10
harness_cell $7E0EFD, $55
harness_for_all

; The columns ahead of the position (twice as far for class 3), their
; source and destination cells, then the columns appended.
entry fn_04_9B35, M1X1, jsl
block $9B35
  phb
  phk
  plb
  phx
  phy
  pha
  lda #$20
  sta $00
  lda $BA
  cmp #$03
  bne $9B47
block $9B45
  asl $00
block $9B47
  lda $0EFD
  clc
  adc $00
  and #$F0
  lsr a
  lsr a
  sta $0EF7
  lsr a
  sta $00
  lda $00
  bne $9B6E
; Column 0: the two maps take turns.
block $9B5B
  lda $0EF6
  beq $9B67
block $9B60
  stz $0EF6
  lda #$14
  bra $9B7B
block $9B67
  lda #$10
  sta $0EF6
  bra $9B7B
block $9B6E
  lda $0EFE
  and #$01
  beq $9B79
block $9B75
  lda #$10
  bra $9B7B
block $9B79
  lda #$14
block $9B7B
  sta $01
  lda $0EFE
  and #$0F
  ldx $00
  bne $9B87
block $9B86
  inc a
block $9B87
  inc a
  asl a
  asl a
  asl a
  sta $0EF8
at $9B8E
  jsr $9BBC
block $9B91
  pla
  ply
  plx
  plb
at $9B95
  rtl

; The same cells for the position itself; the map byte left in A.
entry fn_04_9B96, M1X1, jsr
block $9B96
  lda $0EFD
  and #$F0
  lsr a
  lsr a
  sta $0EF7
  lsr a
  sta $00
  lda $0EFE
  asl a
  asl a
  asl a
  sta $0EF8
  lda $0EFE
  and #$01
  beq $9BB7
block $9BB3
  lda #$14
  bra $9BB9
block $9BB7
  lda #$10
block $9BB9
  sta $01
at $9BBB
  rts

; ---- Screen update requests: the column list ------------------------------

; The class value's word: 3 doubles the count, so only while its high byte
; (another object's cell) is 0. The column cells and the list's end offset
; stay small and even, so that each batch keeps to bank $7F.
harness_dp_cell $BA, $02
harness_dp_cell $BB, $00
harness_dp_cell $BB, $01
harness_cell $7E0EF7, $00
harness_cell $7E0EF7, $3E
harness_cell $7E0EF7, $40
harness_cell $7E0EF8, $00
harness_cell $7E0EF8, $07
harness_cell $7E0EF8, $DF
harness_cell $7E0EFA, $01
harness_cell $7E0EFA, $02
harness_cell $7E0EFB, $00
harness_cell $7F0000, $00
harness_cell $7F0000, $84
harness_cell $7F0001, $00
; The direct page of the column set-up and list clear of the column cells
; $0EF7-$0EFB (over them the counts never run out).
harness_for $9B35, $9C54
harness_dp_page $00
harness_dp_page $05
harness_dp_page $0A
; The row loop entered on its own: a column's rows left or fewer.
harness_for $9C13, $9C13
harness_dp_cell $02, $00
harness_dp_cell $02, $10
harness_dp_cell $02, $20
harness_dp_cell $03, $00
harness_for_all

chunk $9BBC
; 4 or 8 tile-map columns appended to the column list at $7F:0000, each the
; 33 words of one buffer column (the 33rd lands in the next slot), its row
; 31 forced to $0024, then the terminator and the request.
carried_inline $9C13
entry fn_04_9BBC, M1X1, jsr
block $9BBC
  rep #$30
  lda #$0004
  sta $0EFA
  lda $BA
  cmp #$0003
  bra :+
  .res 1, $FF
: bne $9BD1
block $9BCE
  asl $0EFA
block $9BD1
  lda $7F0000
  tay
block $9BD6
  lda $00
  bit #$0020
  beq $9BE8
block $9BDD
  lda $00
  clc
  adc #$0400
  and #$1400
  sta $00
block $9BE8
  lda $00
  sec
  sbc #$0800
  tyx
  sta $7F0002,x
  lda #$0020
  sta $02
  lda $0EF7
  bit #$0040
  nop
  beq $9C0E
block $9C01
  lda $0EF7
  clc
  adc #$0800
  and #$FF00
  sta $0EF7
block $9C0E
  ldx $0EF7
  stx $04
; The row loop, also entered on its own with the loop's registers and
; cells; its caller's return address is the frame's. Y starts below 200 in
; the harness: the list's write offset, whose stores at $7F:0000 + Y would
; otherwise run past bank $7F.
entry fn_04_9C13, M0X0, jsr, ysel200
block $9C13
  lda $7E2000,x
  tyx
  sta $7F0004,x
  iny
  iny
  lda $04
  clc
  adc #$0040
  sta $04
  tax
  dec $02
  bpl $9C13
block $9C2B
  lda #$0024
  tyx
  sta $7F0000,x
  inc $0EF7
  inc $0EF7
  inc $00
  dec $0EFA
  bne $9BD6
block $9C40
  tya
  sta $7F0000
  lda #$FFFF
  tyx
  sta $7F0002,x
  sep #$30
  lda #$01
  sta $0EF9
at $9C54
  rts

chunk $9DAD
; Stand-in record words for the harness: the fixed block, three numbered
; blocks, and the two extra blocks.
  .word $1109, $0280, $2001, $FFFF
chunk $9DEB
  .word $2209, $0180, $3002, $FFFF
  .word $3309, $0180, $FFFF
  .word $4409, $0380, $3003, $3004, $FFFF
chunk $AD6F
  .word $5509, $0180, $4001, $FFFF
chunk $AD9B
  .word $6609, $0180, $5001, $FFFF
chunk $AE00
; The two patch stripes: three 12-byte records and $FFFF each.
  .word $0000, $0580, $0101, $0102, $0103, $0104
  .word $0000, $0580, $0105, $0106, $0107, $0108
  .word $0000, $0580, $0109, $010A, $010B, $010C
  .word $FFFF
  .word $0000, $0580, $0201, $0202, $0203, $0204
  .word $0000, $0580, $0205, $0206, $0207, $0208
  .word $0000, $0580, $0209, $020A, $020B, $020C
  .word $FFFF

; ---- Map tables -------------------------------------------------------------

chunk $B683
; The placement list (stand-in entries for the harness only): a filled
; column from row 5, a single cell, a next-screen entry, a filled column
; from row 14, $7FFF, the end.
  .word $4155, $0203, $8312, $C7E5, $7FFF, $FFFF

chunk $BD09
; The metatile table (stand-in words for the harness only).
  .repeat 256, i
  .word $2000 + i
  .endrepeat

; ---- Scene code lookup and header decode ------------------------------------

chunk $C00B
; The lookup, its code into $0750 and its group (bits 5-6) into dp $5C and A.
entry fn_04_C00B, M1X1, jsl
block $C00B
  phb
  phk
  plb
at $C00E
  jsl $04C01F
block $C012
  sta $0750
  and #$60
  asl a
  asl a
  rol a
  rol a
  sta $5C
  plb
at $C01E
  rtl

; The entry code: base offset of the selection plus the sub-index; a
; selection of 8 or more starts again at 0.
entry fn_04_C01F, M1X1, jsl
block $C01F
  phb
  phk
  plb
  ldy $075F
  cpy #$08
  bcc $C034
block $C029
  stz $0760
  stz $075C
  ldy #$00
  sty $075F
; The table read, also entered on its own with the caller's bank pushed
; above the return address.
entry fn_04_C034, M1X1, jsl, pushed
block $C034
  lda $C11C,y
  clc
  adc $0760
  tay
  lda $C124,y
  plb
at $C040
  rtl

; Decode $0750: group, entry number, the first data pointer, the scene
; number and its class, the command-stream pointer and its two header bytes.
entry fn_04_C041, M1X1, jsl
block $C041
  phb
  phk
  plb
  stz $BA
  lda $0750
  and #$60
  asl a
  asl a
  rol a
  rol a
  sta $5C
  tay
  lda $0750
  and #$1F
  sta $074F
  lda $C148,y
  clc
  adc $074F
  tay
  lda $C14C,y
  sta $FD
  lda $C16E,y
  sta $FE
  lda #$04
  sta $FF
  ldy $5C
  lda $C190,y
  clc
  adc $074F
  sta $DB
  tay
  cmp #$1C
  bcs $C08C
; Class: 28 and up three increments, 25-27 two, 3-24 one; 2 falls into
; all three, 0 and 1 none.
block $C080
  cmp #$19
  bcs $C08E
block $C084
  cmp #$03
  bcs $C090
block $C088
  cmp #$02
  bcc $C092
block $C08C
  inc $BA
block $C08E
  inc $BA
block $C090
  inc $BA
block $C092
  lda $C194,y
  sta $FA
  lda $C1B6,y
  sta $FB
  lda #$04
  sta $FC
  ldy #$00
  lda [$FA],y
  pha
  and #$07
  cmp #$04
  bcc $C0B2
block $C0AB
  lda #$04
  sta $0744
  lda #$00
block $C0B2
  sta $0741
  pla
  pha
  and #$38
  lsr a
  lsr a
  lsr a
  sta $0710
  pla
  and #$C0
  asl a
  rol a
  rol a
  sta $0715
  ldy #$01
  lda [$FA],y
  pha
  and #$0F
  sta $0727
  pla
  pha
  and #$30
  lsr a
  lsr a
  lsr a
  lsr a
  cmp #$01
  bne $C0E0
block $C0DE
  lda #$00
block $C0E0
  sta $0742
  pla
  and #$C0
  clc
  rol a
  rol a
  rol a
  cmp #$03
  bne $C0F3
block $C0EE
  sta $0743
  lda #$00
block $C0F3
  sta $0733
at $C0F6
  jsr $C10B
; Past the two header bytes to the command stream, within the bank.
block $C0F9
  clc
  lda $FA
  adc #$02
  sta $FA
  lda $FB
  adc #$00
  sta $FB
  stz $0EE8
  plb
at $C10A
  rtl

; Scene $12 sets $0236 while $0743 is clear.
entry fn_04_C10B, M1X1, jsr
block $C10B
  lda $0743
  bne $C11B
block $C110
  lda $DB
  cmp #$12
  bne $C11B
block $C116
  lda #$01
  sta $0236
block $C11B
  rts

; ---- Screen update requests: uploads, palette row, display set-up ---------

; The palette choice, the record pair and the battery-RAM mark; the
; tile-string buffer's fill offset stays in low work RAM.
harness_cell $70000F, $00
harness_cell $70000F, $01
harness_cell $7E1700, $00
harness_cell $7E1700, $10
harness_cell $7E06D5, $18
harness_cell $7E06D5, $78
harness_cell $7E06D5, $19
harness_cell $7E06D5, $FF
harness_cell $7E0BA5, $00
harness_cell $7E0BA5, $01
harness_cell $7E1601, $00
harness_cell $7E1601, $02
harness_dp_cell $09, $08
harness_dp_cell $09, $09
harness_cell $7E0F83, $00
harness_cell $7E0F83, $09
harness_cell $7E0F83, $0A

chunk $D800
; APU command 4 in mailbox 1 while it is empty, at $06D5 = $18 or $78 with
; bits 0-2 of dp $09 clear; then the tile upload request.
carried_inline $D820
harness_for $D800, $D800
harness_seeds 64
harness_for_all
entry fn_04_D800, M1X1, jsl
block $D800
  lda $0BA5
  bne $D859
block $D805
  lda $06D5
  cmp #$18
  beq $D810
block $D80C
  cmp #$78
  bne $D820
block $D810
  lda $09
  and #$07
  bne $D820
block $D816
  lda $1601
  bne $D820
block $D81B
  lda #$04
  sta $1601
; 256 bytes from bank $0A, block $06D5 >> 3 ($4000 higher with $0EC2 set),
; to VRAM words $6000.
entry fn_04_D820, M1X1, jsl
block $D820
  stz $028E
  inc $028E
  rep #$20
  lda $06D5
  and #$00FF
  lsr a
  lsr a
  lsr a
  clc
  adc #$0080
  xba
  sta $028F
  lda #$6000
  sta $0295
  lda #$0100
  sta $0293
  sep #$20
  lda $0EC2
  beq $D854
block $D84C
  lda $0290
  ora #$40
  sta $0290
block $D854
  lda #$0A
  sta $0291
block $D859
  rtl
; Six bytes no entry reaches.
  .res $D860 - *, $FF

; Colours 176-191 of the CGRAM mirror from one of two palettes, the upload
; request, then the display set-up.
; The selection word $0753-$0754 zero or not.
harness_for $D860, $D860
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0754, $00
harness_for_all
entry bank_04_D860, M1X1, jsl
block $D860
  rep #$20
  ldx #$1E
block $D864
  lda $0753
  beq $D86F
block $D869
  lda $04D8A3,x
  bra $D873
block $D86F
  lda $04D883,x
block $D873
  sta $1160,x
  dex
  dex
  bpl $D864
block $D87A
  sep #$20
  inc $1200
at $D87F
  jsr $D8C3
block $D882
  rtl

chunk $D8C3
; BG2 scroll, the layers and one ROM record appended to the tile-string
; buffer: record ($0753 x 2) + bit 3 of $075F, which $07FC overrides while
; the battery RAM has no mark.
entry bank_04_D8C3, M1X1, jsr
block $D8C3
  phb
  phk
  plb
  phx
  lda #$FF
  sta $0EEE
  stz $0EEF
  stz $0BA3
  lda #$15
  sta $120B
  lda #$02
  sta $120C
  rep #$10
  lda $075F
  pha
  lda f:$70000F
  bne $D8F2
block $D8E8
  lda $07FC
  beq $D8F2
block $D8ED
  lda #$0C
  sta $075F
block $D8F2
  lda #$00
  xba
  lda $0753
  asl a
  asl a
  sta $00
  lda $075F
  and #$08
  lsr a
  lsr a
  ora $00
  tay
  pla
  sta $075F
  ldx $D926,y
  txy
  ldx $1700
; The record up to its end mark, which is copied too.
block $D911
  lda $D92E,y
  sta $1702,x
  inc a
  beq $D91E
block $D91A
  inx
  iny
  bra $D911
block $D91E
  stx $1700
  sep #$10
  plx
  plb
at $D925
  rts
; Stand-in record offsets and records for the harness only; the third
; record ends early at its $FF.
  .word $0000, $0007, $000D, $0010
  .byte $58, $20, $00, $03, $11, $22, $FF
  .byte $58, $40, $00, $01, $33, $FF
  .byte $59, $00, $FF
  .byte $5A, $00, $00, $01, $44, $FF

chunk $DBDA
; ---- Timed sequencers and their sprite figure -----------------------------
; The step sequencer: one call's worth of the current step; a step that has
; run out fetches the next from the set $70:000F and $0753 select.
; A step running or run out; the battery mark and the set; the step index
; before the step that ends the set, the one before the table's 0.
harness_for $DBDA, $DBDA
harness_seeds 64
harness_cell $7E0F85, $00, 2
harness_cell $7E0F85, $01
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0F84, $00
harness_cell $7E0F84, $01
harness_cell $7E0F84, $02
harness_for_all
entry bank_04_DBDA, M1X1, jsl
block $DBDA
  phx
  lda $0F85
  bne $DC1B
block $DBE0
  lda f:$70000F
  beq $DBE9
block $DBE6
  lda $0753
block $DBE9
  asl a
  asl a
  asl a
  ora $0F84
  tax
  inc $0F84
  lda $0F84
  cmp #$03
  bne $DC02
block $DBFA
  lda #$FF
  sta a:$00A1
  stz $043D
block $DC02
  lda $04DC3F,x
  bne $DC11
block $DC08
  inc $0772
  stz $0705
  stz a:$005D
block $DC11
  sta $0F85
  lda $04DC4F,x
  sta $0F86
block $DC1B
  dec $0F85
  lda $0F86
  and #$08
  asl a
  asl a
  asl a
  asl a
  sta $0D
  ldy $0F86
  lda $0723
  beq $DC3D
block $DC31
  lda $0219
  cmp #$A2
  bcc $DC3D
block $DC38
  lda #$A2
  sta $0219
block $DC3D
  plx
at $DC3E
  rtl
; Stand-in step durations and flag bytes for the harness only.
  .byte $03, $00, $01, $02, $05, $01, $00, $04
  .byte $02, $01, $00, $03, $01, $01, $02, $00
  .byte $08, $F7, $00, $08, $FF, $10, $08, $00
  .byte $00, $08, $08, $F7, $01, $02, $04, $08

; The phase sequencer: a phase that has run out gives way to the next, and
; the phase's handler runs next on the interpreter, returning to the caller.
; A phase running or run out, and the phase before the fifth.
harness_for $DC5F, $DC5F
harness_cell $7E0F88, $00, 2
harness_cell $7E0F88, $05
harness_cell $7E0F87, $00
harness_cell $7E0F87, $02
harness_cell $7E0F87, $04, 2
harness_for_all
entry bank_04_DC5F, M1X1, jsl
block $DC5F
  dec $0F88
  lda $0F88
  bpl $DC7D
block $DC67
  inc $0F87
  ldx $0F87
  cpx #$05
  bne $DC76
block $DC71
  lda #$A0
  sta $0219
block $DC76
  lda $04DCB4,x
  sta $0F88
block $DC7D
  lda $0F87
  asl a
  tax
  lda $04DC91,x
  sta $00
  lda $04DC92,x
  sta $01
handover $DC8E
; For the harness only: the handler's jump stands in as a return.
  rtl
  .res $DCB4 - *, $FF
; Stand-in phase durations for the harness only.
  .byte $00, $01, $80, $81, $02, $00, $03

; The figure (sprites 44-45) with its phase tile and, on request, the icon
; (sprites 120-123).
; The phase with the blinking tile (3) or another, the blink bit, and the
; sprite entry $0B58 names at the figure's hidden tile $F6 or not.
harness_for $DCBB, $DCBB
harness_cell $7E0F87, $00
harness_cell $7E0F87, $03, 2
harness_cell $7E0F87, $05
harness_dp_cell $09, $00
harness_dp_cell $09, $04
harness_cell $7E0B58, $00
harness_cell $7E0B58, $08
harness_cell $7E0802, $F6
harness_cell $7E0802, $00
harness_cell $7E080A, $F6
harness_cell $7E080A, $00
harness_for_all
entry bank_04_DCBB, M1X1, jsl
block $DCBB
  phx
  lda $03AE
  clc
  adc #$07
  sta $08B0
  sta $08B4
  lda $03B9
  sta $08B1
  clc
  adc #$10
  sta $08B5
  ldx $0F87
  cpx #$03
  bne $DCE9
block $DCDB
  lda $09
  and #$04
  bne $DCE9
block $DCE1
  lda $04DD4E,x
  inc a
  inc a
  bra $DCED
block $DCE9
  lda $04DD4E,x
block $DCED
  sta $08B2
  clc
  adc #$20
  sta $08B6
  lda #$25
  sta $08B3
  sta $08B7
; Only the borrow of the low bytes reaches the high byte.
  lda $021A
  clc
  adc #$07
  sec
  sbc a:$0042
  lda a:$0079
  sbc a:$0043
  ora #$02
  sta $0CB0
  sta $0CB4
  ldx $0B58
  lda $0802,x
  cmp #$F6
  bne $DD28
block $DD20
  lda #$F0
  sta $0801,x
  sta $0805,x
block $DD28
  lda $25
  beq $DD4C
block $DD2C
  lda #$1C
  sta $09E3
  sta $09E7
  sta $09EB
  sta $09EF
  lda #$80
  sta $09E2
  inc a
  sta $09E6
  lda #$90
  sta $09EA
  inc a
  sta $09EE
block $DD4C
  plx
at $DD4D
  rtl
; Stand-in figure tiles for the harness only.
  .byte $40, $42, $44, $46, $48, $4A, $4C

; The next of ten 2 KB chunks into the pending VRAM transfer record.
entry bank_04_DD55, M1X1, jsl
block $DD55
  lda $0F83
  cmp #$0A
  bcs $DD86
block $DD5C
  phb
  phk
  plb
  phx
  asl a
  tax
  inc $0F83
  lda $DD87,x
  sta $0287
  rep #$20
  lda #$0800
  sta $0288
  lda $DDAF,x
  sta $028A
  lda $DD9B,x
  sta $0285
  sep #$20
  inc $0B76
  plx
  plb
block $DD86
  rtl

; ---- Set-up steps -----------------------------------------------------------

chunk $DE2D
; A fixed set of cells, in this order.
entry bank_04_DE2D, M1X1, jsl
block $DE2D
  lda #$2E
  sta $25
  lda #$80
  sta $32
  lda #$01
  sta $19
  lda $78
  sta $82
  lda $0219
  sta $0223
  lda #$01
  sta a:$00C5
  lda #$18
  sta $0241
  stz a:$0067
  stz $020C
at $DE53
  rtl

; The scene step cells; with no save mark $075F and $0E24 are saved,
; cleared while $07FC is zero, and restored.
harness_for $DE54, $DE54
harness_cell $7E07FC, $00
harness_cell $7E07FC, $01
harness_for_all
entry bank_04_DE54, M1X1, jsl
block $DE54
  lda f:$70000F
  bne :++
  blk
  lda $075F
  pha
  lda $0E24
  pha
  lda $07FC
  bne :+
  blk
  stz $0E24
  stz $075F
: blk
  pla
  sta $0E24
  pla
  sta $075F
: blk
  lda #$01
  sta $0F82
  stz $0F83
  stz $0717
  bra $DE8A
  .res $DE8A - *, $FF
at $DE8A
  rtl

chunk $DE8B
; ---- Sprite scene player --------------------------------------------------

; Scene steps the three scripts hold: script 2's lists run to step 14, and
; step 14's entries in the other scripts' tables are offsets of lists too
; (the stand-in lists below are laid out so); with steps past that a
; script would read its own code as sprite lists, and a list it reads so
; can reach the I/O range, whose open bus the two runs see apart. Step 4
; comes before script 2's step 5, 8 before the last of scripts 1 and 3.
harness_for $DE8B, $DE8B
harness_seeds 128
harness_cell $7E075F, $07
harness_cell $7E075F, $08
harness_cell $7E075F, $0C
harness_cell $7E0F89, $00
harness_cell $7E0F89, $5F
harness_cell $7E0F89, $60, 2
harness_for_all
harness_cell $7E0F80, $00
harness_cell $7E0F80, $01
harness_cell $7E0F80, $04
harness_cell $7E0F80, $05
harness_cell $7E0F80, $07
harness_cell $7E0F80, $08, 2
harness_cell $7E0F80, $09, 2
harness_cell $7E0F80, $0E
harness_cell $7E0F81, $00
harness_cell $7E0F81, $02
harness_cell $7E0F81, $FF
harness_cell $7E0F89, $00
harness_cell $7E0F89, $5F
harness_cell $7E0F89, $60
harness_cell $7E0EEE, $00
harness_cell $7E0EEE, $01
harness_cell $7E0BA3, $00
harness_cell $7E0BA3, $BF
harness_cell $7E0BA3, $C0
harness_cell $7E075F, $07
harness_cell $7E075F, $0C

; One list of 4-byte records from $E2FA + X into the sprite buffer from
; offset Y, up to the record whose first byte is $FF: vertical + $80,
; horizontal + $C0 (the second list adds $0753 four times after it, with
; the carry each addition leaves), the tile, the attribute with $20 and,
; below tile $80, $0753; size select in the companion byte.
.macro scene_list second
  .local loop, done
loop:
  blk
  lda $E2FA,x
  cmp #$FF
  beq done
  blk
  clc
  adc #$80
  sta $0801,y
  lda $E2FB,x
  clc
  adc #$C0
  .ifnblank second
    clc
    adc $0753
    adc $0753
    adc $0753
    adc $0753
  .endif
  sta $0800,y
  lda $E2FC,x
  sta $0802,y
  stz $00
  cmp #$80
  bcs :+
  blk
  lda $0753
  sta $00
: blk
  lda $E2FD,x
  ora #$20
  ora $00
  sta $0803,y
  lda #$02
  sta $0C00,y
  inx
  inx
  inx
  inx
  iny
  iny
  iny
  iny
  bra loop
done:
  blk
.endmacro

; One script's copy of the scene step, with its tables and its last step;
; loop_to non-blank: script 2's rule (step 5 clears the phase counter, 15
; goes back to loop_to, and every step from loop_to on is final). The copies
; keep their own addresses, so each yields at its own blocks.
.macro scene_copy durations, list1, list2, last, loop_to, fd43_site, e221_site, ret
  .local advanced, final_done
  phb
  phk
  plb
  jsl $04871F
  blk
  ldx $0F80
  lda $0F81
  cmp durations,x
  bcc advanced
  blk
  stz $0F81
  inc $0F80
  lda $0F80
  .ifblank loop_to
    cmp #last
    bcc advanced
    blk
    bne :+
    blk
    stz $0F89
  : blk
    lda #last
    sta $0F80
  .else
    cmp #$05
    bne :+
    blk
    stz $0F89
  : blk
    cmp #$0F
    bcc advanced
    blk
    lda #loop_to
    sta $0F80
  .endif
advanced:
  blk
  inc $0F81
  rep #$10
  lda #$00
  xba
  lda $0F80
  asl a
  tay
  ldx list2,y
  stx $ED
  ldx list1,y
  ldy #$0004
  scene_list
  ldx $ED
  scene_list second
  lda $0F80
  .ifblank loop_to
    cmp #last
    bne final_done
  .else
    cmp #loop_to
    bcc final_done
  .endif
  blk
  sep #$10
at fd43_site
  jsr $FD43
; Sprite 0 from the phase counter p: position $E259[(p >> 3) & 3] + $B0,
; height $60 - (p >> 2), tile $E255[(p >> 5) & 3]; p counts 0-$60.
  blk
  lda $0F89
  lsr a
  lsr a
  lsr a
  and #$03
  tax
  lda $E259,x
  clc
  adc #$B0
  sta $0800
  lda $0F89
  lsr a
  lsr a
  sta $00
  lda #$60
  sec
  sbc $00
  sta $0801
  lda $0F89
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  and #$03
  tax
  lda $E255,x
  sta $0802
  lda #$26
  sta $0803
  stz $0C00
  inc $0F89
  cpx #$03
  bne :+
  blk
  stz $0F89
: blk
  bra final_done
  .res 2, $FF
final_done:
  blk
  sep #$10
at e221_site
  jsr $E221
  blk
  plb
at ret
  rtl
.endmacro

; One scene step per call: the script from the battery-RAM mark and $075F,
; each with its own copy of the step.
entry bank_04_DE8B, M1X1, jsl
block $DE8B
  lda f:$70000F
  beq $DE94
block $DE91
  jmp $DFBF
block $DE94
  scene_copy $E25D, $E280, $E2B4, $08, , $DF6D, $DFBA, $DFBE
block $DFBF
  lda $075F
  cmp #$08
  bcc $DFC9
block $DFC6
  jmp $E0F6
block $DFC9
  scene_copy $E266, $E280, $E2C6, , $06, $E0A4, $E0F1, $E0F5
block $E0F6
  scene_copy $E276, $E2A0, $E2E6, $09, , $E1CF, $E21C, $E220

; After each step with $0753 set: the figure whose entry 1 shows tile $EE
; is redrawn as tiles $82, $83, $85, $89, entry 1 two pixels left and
; entry 2 eight pixels right of it.
entry bank_04_E221, M1X1, jsr
block $E221
  lda $0753
  beq $E254
block $E226
  lda $0806
  cmp #$EE
  bne $E254
block $E22D
  lda $0804
  sec
  sbc #$02
  sta $0804
  lda #$82
  sta $0806
  lda #$83
  sta $080A
  lda $0804
  clc
  adc #$08
  sta $0808
  lda #$85
  sta $080E
  lda #$89
  sta $0812
  nop
block $E254
  rts
; Stand-in tables and sprite lists for the harness only: tiles and
; positions of sprite 0, the three duration tables, the five list tables
; (offsets 0, 9 and 14 of the lists: two records, one, none).
  .byte $A0, $A2, $A4, $A6
  .byte $00, $08, $10, $18
  .byte $01, $00, $02, $01, $03, $00, $01, $02, $01
  .byte $02, $01, $00, $01, $01, $02, $00, $01, $03, $01, $00, $02, $01, $01, $00, $FF
  .byte $01, $02, $00, $01, $01, $00, $02, $01, $03, $01
  .word 0, 9, 14, 0, 9, 14, 0, 9, 14, 0, 9, 14, 0, 9, 14, $FFFF
  .word 9, 0, 14, 0, 0, 9, 14, 9, 0, 0
  .word 14, 9, 0, 0, 14, 9, 0, 9, 0
  .word 0, 14, 9, 9, 0, 14, 0, 0, 9, 14, 0, 9, 14, 0, 9, $FFFF
  .word 9, 9, 0, 14, 0, 9, 0, 14, 9, 0
  .byte $10, $20, $EE, $01, $18, $28, $90, $02, $FF
  .byte $00, $F0, $05, $00, $FF
  .byte $FF

; ---- VRAM loads and scroll reset --------------------------------------------

chunk $ECCA
; The pending transfer record: two 2 KB chunks from $1E:C000 (or $1E:D000
; for selection 7) to VRAM words $7800 on.
; Selection 7 or another, also 7 with a high byte in the word ($0107).
harness_for $ECCA, $ECCA
harness_cell $7E075F, $07, 2
harness_cell $7E075F, $06
harness_cell $7E0760, $00
harness_cell $7E0760, $01
harness_for_all
entry bank_04_ECCA, M1X1, jsl
block $ECCA
  lda #$1E
  sta $0287
  rep #$20
  lda #$0800
  sta $0288
  lda #$7800
  sta $028A
  lda $075F
  and #$00FF
  cmp #$0007
  bne :+
  blk
  lda #$D000
  bra :++
: blk
  lda #$C000
: blk
  sta $0285
  sep #$20
  stz $0F7D
  stz $0F7E
  stz $0F7F
  stz $0B9C
  lda #$02
  sta $0B76
at $ED06
  rtl

; The record retargeted to VRAM words $7C00, its source from the table at
; $ED5A by selection; the chunk count stays.
entry bank_04_ED07, M1X1, jsl
block $ED07
  phx
  lda #$1E
  sta $0287
  rep #$20
  lda #$0800
  sta $0288
  lda #$7C00
  sta $028A
  lda $075F
  and #$00FF
  asl a
  tax
  lda f:$04ED5A,x
  sta $0285
  sep #$20
  plx
at $ED2D
  rtl

; 16 KB from $07:8000 to VRAM words $6000 on, through channel 0.
entry fn_04_ED2E, M1X1, jsl
block $ED2E
  lda #$80
  sta $2115
  rep #$20
  lda #$6000
  sta $2116
  lda #$1801
  sta $4300
  lda #$8000
  sta $4302
  ldx #$07
  stx $4304
  lda #$4000
  sta $4305
  ldx #$01
  stx $420B
  sep #$20
at $ED59
  rtl

chunk $FBA4
; ---- Set-up step that runs on into untranslated code ----------------------
; APU command $0F, $03CE from $0754, $0B9C-$0BBE cleared through dp $00,
; $0B9C = 1, $0BA6 - 1, and the table entry of $075F in dp $00-$01 for the
; code at $FBE1.
entry bank_04_FBA4, M1X1, jsl
block $FBA4
  lda #$0F
  sta $1600
  lda $0754
  eor #$01
  asl a
  asl a
  asl a
  asl a
  clc
  adc #$E0
  clc
  adc #$08
  sta $03CE
  stz $00
  lda #$0B
  sta $01
  ldy #$9C
  lda #$00
: blk
  sta ($00),y
  iny
  cpy #$BF
  bne :-
  blk
  inc $0B9C
  dec $0BA6
  lda $075F
  asl a
  tax
  lda $FBE4,x
  sta $00
  lda $FBE5,x
  sta $01
handover $FBE1
; For the harness only: the code there stands in as a return.
  rtl

chunk $FCFD
; A sprite pair at the position A - 8 - $0042 (16 bits): entries 64 + Y/4
; and 66 + Y/4, attribute $2D, large, bit 8 of the position when it lies
; outside 0-255.
entry bank_04_FCFD, M1X1, jsr
block $FCFD
  rep #$20
  sec
  sbc #$0008
  sec
  sbc a:$0042
  sta $01
  sep #$20
  sta $0900,y
  sta $0908,y
  lda #$2D
  sta $0903,y
  sta $090B,y
  lda $02
  beq :+
  blk
  lda #$01
: blk
  ora #$02
  sta $0D00,y
  sta $0D08,y
  nop
at $FD28
  rts

chunk $FD43
; The scene's last-step countdown: the delay $0EEE, then $0BA3 up to $C0
; (queueing the closing record on reaching it), then the transition step.
entry bank_04_FD43, M1X1, jsr
block $FD43
  lda $0EEE
  beq $FD4C
block $FD48
  dec $0EEE
at $FD4B
  rts
block $FD4C
  lda $0BA3
  cmp #$C0
  bcs $FD61
block $FD53
  inc $0BA3
  lda $0BA3
  cmp #$C0
  bne $FD60
block $FD5D
  jsr $FD74
block $FD60
  rts
block $FD61
  jsl $048600
block $FD65
  rts
; Bytes no entry reaches.
  .res $FD74 - *, $FF

; The closing record at the head of the tile-string buffer (its fill offset
; stays), written through D = $1700: VRAM $5AF1, ten tiles; then APU
; command $15 on port 3.
entry bank_04_FD74, M1X1, jsr
block $FD74
  phd
  pea $1700
  pld
  rep #$20
  lda #$F15A
  sta $02
  lda #$1300
  sta $04
  lda #$0019
  sta $06
  lda #$001E
  sta $08
  lda #$001C
  sta $0A
  lda #$0011
  sta $0C
  lda #$0028
  sta $0E
  lda #$001C
  sta $10
  lda #$001D
  sta $12
  lda #$000A
  sta $14
  lda #$001B
  sta $16
  lda #$001D
  sta $18
  sep #$20
  lda #$FF
  sta $1A
  lda #$15
  sta $1603
  pld
at $FDC3
  rts

chunk $FDC4
; Both bytes of the BG1-BG3 scroll registers to 0.
entry fn_04_FDC4, M1X1, jsl
block $FDC4
  stz $073F
  stz $0740
  stz $210D
  stz $210D
  stz $210E
  stz $210E
  stz $210F
  stz $210F
  stz $2110
  stz $2110
  stz $2111
  stz $2111
  stz $2112
  stz $2112
at $FDEE
  rtl
