; Program 2, bank $03, $8000-$87FF: the entry vectors, the start-up and its
; frame loop, the frame's game work, the vertical-blank handler, the timer
; interrupt handler, the pause request and the sprite-hiding routines. The
; next game state $87D3 runs on the interpreter: its steps need more bytes
; than lie between $87D3 and the next routine at $883A, so no listing of it
; can hold the addresses around it (see NOTES.md).
.include "kit.inc"
data_bank $03

chunk $8000
; The vectors: start, vertical blank, timer interrupt.
entry fn_03_8000, M1X1, jmp, endless
block $8000, 3
  jmp $8015
entry fn_03_8003, M1X1, jsl
block $8003, 3
  jmp $8308
entry bank_03_8006, M1X1, jsl, sched
block $8006, 3
  jmp $850D

chunk $8015
; Start-up: interrupts off, forced blank, the saved bytes, the PPU, the
; shadow registers and the empty upload lists, the graphics, the sound
; state; then the frame loop.
;
; In the harness the vertical blank's handshake arrives during the last
; VRAM fill (no interrupt reaches either run), so the frame loop runs on:
; step mode on or off, the pad index, and L and R newly pressed or not.
harness_for $8000, $8015
harness_on_vram $5800, $7E0154, $01
harness_cell $700007, $00
harness_cell $700007, $01, 3
harness_cell $7E0EC3, $00
harness_cell $7E0EC3, $01
harness_cell $7E0FFA, $00
harness_cell $7E0FFA, $10
harness_cell $7E0FFA, $20
harness_cell $7E0FFA, $30
harness_cell $7E0FFB, $00
harness_cell $7E0FFB, $10
harness_cell $7E0FFB, $20
harness_cell $7E0FFB, $30
harness_for_all
entry fn_03_8015, M1X1, jmp, sched_endless
block $8015
  sei
  stz $4200
  stz $420C
  stz $420B
  lda #$80
  sta $2100
  phk
  plb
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
  lda $05D272,x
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
  lda #$00
  sta $1681
  sta $0770
  sta $0772
  sta $7FFFFF
  jsl $04FDC4
blk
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
  lda #$80
  sta $0722
  stz $0E67
  stz $BA
  stz $0ED6
  stz $0EF9
  stz $0ED4
  stz $1200
  stz $0773
  stz $028D
  rep #$20
  lda #$0000
  sta $1000
  sta $1100
  lda #$FFFF
  sta $1702
  sta $7F0002
  sta $7F2002
  sep #$20
  phd
  lda #$43
  xba
  lda #$00
  tcd
  lda #$80
  sta $2115
  lda #$01
  sta $00
  lda #$18
  sta $01
  .macro vram_dma vaddr, src, bytes
    rep #$20
    lda #vaddr
    sta $2116
    lda #.loword(src)
    sta $02
    lda #bytes
    sta $05
    sep #$20
    lda #.bankbyte(src)
    sta $04
    lda #$01
    sta $420B
  .endmacro
  vram_dma $1000, $068000, $4000
  vram_dma $6000, $078000, $4000
  vram_dma $5000, $0CF800, $0800
  pld
  jsl $0480AE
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
  bra $81A9
  .res $81A9 - *, $FF
; The frame loop: wait for the vertical-blank handshake, read the pads,
; step the random state, send the sound requests; step mode may skip the
; frame's work.
block $81A9, 6
  lda $0154
  beq $81A9
blk
  jsl $05C800
blk
  lda $07B7
  and #$02
  sta $07C7
  lda $07B8
  and #$02
  eor $07C7
  cmp #$01
  ror $07B7
  ror $07B8
  ror $07B9
  ror $07BA
  ror $07BB
  ror $07BC
  ror $07BD
  jsl $048163
blk
  lda $700007
  beq $8205
blk
  ldx $0EC3
  lda $0FFA,x
  bit #$20
  beq :+
blk
  inc $15E5
: blk
  and #$10
  bne $8205
blk
  lda $15E5
  lsr a
  bcc $8205
blk
  jsl $05DD7A
blk
  stz $0154
  bra $81A9
  .res $8205 - *, $EA

; The frame's game work up to its hand-over to the interpreter at $825F.
; The harness gives the pad bytes, the mode bits and the fade level the
; values its tests look for, and keeps the wave phase below $0200 as
; $04:88BF keeps it (a larger one reads past the wave table into the I/O
; range, where open bus differs between the two runs).
harness_for $8205, $8205
harness_seeds 64
harness_cell $7E0EED, $00
harness_cell $7E0EED, $01
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_cell $7E0ED6, $00
harness_cell $7E0ED6, $01
harness_cell $7E0ED6, $80, 2
harness_cell $7E0FFA, $00
harness_cell $7E0FFA, $40
harness_cell $7E0FFA, $80
harness_cell $7E0FF6, $00
harness_cell $7E0FF6, $40
harness_cell $7E0FF6, $90
harness_cell $7E0FFB, $00
harness_cell $7E0FFB, $40
harness_cell $7E0FF7, $00
harness_cell $7E0FF7, $40
harness_cell $7E1201, $0F, 2
harness_cell $7E1201, $00
harness_cell $7E07B0, $00
harness_cell $7E07B0, $01, 2
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_for_all
entry fn_03_8205, M1X1, jsl
block $8205
  jsl $05E634
blk
  jsr $8555
blk
  jsl $05EE3A
blk
  lda $5C
  bne :+
blk
  jsl $0488BF
: blk
  lda $0ED6
  bpl fw_step3
blk
  lda $0FFA
  ora $0FF6
  and #$40
  bne :+
blk
  lda $0FFB
  ora $0FF7
  and #$40
  beq $825F
: blk
  lda $1201
  cmp #$0F
  bne $825F
blk
  lda #$80
  sta $1602
  jml $0080DE
fw_step3:
blk
  beq $825F
blk
  lda $07B0
  beq $825F
blk
  ldx $0753
  lda $0FFA,x
  bmi :+
blk
  lda $0FF6,x
  and #$90
  beq $825F
: blk
  stz $07B0
  stz $0ED6
  bra $825F
handover $825F

chunk $82DE
; The cartridge tables of the vertical-blank handler (these bytes only
; stand in for them): list pointers, low then high bytes, and the two
; offsets of the list reset.
at $82DE
  .byte $00, $10, $20, $30, $40, $50, $00, $10, $20, $30, $40, $50, $60, $70, $80, $90, $A0, $B0, $C0
at $82F1
  .byte $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17, $17
at $8304
  .word $0000, $0010

; The vertical-blank handler: uploads when the loop has finished a frame,
; then the shadow registers, scroll, HDMA, the split timer and $4200.
harness_cell $7E0773, $00
harness_cell $7E0773, $03
harness_cell $7E0773, $06
harness_cell $7E0154, $00
harness_cell $7E0154, $01
; The upload lists it plays from $7E:1700 (and the start-up's from the
; table above) end at once, so the player never reads past work RAM into
; open bus (a value the two runs cannot share).
harness_dp_cell $00, $00
; The fade level (0 forces blank), the scroll-write switch and the split's
; background and enable.
harness_cell $7E1201, $00
harness_cell $7E1201, $0F
harness_cell $7E1201, $80
harness_cell $7E0E7F, $00, 2
harness_cell $7E0E7F, $01
harness_cell $7E0ED1, $00
harness_cell $7E0ED1, $01
harness_cell $7E0EDE, $00
harness_cell $7E0EDE, $01
; The column lists' switches: each list sent or skipped (the widths of the
; path after them differ).
harness_cell $7E0EF9, $00
harness_cell $7E0EF9, $01
harness_cell $7E0ED4, $00
harness_cell $7E0ED4, $01
harness_cell $7E1700, $FF
harness_cell $7E1710, $FF
harness_cell $7E1720, $FF
harness_cell $7E1730, $FF
harness_cell $7E1740, $FF
harness_cell $7E1750, $FF
harness_cell $7E1760, $FF
harness_cell $7E1770, $FF
harness_cell $7E1780, $FF
harness_cell $7E1790, $FF
harness_cell $7E17A0, $FF
harness_cell $7E17B0, $FF
harness_cell $7E17C0, $FF
entry fn_03_8308, M1X1, jsl
block $8308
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
  jmp vb_phase7
: blk
  inc $0154
  ldx $0773
  lda $0382DE,x
  sta $00
  lda $0382F1,x
  sta $01
  lda #$03
  sta $02
  jsr $9BBC
blk
  lda $0773
  cmp #$06
  bne :+
blk
  lda $0382DE
  sta $00
  lda $0382F1
  sta $01
  lda #$03
  sta $02
  jsr $9BBC
: blk
  phd
  pea $4300
  pld
  rep #$10
  lda #$81
  sta $2115
  lda #$01
  sta $00
  lda #$18
  sta $01
  .macro column_list list, bytes, stride
    .local next
    lda #$7F
    sta $04
    rep #$20
    ldx #$0000
    ldy #bytes
    lda list
  next:
    blk
    sta $2116
    txa
    clc
    adc #.loword(list + 2)
    sta $02
    sty $05
    txa
    clc
    adc #stride
    tax
    lda #$0001
    sta $420B
    lda list,x
    bpl next
  .endmacro
  lda $0EF9
  beq :+
blk
  column_list $7F0002, $0040, $0042
blk
  sep #$20
  stz $0EF9
: blk
  lda $0ED4
  beq :+
blk
  column_list $7F2002, $0038, $003A
blk
  stz $2000
  stz $0ED4
: blk
  sep #$30
  lda #$80
  sta $2115
  jsr $9B1D
blk
  lda $1200
  beq vb_palette_done
blk
  bpl :+
blk
  lda #$01
  sta $1200
  bra vb_palette_done
: blk
  rep #$10
  stz $2121
  stz $00
  lda #$22
  sta $01
  stz $04
  ldx #$1000
  stx $02
  ldx #$0200
  stx $05
  lda #$01
  sta $420B
  sep #$10
  stz $1200
vb_palette_done:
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
  ldx $8304,y
  stz $1700,x
  lda #$FFFF
  sta $1702,x
  lda #$0000
  sta $7F0000
  lda $005C
  and #$00FF
  beq :+
blk
  lda #$0000
  sta $7F2000
: blk
  sep #$30
  stz $0773
vb_phase7:
blk
  phd
  pea $2100
  pld
  .macro shadow cell, reg
    lda cell
    sta reg & $FF
  .endmacro
  shadow $120E, $2128
  shadow $120F, $2129
  shadow $1210, $2132
  shadow $1209, $2130
  shadow $120A, $2131
  shadow $1204, $2123
  shadow $1205, $2124
  shadow $1206, $2125
  shadow $120B, $212C
  shadow $120C, $212D
  shadow $1207, $212E
  shadow $1208, $212F
  shadow $0EE0, $2132
  shadow $0EE1, $2132
  shadow $0EE2, $2132
  shadow $120D, $2105
  shadow $0E7E, $2106
  stz $11
  stz $11
  lda $0ED1
  beq $84B7
blk
  lda $0EEE
  sta $0F
  lda $0EEF
  sta $0F
  nop
  nop
; The tail from the scroll writes on: the direct page at $2100, the
; caller's direct page and the data bank on the stack.
entry fn_03_84B7, M1X1, jsl, dpdb
block $84B7
  lda $0E7F
  bne vb_scroll_done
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
vb_scroll_done:
blk
  pld
  lda $1203
  sta $420C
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
at $850C
  rtl

chunk $850D
; The timer interrupt: one background's horizontal scroll at the split line.
block $850D
  phb
  phk
  plb
  lda $4211
  bpl :++
blk
  lda $0EDE
  beq :++
blk
  lda $0ED1
  beq :+
wait_hblank_here
blk
  lda $0EFD
  sta $210F
  lda $0EFE
  sta $210F
  bra :++
: wait_hblank_here
blk
  lda $0EEE
  sta $2111
  lda $0EEF
  sta $2111
: blk
  plb
  rtl
at $8545
interpreted fn_03_8545, $8545

; X from 0 to $3C in steps of 4: $F0 into n vertical positions 64 bytes apart
; from pos + X, 0 into n high-bit bytes from high + X; RTS.
.macro hide_entries n, pos, high
  ldx #$00
: blk
  lda #$F0
  .repeat n, k
    sta pos + $40 * k,x
  .endrepeat
  .repeat n, k
    stz high + $40 * k,x
  .endrepeat
  inx
  inx
  inx
  inx
  cpx #$40
  bne :-
  blk
  rts
.endmacro

chunk $8555
; The pause request on Start; every failed test returns through $85BE.
; Its tests come one after the other, so the harness makes each pass seven
; times in eight (and runs more start states) to reach every way out.
harness_for $8555, $8555
harness_seeds 160
harness_cell $7E0770, $01, 7
harness_cell $7E0770, $00
harness_cell $7E0772, $03, 7
harness_cell $7E0772, $00
harness_cell $7E0E67, $00, 7
harness_cell $7E0E67, $01
harness_cell $7E1201, $0F, 7
harness_cell $7E1201, $00
harness_cell $7E0777, $00, 7
harness_cell $7E0777, $01
harness_dp_cell $0F, $00, 6
harness_dp_cell $0F, $02
harness_dp_cell $0F, $03
harness_cell $7E0B7A, $00, 7
harness_cell $7E0B7A, $01
harness_cell $7E0B75, $00, 6
harness_cell $7E0B75, $01
harness_cell $7E0B75, $02
harness_cell $7E0F8A, $00, 7
harness_cell $7E0F8A, $01
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0FF6, $10, 3
harness_cell $7E0FF6, $00
harness_cell $7E0FF7, $10, 3
harness_cell $7E0FF7, $00
harness_for_all
entry fn_03_8555, M1X1, jsr
block $8555
  lda $0770
  cmp #$01
  bne $85BE
blk
  lda $0772
  cmp #$03
  bne $85BE
blk
  lda $0E67
  bne $85BE
blk
  lda $1201
  cmp #$0F
  bne $85BE
blk
  lda $0777
  beq :+
blk
  dec $0777
  rts
: blk
  lda $0F
  cmp #$02
  beq $85BE
blk
  cmp #$03
  beq $85BE
blk
  lda $0B7A
  bne $85BE
blk
  lda $0B75
  cmp #$02
  bcs $85BE
blk
  lda $0F8A
  beq :+
blk
  dec $0F8A
  rts
: blk
  lda $0B75
  bne $85BE
blk
  ldx $0753
  lda $0FF6,x
  and #$10
  beq $85BE
blk
  lda #$11
  sta $0777
  lda #$F1
  sta $1602
  lda #$43
  sta $1600
  jsl $05DE31
blk
  rts
  .res $85BE - *, $EA

; A lone RTS, the shared return of $8555.
entry fn_03_85BE, M1X1, jsr
block $85BE
  rts
; The long-call form of $85F8.
entry bank_03_85BF, M1X1, jsl
block $85BF
  jsr $85F8
blk
  rtl
; Both ways at $85EF and $85F3, so that $85C3 and $85F3 run on into all
; 128 entries too.
harness_for $85C3, $85F3
harness_dp_cell $96, $00
harness_dp_cell $96, $01
harness_cell $7E0E67, $00
harness_cell $7E0E67, $01
harness_for_all
; $0B62-$0B6A with the direct page at $0B00, then the sprite entries.
entry fn_03_85C3, M1X1, jsr
block $85C3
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
  bne $8635
; Ten entries when $0E67 is set, else all of them.
entry fn_03_85F3, M1X1, jsr
block $85F3
  lda $0E67
  bne $866C
; All 128 entries: vertical position $F0, high bits 0.
entry bank_03_85F8, M1X1, jsr
block $85F8
  hide_entries 8, $0801, $0C00
; Entries 16-127 only.
block $8635
  hide_entries 7, $0841, $0C40
; Ten vertical positions: entries 20, 21 and 44-51.
entry fn_03_866C, M1X1, jsr
block $866C
  lda #$F0
  .repeat 2, k
    sta $0851 + 4 * k
  .endrepeat
  .repeat 8, k
    sta $08B1 + 4 * k
  .endrepeat
  rts
at $868D
interpreted fn_03_868D, $868D
interpreted fn_03_86B4, $86B4

chunk $86D9
; Start newly pressed on either pad.
entry fn_03_86D9, M1X1, jsr
block $86D9
  lda $0FF6
  ora $0FF7
  and #$10
  beq $871A
blk
  jmp $87D3
interpreted fn_03_87D3, $87D3
interpreted fn_03_871A, $871A
interpreted fn_03_87A4, $87A4
interpreted fn_03_825F, $825F

; The pad reader $05:C800 the frame loop calls reads the register pair its
; battery-RAM indexes name: keep them on the controller ports, or on $FF,
; which reads pad 1 from the DMA registers $4317/$4318, so that the step
; mode sees its buttons (the harness has no pads).
harness_cell $701FF4, $00
harness_cell $701FF4, $FF, 3
harness_cell $701FF6, $00
harness_cell $701FF6, $02
harness_cell $004317, $00
harness_cell $004317, $10
harness_cell $004317, $20
harness_cell $004317, $30
