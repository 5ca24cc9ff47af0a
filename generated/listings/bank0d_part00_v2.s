; Program 4, bank $0D, $8000-$87FF: the entry vectors, the start-up with the
; main-loop head, the frame tail, the vertical-blank handler with its two
; inner entries and the mid-screen IRQ handler. The sprite hiding and small
; services of this range stay on the interpreter until they are listed.
.include "kit.inc"
data_bank $0D

interpreted fn_0D_810A, $810A

chunk $8000
; The vectors: start-up, vertical blank, IRQ. The bytes behind the third
; jump are no code any description names.
; The joypad read is the real $96A8 on pad 1: idle, L, R or both held with
; nothing held the frame before, so a new L press steps $15E5 and a new R
; press keeps out the frozen pass an odd $15E5 takes. The frozen pass's
; wait hands over to the interpreter outside a slice, where no vertical
; blank ends it: both runs end where the runtime gives that run up.
harness_cell $701FF4, $00
harness_for $8000, $800D
harness_on_vram $5800, $7E0154, $01
harness_cell $700007, $00
harness_cell $700007, $01, 3
harness_pad 0, $00, 2
harness_pad 0, $20
harness_pad 0, $10
harness_pad 0, $30
harness_cell $7E0FFD, $00
harness_cell $7E15E5, $00
harness_cell $7E15E5, $01
harness_cell $7E15E5, $FE
harness_cell $7E0ED6, $00
harness_cell $7E0ED6, $05
harness_cell $7E0ED6, $80
; The curve phase $0EEC stays below $0200 ($0E:834E masks it on every
; pass); above that its first entry would read outside the curve table.
harness_cell $7E0EED, $00
harness_cell $7E0EED, $01
harness_for_all
entry fn_0D_8000, M1X1, jmp, endless
block $8000, 3
  jmp $800D
entry fn_0D_8003, M1X1, jsl
block $8003, 3
  jmp $818D
entry bank_0D_8006, M1X1, jsl, sched
block $8006, 3
  jmp $83A0
  .res $800D - *, $FF

; Start-up: interrupts off, DMA off, forced blank, the data bank, the PPU
; and work-RAM set-up, the tile map, the hidden sprites, the sound cells;
; then the vertical-blank interrupt and the main loop.
entry fn_0D_800D, M1X1, jmp, sched_endless
block $800D
  sei
  stz $4200
  stz $420B
  stz $420C
  lda #$80
  sta $2100
  phk
  plb
  bra $8038
  .res $8038 - *, $FF
at $8038
  jsl $0E8000
blk
  jsl $0480AE
blk
  jsr $841C
blk
  stz $1608
  stz $1609
  stz $160F
  stz $160E
  stz $160A
  sta $160D
  lda #$01
  sta $160C
  lda #$81
  sta $09
  sta $4200
  cli
; The main-loop head: the frame flag of the vertical-blank handler, the
; joypad, the shift register, the sound ports, then the freeze-and-step
; control.
block $8062
  lda $0154
  beq $8062
interrupt_wait $8062
block $8067
  jsr $96A8
block $806A
  lda $07B7
  and #$02
  sta $07C7
  lda $07B8
  and #$02
  eor $07C7
  clc
  beq :+
blk
  sec
: blk
  ror $07B7
  ror $07B8
  ror $07B9
  ror $07BA
  ror $07BB
  ror $07BC
  ror $07BD
at $8093
  jsl $048163
blk
  lda $700007
  beq $80B8
blk
  lda $0FFA
  bit #$20
  beq :+
blk
  inc $15E5
: blk
  and #$10
  bne $80B8
blk
  lda $15E5
  lsr a
  bcc $80B8
blk
  jmp $817F
  .res $80B8 - *, $FF

; The frame tail: four per-frame routines, then the exit check or the clear
; check; the rest of the frame is the cartridge's code at $810A.
harness_for $80B8, $80B8
harness_seeds 48
harness_cell $7E0B76, $00
harness_cell $7E0B76, $01
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_cell $7E0ED6, $00
harness_cell $7E0ED6, $05, 2
harness_cell $7E0ED6, $80, 2
harness_cell $7E07B0, $00
harness_cell $7E07B0, $01, 2
harness_cell $7E0FFA, $00
harness_cell $7E0FFA, $40
harness_cell $7E0FFA, $80
harness_cell $7E0FF6, $00
harness_cell $7E0FF6, $20
harness_cell $7E0FF6, $40
harness_cell $7E0FF6, $90
harness_cell $7E1201, $0F, 2
harness_cell $7E1201, $0E
; The curve phase $0EEC stays below $0200 ($0E:834E masks it on every
; pass); above that its first entry would read outside the curve table.
harness_cell $7E0EED, $00
harness_cell $7E0EED, $01
harness_for_all
entry fn_0D_80B8, M1X1, jmp
block $80B8
  lda $0B76
  bne $80C1
block $80BD
  jsl $0FEFAF
block $80C1
  jsl $0FD94F
block $80C5
  jsr $98F2
blk
  lda $5C
  bne :+
block $80CC
  jsl $0E834E
: blk
  lda $0ED6
  bmi $80F0
block $80D5
  beq $810A
block $80D7
  lda $07B0
  beq $810A
blk
  lda $0FFA
  bmi $80E8
block $80E1
  lda $0FF6
  and #$90
  beq $810A
block $80E8
  stz $07B0
  stz $0ED6
  bra $810A
block $80F0
  lda $0FFA
  ora $0FF6
  and #$40
  beq $810A
block $80FA
  lda $1201
  cmp #$0F
  bne $810A
blk
  lda #$80
  sta $1602
at $8106
  jml $0080DE

chunk $817F
; The frozen pass: the OAM high table, the frame flag cleared, the wait.
block $817F
  jsl $0FEBC6
blk
  stz $0154
  jmp $8062

; The vertical-blank handler's cells: upload and lag frames, each list
; index the index tests name, the record lists of one to three records,
; the palette request's three kinds; the OAM descriptors off (the machine
; test runs them). The ROM lists: index k's at $0F:A000 + 8 k, one record
; of one word (k) to word $10kk, so that a wrong index or table shows.
.repeat 34, k
  harness_rom $0FF340 + k, <(8 * k)
  harness_rom $0FF362 + k, $A0 + >(8 * k)
  harness_rom $0FA000 + 8 * k, $10, k, $00, $01, k, $5A, $FF
.endrepeat
harness_for $8003, $8003
harness_cell $7E0154, $00, 3
harness_cell $7E0154, $01
; The one list (X = $13, $0753 set) that runs on into $81C5's code, and
; the others that take it by a tail call.
harness_cell $7E0773, $13, 3
harness_cell $7E0773, $06
harness_cell $7E0773, $0C
harness_cell $7E0773, $10
harness_cell $7E0753, $01, 3
harness_cell $7E0753, $00
harness_for_all
harness_seeds 64
harness_x $00
harness_x $06
harness_x $1F
harness_x $21
harness_cell $7E1201, $00
harness_cell $7E1201, $0F
harness_cell $7E0773, $00
harness_cell $7E0773, $06, 2
harness_cell $7E0773, $0C
harness_cell $7E0773, $10
harness_cell $7E0773, $13
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0EF9, $00
harness_cell $7E0EF9, $01, 2
harness_cell $7E0ED4, $00
harness_cell $7E0ED4, $01, 2
harness_cell $7F0003, $80
harness_cell $7F0003, $10, 2
harness_cell $7F0045, $80
harness_cell $7F0045, $11
harness_cell $7F0087, $80
harness_cell $7F2003, $80
harness_cell $7F2003, $12, 2
harness_cell $7F203D, $80
harness_cell $7F203D, $13
harness_cell $7F2077, $80
harness_cell $7E1200, $00
harness_cell $7E1200, $01
harness_cell $7E1200, $80
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_cell $7E0B76, $00
harness_cell $7E028D, $00
harness_cell $7E028E, $00
harness_cell $7E0EDE, $00
harness_cell $7E0EDE, $01
harness_cell $7E0ED1, $00
harness_cell $7E0ED1, $01
harness_cell $7E0E7F, $00, 2
harness_cell $7E0E7F, $01
harness_for_all
chunk $8189
; The list offsets of the reset (stand-in bytes: the second one apart, so
; that the wrong word shows).
at $8189
  .word $0000, $0020

; The vertical-blank handler: the frame flag, the ROM upload lists, the RAM
; record lists, OAM and the palette on upload frames; the register shadows,
; the scroll and the line interrupt on every frame.
block $818D
  phb
  phk
  plb
  lda $4210
  lda $1201
  bne :+
blk
  lda #$80
: blk
  sta $2100
  stz $420C
  lda $0154
  beq :+
blk
  jmp vb_regs
: blk
  inc $0154
  ldx $0773
  lda $0753
  beq $81C5
blk
  cpx #$0C
  bne :+
blk
  ldx #$1F
: blk
  cpx #$10
  bne :+
blk
  ldx #$20
: blk
  cpx #$13
  bne $81C5
blk
  ldx #$21
; The ROM upload list X (entered here the data bank the handler pushed lies
; above the return address).
entry fn_0D_81C5, M1X1, jsl, pushed
block $81C5
  lda $0FF340,x
  sta $00
  lda $0FF362,x
  sta $01
  lda #$0F
  sta $02
  sta $4314
at $81D8
  jsr $977C
blk
  lda $0773
  cmp #$06
  bne vb_ram
blk
  lda $0FF340
  sta $00
  lda $0FF362
  sta $01
  lda #$0F
  sta $02
  sta $4314
at $81F5
  jsr $977C
vb_ram:
blk
  phd
  lda #$43
  xba
  lda #$00
  tcd
  rep #$10
  lda #$81
  sta $2115
  ldx #$1801
  stx $00
  lda $0EF9
  beq vb_list2
blk
  lda #$7F
  sta $04
  rep #$20
  ldx #$0000
  ldy #$0040
  lda $7F0002,x
: blk
  sta $2116
  txa
  clc
  adc #$0004
  sta $02
  sty $05
  txa
  clc
  adc #$0042
  tax
  lda #$0001
  sta $420B
  lda $7F0002,x
  bpl :-
blk
  sep #$20
  stz $0EF9
vb_list2:
blk
  lda $0ED4
  beq :++
blk
  lda #$7F
  sta $04
  rep #$20
  ldx #$0000
  ldy #$0038
  lda $7F2002,x
: blk
  sta $2116
  txa
  clc
  adc #$2004
  sta $02
  sty $05
  txa
  clc
  adc #$003A
  tax
  lda #$0001
  sta $420B
  lda $7F2002,x
  bpl :-
: blk
  sep #$30
  stz $0ED4
  lda #$80
  sta $2115
at $8280
  jsr $96DD
blk
  lda $1200
  beq vb_reset
blk
  bpl :+
blk
  lda #$01
  sta $1200
  bra vb_reset
  .res 6, $FF
: blk
  rep #$10
  stz $2121
  stz $00
  lda #$22
  sta $01
  ldx #$1000
  stx $02
  stz $04
  ldx #$0200
  stx $05
  lda #$01
  sta $420B
  sep #$10
  stz $1200
vb_reset:
blk
  pld
  ldy #$00
  lda $0773
  cmp #$06
  bne :+
blk
  ldy #$02
: blk
  rep #$30
  ldx $8189,y
  stz $1700,x
  lda #$FFFF
  sta $1702,x
  lda #$0000
  sta $7F0000
  lda $5C
  and #$00FF
  beq :+
blk
  lda #$0000
  sta $7F2000
: blk
  sep #$30
  stz $0773
vb_regs:
blk
  lda $1203
  sta $420C
  phd
  pea $2100
  pld
  lda $1209
  sta $30
  lda $120A
  sta $31
  lda $1204
  sta $23
  lda $1205
  sta $24
  lda $1206
  sta $25
  lda $120B
  sta $2C
  lda $120C
  sta $2D
  lda $1207
  sta $2E
  lda $1208
  sta $2F
  lda $0EE0
  sta $32
  lda $0EE1
  sta $32
  lda $0EE2
  sta $32
  lda $120D
  sta $05
  lda $0E7E
  sta $06
  stz $11
  stz $11
  lda $0ED1
  beq $8350
blk
  lda $0EEE
  sta $0F
  lda $0EEF
  sta $0F
; The scroll step (entered here D points at the PPU registers, and the
; handler's pushed data bank and D lie above the return address).
entry fn_0D_8350, M1X1, jsl, dpdb
block $8350
  lda $0E7F
  bne vb_line
blk
  lda $073F
  sta $0D
  lda $071A
  sta $0D
  lda $0ED1
  bne :+
blk
  lda $0EFD
  sta $0F
  lda $0EFE
  sta $0F
: blk
  lda $0740
  sta $0E
  stz $0E
  lda $0ED2
  sta $10
  lda $0ED3
  sta $10
vb_line:
blk
  pld
  ldx #$81
  lda $0EDE
  beq :+
blk
  lda $4211
  lda $0EF2
  sta $4209
  stz $420A
  stz $4207
  stz $4208
  ldx #$A1
: blk
  stx $4200
  plb
at $839F
  rtl

chunk $83A0
; The IRQ handler: at the armed line, one background's horizontal scroll
; reloaded in the horizontal blank.
harness_for $8006, $8006
harness_cell $7E0EDE, $00
harness_cell $7E0EDE, $01, 3
harness_cell $7E0ED1, $00, 2
harness_cell $7E0ED1, $01, 2
harness_for_all
block $83A0
  phb
  phk
  plb
  lda $4211
  bpl $83D6
blk
  lda $0EDE
  beq $83D6
blk
  lda $0ED1
  beq $83C5
wait_hblank $83B2
blk
  lda $0EFD
  sta $210F
  lda $0EFE
  sta $210F
  bra $83D6
wait_hblank $83C5
blk
  lda $0EEE
  sta $2111
  lda $0EEF
  sta $2111
block $83D6
  plb
at $83D7
  rtl

; One pass of a hiding loop over sprites 16-127 in steps of 16 (X = 4 k):
; their Y bytes hidden, their high-table bytes cleared, X on by one sprite.
.macro hide_from_16_pass
  sta $0841,x
  sta $0881,x
  sta $08C1,x
  sta $0901,x
  sta $0941,x
  sta $0981,x
  sta $09C1,x
.endmacro
.macro clear_from_16_pass
  stz $0C40,x
  stz $0C80,x
  stz $0CC0,x
  stz $0D00,x
  stz $0D40,x
  stz $0D80,x
  stz $0DC0,x
  inx
  inx
  inx
  inx
  cpx #$40
.endmacro

chunk $83E8
; Sprite hiding in the OAM copy: all 128, sprites 16-127, or the ten of
; mode $0E67; the long-callable form first.
harness_for $83E8, $84B5
harness_cell $7E0E67, $00, 2
harness_cell $7E0E67, $01
harness_dp_cell $96, $00
harness_dp_cell $96, $01
harness_for_all
entry bank_0D_83E8, M1X1, jsl
block $83E8
  jsr $8421
block $83EB
  rtl
; The nine bytes at $0B62, then the hiding the direct-page byte $96 picks.
carried_inline $841C
carried_inline $8421
entry fn_0D_83EC, M1X1, jsr
block $83EC
  phd
  lda #$0B
  xba
  lda #$00
  tcd
  lda #$90
  sta $62
  lda #$94
  sta $63
  lda #$98
  sta $64
  lda #$9C
  sta $65
  lda #$A0
  sta $66
  lda #$A4
  sta $67
  lda #$A8
  sta $68
  lda #$AC
  sta $69
  lda #$58
  sta $6A
  pld
  lda $96
  bne $845E
entry fn_0D_841C, M1X1, jsr
block $841C
  lda $0E67
  bne $8495
entry bank_0D_8421, M1X1, jsr
block $8421
  ldx #$00
  lda #$F0
block $8425
  sta $0801,x
  hide_from_16_pass
  stz $0C00,x
  clear_from_16_pass
  bne $8425
at $845D
blk
  rts
block $845E
  ldx #$00
  lda #$F0
block $8462
  hide_from_16_pass
  clear_from_16_pass
  bne $8462
at $8494
blk
  rts
entry fn_0D_8495, M1X1, jsr
block $8495
  lda #$F0
  sta $0851
  sta $0855
  sta $08B1
  sta $08B5
  sta $08B9
  sta $08BD
  sta $08C1
  sta $08C5
  sta $08C9
  sta $08CD
at $84B5
  rts

interpreted fn_0D_83D8, $83D8
interpreted fn_0D_84B6, $84B6
interpreted fn_0D_8558, $8558
interpreted fn_0D_85CF, $85CF
interpreted fn_0D_85FE, $85FE

chunk $84D1
; The port-2 sound request cleared.
entry fn_0D_84D1, M1X1, jsr
block $84D1
  stz $1602
at $84D4
  rts

chunk $84DD
; With Start held: the saved cells for a new start, then the cartridge's
; code at $85FE; else the cartridge's code at $8558.
harness_for $84DD, $84DD
harness_cell $7E0FF4, $00
harness_cell $7E0FF4, $10, 2
harness_cell $7E0FF4, $EF
harness_cell $700008, $08
harness_cell $700008, $09
harness_for_all
entry fn_0D_84DD, M1X1, jsr
block $84DD
  lda $0FF4
  and #$10
  beq $8558
blk
  lda $077A
  sta $0EC2
  sta $0753
  stz $077A
  stz $0F08
  stz $0F09
  stz $07FB
  lda $700008
  sta $075F
  lda $700009
  sta $0760
  lda $0E24
  sta $075C
at $850D
  jsl $0FD051
blk
  lda $075F
  cmp #$09
  bcc $851B
blk
  inc $07FB
block $851B
  lda #$00
  sta $7FFB05
  jmp $85FE

chunk $8657
; A mod 10, with A div 10 added to dp $E4 (the subtraction follows the
; decimal flag, as the guest's SBC does).
harness_for $8657, $8663
harness_a $25, 2
harness_a $09
harness_a $0A
harness_a $FF
harness_for_all
entry fn_0D_8657, M1X1, jsr
block $8657
  cmp #$0A
  bcc $8662
blk
  inc $E4
  sec
  sbc #$0A
  bra $8657
block $8662
  rts
; $075F = A.
entry bank_0D_8663, M1X1, jsr
block $8663
  sta $075F
at $8666
  rts
