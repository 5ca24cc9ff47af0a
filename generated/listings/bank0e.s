; Program 4, bank $0E: the video and work-area set-up $8000 and the work
; block reset $82EE, the curve offset table $834E, the fixed colour and last
; palette $98B8-$9934, and the selector look-up and data pointers
; $C34C-$C47E. The rows of this bank not listed here stay on the
; interpreter.
.include "kit.inc"
data_bank $0E

; ---- Video and work-area set-up -----------------------------------------------

harness_for $8000, $8000
harness_cell $700008, $02
harness_cell $700008, $40
harness_cell $700008, $3F
harness_cell $700009, $01
harness_cell $700009, $03
harness_cell $700009, $FF
harness_for_all
; The saved position table (stand-in bytes for the harness only).
harness_rom $0FE06D, $11, $22, $33, $44, $55, $66, $77, $88
harness_rom $0FE075, $99, $AA, $BB, $CC, $DD, $EE, $F0, $F1

chunk $8000
; The start-up's PPU registers, the saved position corrected through the
; cartridge table (battery RAM rewritten), the work cells and list heads,
; and three graphics blocks into VRAM on DMA channel 0. One block.
entry fn_0E_8000, M1X1, jsl
block $8000, 495
  lda #$01
  sta $028C
  lda #$03
  sta $0F0B
  stz $028E
  stz $0E67
  lda $700009
  sta $0E24
  sta $7FFB01
  lda $700008
  sta $075F
  sta $7FFB00
  asl a
  asl a
  clc
  adc $700009
  tax
  lda $0FE06D,x
  sta $700009
  sta $7FFB02
  sta $0760
  lda #$03
  sta $2101
  lda #$01
  sta $2107
  lda #$09
  sta $2108
  lda #$59
  sta $2109
  stz $210A
  lda #$11
  sta $210B
  lda #$05
  sta $210C
  stz $2133
  stz $0770
  stz $0772
  lda #$00
  sta $7FFFFF
  sta $073F
  sta $0740
  sta $210D
  sta $210D
  sta $210E
  sta $210E
  sta $210F
  sta $210F
  sta $2110
  sta $2110
  sta $2111
  sta $2111
  sta $2112
  sta $2112
  lda #$09
  sta $120D
  stz $0E7E
  lda #$10
  sta $120B
  stz $120C
  stz $1204
  stz $1205
  stz $1206
  stz $1209
  lda #$20
  sta $120A
  lda #$20
  sta $0EE0
  lda #$40
  sta $0EE1
  lda #$80
  sta $0EE2
  stz $1203
  lda #$80
  sta $1201
  stz $0154
  stz $15E5
  stz $0E7F
  stz $0776
  sta $0722
  stz $0E67
  stz $BA
  stz $0EC9
  stz $0ED6
  stz $0EF9
  stz $0ED4
  stz $1200
  stz $0773
  stz $028D
  rep #$20
  lda #$0000
  sta $001000
  sta $001100
  lda #$FFFF
  sta $1702
  sta $7F0002
  sta $7F2002
  phd
  lda #$4300
  tcd
  ldx #$80
  stx $2115
  lda #$1801
  sta $4300
  lda #$1000
  sta $2116
  lda #$8000
  sta $02
  ldy #$10
  sty $4304
  lda #$4000
  sta $05
  ldx #$01
  stx $420B
  lda #$6000
  sta $2116
  lda #$8000
  sta $02
  ldy #$07
  sty $4304
  lda #$4000
  sta $05
  stx $420B
  lda #$5000
  sta $2116
  lda #$F800
  sta $02
  ldy #$0C
  sty $4304
  lda #$0800
  sta $05
  stx $420B
  pld
  sep #$20
  nop
  nop
at $8170
  rtl

; ---- Work block reset ------------------------------------------------------------

chunk $82EE
; Clears $05D0-$069F sixteen bytes a pass, then the thirteen cells of $66.
entry bank_0E_82EE, M1X0, jsl
block $82EE
  sep #$10
  ldx #$00
blk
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
  bne $82F2
blk
  lda #$66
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
at $834D
  rtl

; ---- Curve offset table ------------------------------------------------------------

harness_for $834E, $834E
harness_cell $7E0EEC, $00
harness_cell $7E0EEC, $FE
harness_cell $7E0EEC, $07
harness_cell $7E0EED, $00
harness_cell $7E0EED, $01
harness_cell $7E0EED, $35
harness_for_all

; 32 entries of the curve, 16 bytes apart from the phase on, each with the
; base and 8 added, then repeated eight times; the phase steps by 4.
entry fn_0E_834E, M1X1, jsl
block $834E
  stz $F6
  rep #$30
  lda $0EEC
  sta $F3
  stz $F7
blk
  ldx $F3
  sep #$20
  lda $0E83D8,x
  asl a
  rol a
  and #$01
  sta $F5
  lda $0E83D9,x
  asl a
  rep #$20
  clc
  ldx $F7
  adc $F5
  and #$00FF
  cmp #$0080
  bcc :+
blk
  ora #$FF00
: blk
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
  inc $F7
  inc $F7
  lda $F7
  cmp #$0040
  bne $8359
blk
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
blk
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
  bpl $83B8
blk
  sep #$20
  plb
at $83D7
  rtl
; The curve (stand-in words for the harness only: the product reads the
; image's). Entry k's bytes are chosen so that the value at a wrong offset
; differs from the right one.
at $83D8
  .repeat 256, k
  .byte (k * 37 + 11) & $FF, (k * 53 + 5) & $FF
  .endrepeat

; ---- Selector look-up and data pointers ------------------------------------------------

chunk $C34C
; The selector of the two index cells into $0750, its kind into dp $5C and
; $BA ($BA = 3 for index pair 7/3).
entry fn_0E_C34C, M1X1, jsl
block $C34C
  phb
  phk
  plb
at $C34F
  jsl $0EC374
block $C353
  sta $0750
  and #$60
  asl a
  rol a
  rol a
  rol a
  sta $5C
  sta $BA
  lda $075F
  cmp #$07
  bne $C372
block $C367
  lda $0760
  cmp #$03
  bne $C372
block $C36E
  lda #$03
  sta $BA
block $C372
  plb
at $C373
  rtl

; The selector byte of the index pair; a first index from 13 on resets the
; three index cells first.
entry fn_0E_C374, M1X1, jsl
block $C374
  phb
  phk
  plb
  ldy $075F
  cpy #$0D
  bcc $C389
block $C37E
  stz $0760
  stz $075C
  ldy #$00
  sty $075F
block $C389
  lda $C499,y
  clc
  adc $0760
  tay
  lda $C4A6,y
  plb
at $C395
  rtl

; The number mapped for kind 1 from first index 9 on: $1F to $09, $1E to
; $1B, the rest plus $1D.
entry fn_0E_C396, M1X1, jsr
block $C396
  pha
  lda $075F
  cmp #$09
  bcc $C3B5
block $C39E
  lda $0750
  and #$60
  cmp #$20
  bne $C3B5
block $C3A7
  pla
  cmp #$1F
  beq $C3B7
block $C3AC
  cmp #$1E
  beq $C3BA
block $C3B0
  clc
  adc #$1D
  bra $C3B6
block $C3B5
  pla
block $C3B6
  rts
block $C3B7
  lda #$09
at $C3B9
  rts
block $C3BA
  lda #$1B
at $C3BC
  rts

; The kind as $C34C makes it, then the two data pointers of the selector
; and the header they lead to.
entry fn_0E_C3BD, M1X1, jsl
block $C3BD
  phb
  phk
  plb
  lda $0750
  and #$60
  asl a
  rol a
  rol a
  rol a
  sta $5C
  sta $BA
  tay
  lda $075F
  cmp #$07
  bne $C3E0
block $C3D5
  lda $0760
  cmp #$03
  bne $C3E0
block $C3DC
  lda #$03
  sta $BA
; Entered here by its own row only, with the data bank byte $C3BD pushed.
entry fn_0E_C3E0, M1X1, jsl, pushed_ysel4
block $C3E0
  lda $0750
  and #$1F
at $C3E5
  jsr $C396
block $C3E8
  sta $074F
  lda $C4EC,y
  clc
  adc $074F
  tay
  lda $C4F0,y
  sta $FD
  lda $C537,y
  sta $FE
  lda #$0E
  sta $FF
  ldy $5C
  lda $C57E,y
  clc
  adc $074F
  sta $DB
  tay
  lda $C582,y
  sta $FA
  lda $C5C9,y
  sta $FB
  lda #$0E
  sta $FC
  ldy #$00
  lda [$FA],y
  pha
  and #$07
  cmp #$04
  bcc :+
blk
  sta $0744
  lda #$00
: blk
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
  clc
  rol a
  rol a
  rol a
  sta $0715
  iny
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
  sta $0742
  pla
  and #$C0
  clc
  rol a
  rol a
  rol a
  cmp #$03
  bne :+
blk
  sta $0743
  lda #$00
: blk
  sta $0733
at $C469
  jsr $C47E
block $C46C
  lda $FA
  clc
  adc #$02
  sta $FA
  lda $FB
  adc #$00
  sta $FB
  stz $0EE8
  plb
at $C47D
  rtl

; $0236 = 1 for the second pointer's index $22, or $23 with dp $42 clear,
; unless $0743 is set.
entry fn_0E_C47E, M1X1, jsr
block $C47E
  lda $0743
  bne $C498
block $C483
  lda $DB
  cmp #$23
  bne $C48F
block $C489
  lda $42
  beq $C493
block $C48D
  bra $C498
block $C48F
  cmp #$22
  bne $C498
block $C493
  lda #$01
  sta $0236
block $C498
  rts

; The look-up tables (stand-in bytes for the harness only: the product
; reads the image's). Every pointer of the second kind leads to a header
; pair of the stand-in area behind the tables.
at $C499
  .byte $02, $04, $06, $01, $03, $05, $07, $00, $08, $0A, $09, $0B, $0C
at $C4A6
  .byte $31, $42, $53, $64, $75, $86, $97, $A8, $B9, $CA, $DB, $EC, $FD, $1E, $2F, $3F
  .repeat 54, k
  .byte (k * 29 + $13) & $7F
  .endrepeat
at $C4EC
  .byte $05, $00, $11, $23
at $C4F0
  .repeat 71, k
  .byte (k * 7 + 1) & $FF
  .endrepeat
at $C537
  .repeat 71, k
  .byte $80 + k
  .endrepeat
at $C57E
  .byte $03, $02, $15, $27
at $C582
  .repeat 71, k
  .byte $10 + (k .mod 40) * 2
  .endrepeat
at $C5C9
  .repeat 71, k
  .byte $C6
  .endrepeat
at $C610
  .repeat 5
  .byte $05, $C0, $03, $80, $FF, $40, $00, $00, $C4, $F3, $3B, $22, $81, $7F, $07, $C5
  .endrepeat

harness_for $C34C, $C47E
harness_cell $7E075F, $07, 2
harness_cell $7E075F, $09, 2
harness_cell $7E075F, $08
harness_cell $7E075F, $0D
harness_cell $7E075F, $20
harness_cell $7E075F, $00
harness_cell $7E0760, $03, 2
harness_cell $7E0760, $05
harness_cell $7E0760, $00
harness_cell $7E0750, $3F
harness_cell $7E0750, $3E
harness_cell $7E0750, $25
harness_cell $7E0750, $5F
harness_cell $7E0750, $7E
harness_cell $7E0750, $1F
harness_cell $7E0743, $00, 2
harness_cell $7E0743, $03
harness_dp_cell $42, $00
harness_dp_cell $42, $05
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_dp_cell $5C, $02
harness_dp_cell $5C, $03
harness_dp_cell $DB, $22
harness_dp_cell $DB, $23
harness_dp_cell $DB, $24
harness_seeds 64
harness_for_all

; ---- Fixed colour and last palette ---------------------------------------------------

harness_for $98B8, $9934
harness_cell $7E0E22, $00, 3
harness_cell $7E0E22, $01
harness_cell $7E0743, $00
harness_cell $7E0743, $03
harness_cell $7E0744, $00
harness_cell $7E0744, $02
harness_cell $7E0744, $03
harness_cell $7E0744, $04
harness_cell $7E075A, $00
harness_cell $7E075A, $80
harness_cell $7E0254, $00, 2
harness_cell $7E0254, $01
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0756, $00
harness_cell $7E0756, $02
harness_cell $7E0756, $03
harness_dp_cell $BA, $00
harness_dp_cell $BA, $03
harness_dp_cell $BA, $05
harness_seeds 48
harness_for_all

chunk $9828
; The colour table and the four palettes (stand-in words for the harness
; only: the product reads the image's).
  .word $0000, $7FFF, $001F, $03E0, $7C00, $2108, $4210, $6318
at $9838
  .repeat 64, i
  .word $0100 + i * $0111
  .endrepeat
; Advances the state index and runs the set-up, unless $0E22 holds it back.
entry fn_0E_98B8, M1X1, jsl
block $98B8, 6
  lda $0E22
  beq $98C0
block $98BD, 3
  jmp $996F
block $98C0, 6
  inc $073C
; The guest runs on into $98C3 within one block: no deadline test here on
; the way from $98B8.
; The colour index from $0744 or dp $BA; the table colour unless $0743,
; bit 2 of $0744 and bit 7 of $075A all allow the fixed $522A.
entry fn_0E_98C3, M1X1, jsl
quiet_block $98C3, 19
  phb
  phk
  plb
  phx
  lda $0744
  bne $98CE
block $98CC, 3
  lda $BA
block $98CE, 20
  rep #$30
  and #$00FF
  asl a
  tay
  lda $0743
  and #$00FF
  beq $98F2
block $98DD, 10
  lda $0744
  and #$0004
  bne $98F2
block $98E5, 10
  lda $075A
  and #$0080
  bne $98F2
block $98ED, 6
  lda #$522A
  bra $98F5
; The table colour; X and the data bank pushed by $98C3 lie above the
; return address.
entry fn_0E_98F2, M0X0, jsl, pushed2_ysel255
block $98F2, 5
  lda $9828,y
; The colour's three fields as COLDATA bytes; the word stores overlap, so
; $0EE3 ends at 0. Colour 0 of the shadow holds the colour meanwhile.
block $98F5, 78
  sta $1000
  and #$001F
  clc
  adc #$0020
  sta $0EE0
  lda $1000
  asl a
  asl a
  asl a
  xba
  and #$001F
  clc
  adc #$0040
  sta $0EE1
  lda $1000
  xba
  lsr a
  lsr a
  and #$001F
  clc
  adc #$0080
  sta $0EE2
  stz $1000
  jmp $9934
  .res $9934 - *, $FF
; The last palette from one of four, unless $0254 holds it back; the
; upload request; X and the data bank pushed by $98C3.
entry fn_0E_9934, M0X0, jsl, pushed2
block $9934, 9
  sep #$30
  lda $0254
  bne $996D
block $993B, 8
  ldy #$00
  lda $0753
  beq $9944
block $9942, 2
  ldy #$20
block $9944, 8
  lda $0756
  cmp #$02
  bne $9950
block $994B, 8
  tya
  clc
  adc #$40
  tay
block $9950, 5
  rep #$20
  ldx #$00
block $9954, 34
  lda $9838,y
  sta $11E0,x
  lda $9848,y
  sta $11F0,x
  inx
  inx
  iny
  iny
  cpx #$10
  bne $9954
block $9968, 9
  sep #$20
  inc $1200
block $996D, 8
  plx
  plb
; $98B8's early return jumps to the RTL.
block $996F, 6
  rtl

; ---- Map column drawing -------------------------------------------------------------

harness_for $85D8, $8714
harness_dp_cell $5C, $00, 2
harness_dp_cell $5C, $01, 2
harness_dp_cell $5C, $02
harness_dp_cell $5C, $FF
harness_dp_cell $F3, $58
harness_dp_cell $F3, $5C
harness_dp_cell $F3, $FF
harness_dp_cell $F4, $80
harness_dp_cell $F4, $82
harness_dp_cell $F4, $9E
harness_cell $7E0EDC, $00
harness_cell $7E0EDC, $01, 2
harness_cell $7E0ED9, $0F
harness_cell $7E0ED9, $AF
harness_cell $7E0ED9, $03
harness_cell $7E0EDA, $00
harness_cell $7E0EDA, $09
harness_cell $7E1A00, $00
harness_cell $7E1A00, $0C
harness_cell $7E1A01, $00
harness_cell $7F2000, $00
harness_cell $7F2000, $74
harness_cell $7F2001, $00
harness_cell $7E0EEE, $E0
harness_cell $7E0EEE, $E8
harness_cell $7E0EEF, $00
harness_cell $7E0EEF, $01
harness_seeds 48
harness_for $8633, $8633
harness_dp_cell $00, $0F
harness_dp_cell $00, $A3
harness_dp_cell $01, $00
harness_dp_cell $01, $09
harness_dp_cell $F7, $01
harness_dp_cell $F7, $05
harness_dp_cell $F7, $0E
harness_dp_cell $F8, $00
harness_for_all
; A few block records (stand-in bytes for the harness only).
harness_rom $0EBB6D, $11, $21, $12, $22, $13, $23, $14, $24
harness_rom $0EBB75, $31, $41, $32, $42, $33, $43, $34, $44

chunk $85D8
; One column position by the drawing mode: two cell-list records (mode 0)
; or two queued map columns (mode 1), the pair two columns on.
carried_inline $8633
entry fn_0E_85D8, M1X1, jsl
block $85D8
  phb
  phk
  plb
  bra $85E8
; The same from the position word, when $0EDC asks for it.
entry fn_0E_85DD, M1X1, jsl
block $85DD
  phb
  phk
  plb
  lda $0EDC
  beq $8614
block $85E5
  jsr $8706
block $85E8
  phx
  phy
  lda $0ED6
  and #$80
  sta $0ED6
  lda $5C
  bne $8601
block $85F6
  jsr $86B7
block $85F9
  lda #$06
  sta $0773
  jmp $860D
; Mode 1 draws into the column queue; other modes nothing. Pulls what
; $85D8 or $85DD pushed.
entry fn_0E_8601, M1X1, jsl, pushed3
block $8601
  cmp #$01
  bne $8612
block $8605
  jsr $8616
block $8608
  lda #$01
  sta $0ED4
block $860D
  lda #$01
  sta $0EDE
block $8612
  ply
  plx
block $8614
  plb
at $8615
  rtl

; The two columns of the map column at $0ED9 into the column queue; the
; map offset one column on (to the next screen after column 15, to 0 at
; $0A80).
entry fn_0E_8616, M1X1, jsr
block $8616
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
; The row loop's head, entered with the loop's registers.
entry fn_0E_8633, M0X0, jsr, xsel255
block $8633
  phx
  ldx $00
  lda $7F3000,x
  and #$00FF
  asl a
  asl a
  asl a
  tay
  plx
  lda $BB6D,y
  sta $7F2004,x
  lda $BB6F,y
  sta $7F2006,x
  lda $BB71,y
  sta $7F203E,x
  lda $BB73,y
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
  bne $8633
blk
  lda $7F2000
  tax
  lda #$FFFF
  sta $7F2076,x
  lda $7F2000
  clc
  adc #$0074
  sta $7F2000
  lda $0ED9
  inc a
  and #$000F
  beq :+
blk
  inc $0ED9
  bra :++
: blk
  lda $0ED9
  and #$FFF0
  clc
  adc #$00E0
  sta $0ED9
: blk
  lda $0ED9
  cmp #$0A80
  bcc :+
blk
  stz $0ED9
: blk
  lda $F3
  clc
  adc #$0200
  sta $F3
  sep #$30
at $86B6
  rts

; Two cell-list records of the column pair's two tile columns.
entry bank_0E_86B7, M1X1, jsr
block $86B7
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
  and #$0200
  beq :+
blk
  lda #$2C2E
  ldy #$2C2F
  bra :++
: blk
  lda #$2C2C
  ldy #$2C2D
: blk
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
at $8705
  rts

; The column pair of the position word + $0120.
entry fn_0E_8706, M1X1, jsr
block $8706
  rep #$30
  lda $0EEE
  clc
  adc #$0120
  xba
  sta $F3
  sep #$30
; No block boundary here on the way from $8706.
entry fn_0E_8714, M1X1, jsr
quiet_block $8714
  lda $F3
  and #$01
  beq $871E
block $871A
  lda #$5C
  bra $8720
block $871E
  lda #$58
block $8720
  sta $F3
  lda $F4
  lsr a
  lsr a
  lsr a
  clc
  adc #$80
  sta $F4
at $872C
  rts

; ---- Decoded map builder and single-palette copy ------------------------------------

harness_for $930F, $930F
harness_dp_cell $02, $00
harness_dp_cell $02, $F0
harness_dp_cell $03, $98
harness_x $00
harness_x $E0
harness_for_all
harness_for $932E, $932E
harness_x $00
harness_x $05
harness_x $01
harness_for_all

chunk $930F
.a16
.i16
; Sixteen colour words from bank $0E at dp $02 + Y to the shadow at $1000 + X.
entry fn_0E_930F, M0X0, jsr, xsel255_ysel255
block $930F
  lda #$000E
  sta $04
  lda #$0010
  sta $00
blk
  lda [$02],y
  sta $1000,x
  iny
  iny
  inx
  inx
  dec $00
  bne $9319
block $9326
  rts

.a8
.i8
; The decoded map buffer cleared, then filled from the command list.
carried_inline $932E
entry fn_0E_9327, M1X1, jsr, binary
block $9327
  phb
  lda #$7F
  pha
  plb
  ldx #$00
; The clearing loop, entered with its count in X and the data bank to
; restore on the stack.
entry fn_0E_932E, M1X1, jsr, pushed_binary
block $932E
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
  bne $932E
block $9352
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
blk
  ldx $F8
  lda $B4E7,x
  cmp #$FFFF
  beq :++++
blk
  bpl :+
blk
  pha
  lda $F3
  clc
  adc #$00E0
  sta $F3
  pla
: blk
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
  lda $B4E7,x
  and #$3F
  sta $F7
: blk
  lda $F7
  sta [$F3],y
  lda $F6
  beq :+
blk
  tya
  and #$F0
  cmp #$D0
  beq :+
blk
  tya
  clc
  adc #$10
  tay
  bra :-
: blk
  rep #$20
  inc $F8
  inc $F8
  bra $9368
: blk
  sep #$30
  plb
at $93B7
  rts
; The map command list (stand-in words for the harness only): a plain
; word, runs from rows 2, 13, 14 and 0, two advancing words, the end.
harness_rom $0EB4E7, $12, $00, $23, $45, $FF, $7F, $E5, $80
harness_rom $0EB4EF, $D4, $C1, $E2, $4A, $0F, $0B, $D5, $47
harness_rom $0EB4F7, $06, $4E, $FF, $FF

; ---- Palette set and map column chain -----------------------------------------------

chunk $91C1
; The palette-set selector: a saved one restored, or $17 and $26 saved and
; replaced by $37 or $3E; then the palettes, the map offset, the decoded
; map and the visible columns.
carried_inline $91F8
entry fn_0E_91C1, M1X1, jsr, binary
block $91C1
  lda $0E65
  beq $91CD
block $91C6
  sta $DB
  stz $0E65
  bra $91F8
block $91CD
  lda $DB
  cmp #$17
  beq $91D9
block $91D3
  cmp #$26
  beq $91D9
block $91D7
  bra $91F8
block $91D9
  sta $0E65
  lda $075F
  beq $91EF
block $91E1
  cmp #$04
  beq $91EF
block $91E5
  cmp #$09
  beq $91EF
block $91E9
  lda #$3E
  sta $DB
  bra $91F8
block $91EF
  lda #$37
  sta $DB
  lda #$03
  sta $0F26
; Colours 0-239 from the set's fifteen palettes, the fixed palette in slot 7
; when $02F8 and $0753 ask for it, and the map offset of the position.
entry fn_0E_91F8, M1X1, jsr, binary
block $91F8
  rep #$30
  lda $DB
  and #$00FF
  asl a
  asl a
  asl a
  asl a
  tay
  sty $06
  stz $02
: blk
  ldy $06
  lda $93B8,y
  and #$00FF
  iny
  sty $06
  asl a
  tax
  ldy $ACA3,x
  ldx $02
  lda #$0007
  sta $04
: blk
  lda $AD27,y
  sta $1000,x
  lda $AD37,y
  sta $1010,x
  inx
  inx
  iny
  iny
  dec $04
  bpl :-
blk
  txa
  clc
  adc #$0010
  sta $02
  cmp #$01E0
  bne :--
blk
  lda $02F8
  beq $9284
blk
  lda $0753
  and #$00FF
  beq $9284
blk
  ldx #$00E0
  ldy #$0000
: blk
  lda $9264,y
  sta $1000,x
  inx
  inx
  iny
  iny
  cpy #$0020
  bne :-
blk
  nop
at $9262
  bra $9284
; The fixed palette of slot 7 (stand-in words for the harness only).
at $9264
  .repeat 16, i
  .word $4000 + i * $0421
  .endrepeat
block $9284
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
  bcc :+
blk
  lda #$0000
: blk
  clc
  adc $F3
  sta $F3
  stz $0ED9
block $92A8
  lda $F3
at $92AA
  beq $92BA
block $92AC
  lda $0ED9
  clc
  adc #$00E0
  sta $0ED9
  dec $F3
at $92B8
  bra $92A8
; The column of the position added to the map offset, the decoded map
; rebuilt, then the visible columns.
entry fn_0E_92BA, M0X0, jsr, binary
block $92BA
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
  bcc :+
blk
  stz $0ED9
: blk
  sep #$30
at $92D5
  jsr $9327
; The nineteen column positions from the position word (when $0EDC asks
; for them), the upload request and the next state.
entry fn_0E_92D8, M1X1, jsr, binary
block $92D8
  lda $0EDC
  beq $9306
block $92DD
  lda $0EEF
  sta $F3
  lda $0EEE
  sta $F4
at $92E7
  jsr $8714
block $92EA
  lda #$13
  sta $F5
block $92EE
  jsl $0E85D8
block $92F2
  lda $F4
  cmp #$A0
  bcc :+
blk
  lda $F3
  eor #$04
  sta $F3
  lda #$80
  sta $F4
: blk
  dec $F5
  bne $92EE
block $9306
  lda #$01
  sta $1200
  inc $073C
at $930E
  rts

harness_for $91C1, $92D8
harness_dp_cell $DB, $17
harness_dp_cell $DB, $26
harness_dp_cell $DB, $20
harness_dp_cell $DB, $00
harness_cell $7E0E65, $00, 3
harness_cell $7E0E65, $17
harness_cell $7E075F, $00
harness_cell $7E075F, $04
harness_cell $7E075F, $05
harness_cell $7E075F, $06
harness_cell $7E075F, $09
harness_cell $7E02F8, $00
harness_cell $7E02F8, $01
harness_cell $7E02F9, $00
harness_cell $7E0753, $00
harness_cell $7E0753, $02
harness_dp_cell $42, $00
harness_dp_cell $42, $C4
harness_dp_cell $43, $00
harness_dp_cell $43, $0D
harness_dp_cell $43, $2A
harness_cell $7E0EDC, $00
harness_cell $7E0EDC, $01, 2
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_dp_cell $5C, $02
harness_cell $7E1A00, $00
harness_cell $7E1A01, $00
harness_cell $7F2000, $00
harness_cell $7F2001, $00
harness_cell $7E0EEE, $F0
harness_cell $7E0EEE, $10
harness_cell $7E0EEF, $00
harness_cell $7E0EEF, $05
harness_cell $7E0ED9, $00
harness_cell $7E0ED9, $70
harness_cell $7E0EDA, $00
harness_cell $7E0EDA, $0A
harness_for_all
; The set table, the palette offsets and two palettes (stand-in bytes for
; the harness only).
harness_rom $0E93B8, $00, $01, $02, $01, $00, $02, $01, $01
harness_rom $0E93C0, $02, $00, $00, $01, $02, $02, $01, $00
harness_rom $0EACA3, $00, $00, $20, $00, $40, $00
harness_rom $0EAD27, $01, $02, $03, $04, $05, $06, $07, $08
harness_rom $0EAD37, $11, $12, $13, $14, $15, $16, $17, $18
harness_rom $0EAD47, $21, $22, $23, $24, $25, $26, $27, $28
harness_rom $0EAD67, $31, $32, $33, $34, $35, $36, $37, $38

; ---- Display rebuild and palette-set table lookup -----------------------------------

chunk $8F35
; The byte of the table at $8E37 for the selector $00DB, into $0F26.
entry fn_0E_8F35, M1X1, jsl
block $8F35, 32
  phb
  phk
  plb
  ldy a:$00DB
  lda $8E37,y
  sta $0F26
  plb
at $8F42
  rtl

chunk $905C
; The palettes and map columns rebuilt, the state index taken back, the
; fixed colour of the colour index the selectors choose, and the display
; cells; pulls the Y, X and data bank its caller left on the stack.
entry fn_0E_905C, M0X0, jsl, pushed3_binary_ysel255
block $905C, 14
  sty $1A00
  sep #$30
  jsr $91C1
block $9064, 41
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
  beq $9085
block $9083, 2
  lda #$04
block $9085, 12
  sta $0744
  lda $0E22
  cmp #$02
  bne $9094
block $908F, 6
  lda #$03
  sta $0744
block $9094, 7
  lda $DB
  cmp #$08
  bne $909F
block $909A, 6
  lda #$01
  sta $0744
block $909F, 8
  jsl $0E98C3
block $90A3, 67
  dec $1200
  lda $EB
  sta $0756
  stz $0E22
  lda #$17
  sta $120B
  lda #$06
  sta $0773
  stz $0EDE
  stz $0ED2
  stz $0ED3
  stz $2110
  stz $2110
  ply
  plx
  plb
at $90CA
  rtl

harness_for $905C, $905C
harness_cell $7E0E22, $12
harness_cell $7E0E22, $22
harness_cell $7E0E22, $02
harness_cell $7E0E22, $00
harness_dp_cell $DB, $05
harness_dp_cell $DB, $08
harness_dp_cell $DB, $00
harness_dp_cell $DB, $17
harness_cell $7E0756, $02
harness_cell $7E0756, $00
harness_cell $7E0254, $00
harness_cell $7E0254, $01
harness_cell $7E0EDC, $00, 2
harness_cell $7E0EDC, $01
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_dp_cell $5C, $02
harness_cell $7E1A00, $00
harness_cell $7E1A01, $00
harness_cell $7F2000, $00
harness_cell $7F2001, $00
harness_cell $7E0E65, $00
harness_cell $7E0E65, $17
harness_cell $7E075F, $04
harness_cell $7E075F, $06
harness_dp_cell $42, $00
harness_dp_cell $43, $00
harness_dp_cell $43, $0D
harness_cell $7E0743, $00
harness_cell $7E0743, $03
harness_cell $7E0744, $00
harness_for_all
harness_rom $0E8E37, $51, $52, $53, $54, $55, $56, $57, $58
harness_rom $0E8E6E, $6E

; ---- Update-list record writers -------------------------------------------------------

harness_for $877D, $88A2
harness_cell $7E1700, $00
harness_cell $7E1700, $24
harness_cell $7E1701, $00
harness_cell $7E0EE6, $02
harness_cell $7E0EE6, $03
harness_cell $7E0EF4, $1E
harness_cell $7E0EF4, $1F
harness_cell $7E0EF4, $3F
harness_cell $7E0EF4, $20
harness_cell $7E0EF5, $00
harness_cell $7E0EF5, $0C
harness_cell $7E1A00, $0C
harness_cell $7E1A01, $00
harness_cell $7E1A04, $24
harness_cell $7E1A04, $A4
harness_cell $7E1A04, $08
harness_cell $7E1A04, $00
harness_cell $7E1A05, $00
harness_cell $7E1A05, $10
harness_cell $7E1A05, $0A
harness_cell $7E0ECE, $00, 2
harness_cell $7E0ECE, $01
harness_cell $7E0ECF, $00
harness_cell $7E0ECF, $05, 2
harness_cell $7E0ECC, $00
harness_cell $7E0ECC, $10
harness_cell $7E0ECD, $00
harness_dp_cell $43, $00
harness_dp_cell $43, $07
harness_dp_cell $44, $00
harness_seeds 64
harness_for_all
; The two templates (stand-in words for the harness only): three records
; and the end word, and a shorter one.
harness_rom $0EF000, $00, $00, $80, $07, $01, $01, $02, $01
harness_rom $0EF008, $03, $01, $04, $01, $00, $00, $80, $07
harness_rom $0EF010, $05, $01, $06, $01, $07, $01, $08, $01
harness_rom $0EF018, $00, $00, $80, $07, $09, $01, $0A, $01
harness_rom $0EF020, $0B, $01, $0C, $01, $FF, $FF
harness_rom $0EF030, $00, $00, $80, $07, $21, $02, $22, $02
harness_rom $0EF038, $FF, $FF

chunk $8779
; The addresses of the two templates (stand-in words for the harness only).
  .word $F000, $F030
; One of two templates onto the end of the update list, its three address
; words from the position word $0EF4.
entry bank_0E_877D, M1X1, jsl
block $877D, 48
  phb
  phk
  plb
  lda #$0E
  sta $F5
  lda $0EE6
  and #$01
  asl a
  rep #$30
  and #$00FF
  tay
  lda $8779,y
  sta $F3
  ldx $1700
  ldy #$0000
block $879B, 26
  lda [$F3],y
  sta $1702,x
  iny
  iny
  inx
  inx
  cmp #$FFFF
  bne $879B
block $87A9, 15
  ldx $1700
  lda $0EF4
  and #$0020
  beq $87C0
block $87B4, 16
  lda $0EF4
  and #$0FDF
  eor #$0400
  sta $0EF4
block $87C0, 33
  lda $0EF4
  clc
  adc #$02C1
  and #$0FDF
  tay
  xba
  sta $1702,x
  iny
  tya
  and #$0020
  beq $87DE
block $87D6, 10
  tya
  and #$0FDF
  eor #$0400
  tay
block $87DE, 62
  tya
  xba
  sta $170E,x
  iny
  tya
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
at $87FE
  rtl

.a16
.i16
; One record for the cell-list words $0024 and $10A4, once until $884F
; clears the guard.
carried_inline $88A2
entry fn_0E_87FF, M0X0, jsl
block $87FF, 15
  ldy $1A00
  lda $19F8,y
  cmp #$0024
  beq $880F
block $880A, 5
  cmp #$10A4
at $880D
  bne $884F
block $880F, 10
  lda $0ECE
  and #$00FF
  beq $881A
block $8817, 3
  jmp $88A2
block $881A, 85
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
at $884D
  bra $8894
; For the word $0A08 with the second guard set: both guards cleared and,
; unless dp $43 and $0ECC are both 0, the companion record.
entry fn_0E_884F, M0X0, jsl
block $884F, 5
  cmp #$0A08
  bne $88A2
block $8854, 10
  lda $0ECF
  and #$00FF
  beq $88A2
block $885C, 11
  stz $0ECE
  lda $43
  bne $8868
block $8863, 7
  lda $0ECC
  beq $88A2
block $8868, 69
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
; $87FF's record ends here too; in $884F's guest block this runs on.
block $8894, 21
  lda #$FFFF
  sta $170E,x
  txa
  clc
  adc #$000C
  sta $1700
; The routines' common return, a row of its own.
entry fn_0E_88A2, M0X0, jsl
block $88A2, 6
  rtl
.a8
.i8

; ---- Command dispatch and the row-fill command ------------------------------------------

harness_for $88C0, $8D11
harness_x $03
harness_x $05
harness_x $80
harness_dp_cell $9E, $03
harness_dp_cell $F7, $02
harness_dp_cell $FA, $00
harness_dp_cell $FA, $F0
harness_dp_cell $FB, $C6
harness_dp_cell $FC, $0E
harness_dp_cell $F3, $10
harness_dp_cell $F3, $FF
harness_dp_cell $F4, $C6
harness_dp_cell $F5, $0E
harness_cell $7E1305 + 6, $00
harness_cell $7E1305 + 6, $07
harness_cell $7E1305 + 7, $00
harness_cell $7E1305 + 10, $02
harness_cell $7E1305 + 11, $00
harness_cell $7E1405, $01
harness_cell $7E1406, $00
harness_cell $7E1303, $80
harness_cell $7E1303, $05, 2
harness_cell $7E1303, $00
harness_cell $7E1305, $05
harness_cell $7E1305, $00
harness_cell $7E0725, $00
harness_cell $7E0725, $02, 3
harness_cell $7E0726, $1F
harness_cell $7E0726, $03
harness_cell $7E06AC, $4E
harness_cell $7E06AC, $22
harness_cell $7E06AC, $70
harness_cell $7E06AC, $66
harness_cell $7E06AC, $FC
harness_seeds 96
harness_for_all
; The address table of $88C0 and the row table (stand-in bytes for the
; harness only).
harness_rom $0E88EE, $10, $90, $11, $91, $12, $92, $13, $93
; In place of the interpreted code at $88EB, the PLB and RTL its path ends
; with (harness only).
harness_rom $0E88EB, $AB, $6B
harness_rom $0E89DC, $01, $02, $03, $04, $05, $06, $07, $08
harness_rom $0E89E4, $09, $0A, $0B, $0C, $0D, $0E, $0F, $10

chunk $88C0
; The command byte's address from the table into dp $00-$01; the rest runs
; on the interpreter.
entry fn_0E_88C0, M1X0, jsl
block $88C0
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
  lda $88EE,x
  sta $00
  lda $88EF,x
  sta $01
  sep #$10
  ldx $9E
  ldy $F7
handover $88EB

chunk $8A4A
; The row of the object's start index from the argument's low nibble on,
; then maybe a new object and the rewritten $06AC.
entry fn_0E_8A4A, M1X1, jsl, pushed
block $8A4A, 6
  jsr $8D11
block $8A4D, 11
  sty $07
  stz $0EE7
  tya
  bne $8A57
block $8A55, 2
  ldy #$08
block $8A57, 10
  iny
at $8A58
  jsl $0DAAB4
block $8A5C, 15
  phx
  ldy $1300,x
  ldx $07
  lda #$16
  sta $06
block $8A66, 16
  lda $89DC,y
  sta $06A1,x
  inx
  lda $06
  beq $8A78
block $8A71, 13
  tya
  clc
  adc #$0A
  tay
  dec $06
block $8A78, 4
  cpx #$0B
  bne $8A66
block $8A7C, 9
  plx
  lda $07
  beq $8A89
block $8A81, 6
  lda $1300,x
  bne $8A89
block $8A86, 4
  stz $06AB
block $8A89, 6
  lda $0725
  beq $8AC5
block $8A8E, 8
  lda $1300,x
  cmp #$05
  bne $8AC5
block $8A95, 8
  jsl $0DAABC
block $8A99, 11
  pha
at $8A9A
  jsl $0DAAC4
block $8A9E, 57
  pla
  clc
  adc #$08
  sta $021A,x
  lda $0725
  adc #$00
  sta $79,x
  lda #$01
  sta $BC,x
  sta $10,x
  lda #$90
  sta $0238,x
  lda #$31
  sta $1C,x
  inc $0EE7
  lda $07
  beq $8AC5
block $8AC2, 6
  inc $0EE7
block $8AC5, 6
  lda $0725
  beq $8AF5
block $8ACA, 8
  lda $06AC
  cmp #$4E
  bne $8AD5
block $8AD1, 5
  lda #$FC
  bra $8AF2
block $8AD5, 4
  cmp #$22
  bne $8ADD
block $8AD9, 5
  lda #$24
  bra $8AF2
block $8ADD
  cmp #$70
  beq $8AE9
block $8AE1
  cmp #$66
  bne $8AF0
block $8AE5, 5
  lda #$69
  bra $8AF2
block $8AE9, 9
  lda #$73
  sta $06AD
  bra $8AF2
block $8AF0, 2
  lda #$74
block $8AF2, 4
  sta $06AC
block $8AF5, 10
  plb
at $8AF6
  rtl

chunk $8D11
; The argument byte of the object's command: its high nibble to dp $07,
; its low nibble in Y.
entry fn_0E_8D11, M1X1, jsr
block $8D11, 62
  phx
  rep #$30
  txa
  asl a
  tax
  sep #$20
  ldy $1305,x
  iny
  lda [$F3],y
  lsr a
  lsr a
  lsr a
  lsr a
  sta $07
  lda [$F3],y
  and #$0F
  tay
  sep #$10
  plx
at $8D2D
  rts

; ---- Map columns for the VRAM transfer queue ------------------------------------------------

harness_for $9970, $9A58
harness_cell $7E0EFD, $35
harness_cell $7E0EFD, $E0
harness_cell $7E0EFD, $C8
harness_cell $7E0EFE, $03
harness_cell $7E0EFE, $7F
harness_cell $7E0EFE, $04
harness_cell $7E0ED0, $05
harness_cell $7E0EF6, $00
harness_cell $7E0EF6, $10
harness_dp_cell $BA, $00, 2
harness_dp_cell $BA, $03
harness_cell $7F0000, $00
harness_cell $7F0000, $42
harness_cell $7F0001, $00
harness_dp_cell $00, $1E
harness_dp_cell $00, $20
harness_dp_cell $01, $10
harness_dp_cell $01, $14
harness_cell $7E0EF7, $3C
harness_cell $7E0EF7, $40
harness_cell $7E0EF8, $08
harness_for_all
harness_for $9A58, $9A58
harness_dp_cell $02, $20
harness_dp_cell $02, $05
harness_dp_cell $03, $00
harness_cell $7E0EFA, $01
harness_cell $7E0EFA, $04
harness_cell $7E0EFB, $00
harness_for_all

chunk $9970
; The columns ahead of the position word into the VRAM transfer queue.
entry fn_0E_9970, M1X1, jsl
block $9970, 27
  phb
  phk
  plb
  phx
  phy
  pha
  lda $0EFE
  cmp #$7F
  beq $9982
block $997D, 7
  sta $0ED0
  bra $9985
block $9982, 4
  lda $0ED0
block $9985, 15
  sta $F3
  lda #$20
  sta $00
  lda $BA
  cmp #$03
  bne $9993
block $9991, 5
  asl $00
block $9993, 29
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
at $99A5
  bne $99BA
block $99A7, 6
  lda $0EF6
  beq $99B3
block $99AC, 9
  stz $0EF6
  lda #$14
  bra $99C6
block $99B3, 9
  lda #$10
  sta $0EF6
  bra $99C6
; The screen of the next page; pulls what $9970 pushed.
harness_for $99BA, $99BA
harness_dp_cell $00, $00
harness_dp_cell $00, $01
harness_for_all
entry fn_0E_99BA, M1X1, jsl, pushed4
block $99BA, 7
  lda $F3
  and #$01
  beq $99C4
block $99C0, 5
  lda #$10
  bra $99C6
block $99C4, 2
  lda #$14
block $99C6, 13
  sta $01
  lda $F3
  and #$0F
  ldx $00
  bne $99D1
block $99D0, 2
  inc a
block $99D1, 18
  inc a
  asl a
  asl a
  asl a
  sta $0EF8
at $99D8
  jsr $9A06
block $99DB, 22
  pla
  ply
  plx
  plb
at $99DF
  rtl

; The source offset and destination word of the columns at the position.
entry fn_0E_99E0, M1X1, jsr
block $99E0, 41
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
  beq $9A01
block $99FD, 5
  lda #$14
  bra $9A03
block $9A01, 2
  lda #$10
block $9A03, 9
  sta $01
at $9A05
  rts

; Four columns (eight for kind 3) of 32 rows into the queue, each entry's
; last word $0024, then the end mark.
entry fn_0E_9A06, M1X1, jsr
block $9A06, 23
  rep #$30
  lda #$0004
  sta $0EFA
  lda $BA
  and #$00FF
  cmp #$0003
  bne $9A1B
block $9A18, 8
  asl $0EFA
block $9A1B, 8
  lda $7F0000
  tay
block $9A20, 9
  lda $00
  and #$0020
  beq $9A32
block $9A27, 16
  lda $00
  clc
  adc #$0400
  and #$16C0
  sta $00
block $9A32, 36
  lda $00
  sec
  sbc #$0800
  tyx
  sta $7F0002,x
  lda #$0020
  sta $02
  nop
  lda $0EF7
  and #$0040
  beq $9A58
block $9A4B, 18
  lda $0EF7
  clc
  adc #$0800
  and #$FF00
  sta $0EF7
; The row loop of a column, entered with the queue offset in Y.
entry fn_0E_9A58, M0X0, jsr, ysel255
block $9A58, 9
  ldx $0EF7
  stx $04
block $9A5D, 42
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
  bpl $9A5D
block $9A75, 44
  tyx
  lda #$0024
  sta $7F0000,x
  inc $0EF7
  inc $0EF7
  inc $00
  dec $0EFA
  bne $9A20
block $9A8A, 34
  tya
  sta $7F0000
  tyx
  lda #$FFFF
  sta $7F0002,x
  sep #$30
  lda #$01
  sta $0EF9
at $9A9E
  rts

; ---- Interpreter-only rows -----------------------------------------------------------------

interpreted fn_0E_8D2E, $8D2E
interpreted fn_0E_8D51, $8D51
interpreted fn_0E_8F43, $8F43
interpreted fn_0E_90CB, $90CB
interpreted fn_0E_9147, $9147
