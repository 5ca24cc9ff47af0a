; Program 4, bank $0F: the map-cell code substitution and the map and
; tilemap builders ($88E9-$92D3), the game-state set-up, sprite staging and
; effect slots, the sprite groups, the countdown and fade, the six-entry
; figure ($D000-$D8EF), the port-2 sound, the menu with its window box and
; HDMA channel 3 ($D8F0-$DEFD), the adjustment mode ($DEFE), the short and
; burst sprite effects, the particles, the word list and the slot effect
; ($E0AC-$EB36), the sprite entries and packing ($EB53-$EC54), the colour
; cycling ($EC55-$EDF2), the VRAM transfer requests and the channel-0
; transfer, the frame-gated step, the work-RAM clearing and scripted input
; ($EFAF-$F779), the object sprite drawing and the three-sprite group
; ($F913-$FD00). The twelve interpreter-only rows keep only their aliases.
.include "kit.inc"
.include "object_sprites.inc"
.include "sprite_entries.inc"
.include "button_merge.inc"
.include "fade_sequence.inc"
.include "vram_transfer.inc"
.include "kept_record.inc"
.include "effect_pool.inc"
.include "burst_start.inc"
.include "slot_sprite_effect.inc"
.include "window_hdma.inc"
.include "map_counters.inc"
.include "tilemap_expand.inc"
.include "figure_mirror.inc"
.include "slot_second_entry.inc"
.include "column_writers.inc"
.include "block_groups.inc"
.include "slot_from_source.inc"
data_bank $0F

; The routines of the bank that run on the interpreter, each with its
; alias.
interpreted fn_0F_8000, $8000
interpreted fn_0F_801F, $801F
interpreted fn_0F_885F, $885F
interpreted fn_0F_8869, $8869
interpreted fn_0F_8875, $8875
interpreted fn_0F_8881, $8881
interpreted fn_0F_88A1, $88A1
interpreted fn_0F_88AD, $88AD
interpreted fn_0F_88AF, $88AF
interpreted fn_0F_88B8, $88B8
interpreted fn_0F_88BA, $88BA
interpreted fn_0F_91BA, $91BA

; Slot X's 16-bit horizontal coordinate into dp $E4-$E5, less the scroll
; dp $42-$43, to the word at dp dst, the accumulator left 16-bit.
.macro screen_word dst
  lda $021A,x
  sta $E4
  lda $79,x
  sta $E5
  rep #$20
  lda $E4
  sec
  sbc $42
  sta dst
.endmacro
; The same, back to an 8-bit accumulator.
.macro screen_x dst
  screen_word dst
  sep #$20
.endmacro

; The window buffer at $7F:F000 rebuilt from the box's geometry: every
; entry the empty window, then the box's pair (the right edge's word with
; its bytes swapped, or-ed with the left edge's) from $0B71 up to $0B73;
; entered with 16-bit registers, left with 8-bit ones.
.macro box_rebuild
  ldx #$007E
  lda #$00FF
: blk
  sta $7FF000,x
  sta $7FF080,x
  sta $7FF100,x
  sta $7FF180,x
  dex
  dex
  bpl :-
  blk
  lda $0B6F
  xba
  ora $0B6D
  ldx $0B71
: blk
  sta $7FF000,x
  inx
  inx
  cpx $0B73
  bne :-
  blk
  sep #$30
.endmacro

; ---- Map-cell code substitution ---------------------------------------------------

; One compared value of an arm: its own result path when the cell equals it.
.macro cell_is v, target
  blk
  cmp #v
  beq target
.endmacro
; The code compared with one of the six, the jump to its arm.
.macro code_is v, target
  .local no
  blk
  cmp #v
  bne no
  blk
  jmp target
no:
.endmacro
; A result and the branch to the arm's RTS.
.macro gives v, out
  blk
  lda #v
  bra out
.endmacro

chunk $88E9
.a8
.i16
; Code A replaced by its value for the map cell at $7E:D000 + X (in the
; harness X = 0, the cell its cells file names), or kept.
entry fn_0F_88E9, M1X0, jsr, xsel1
block $88E9
  sta $E4
  code_is $12, sub12
  code_is $03, sub03
  code_is $04, sub04
  code_is $05, sub05
  code_is $18, sub18
  code_is $07, sub07
  blk
at $8915
  rts
; Room the steps do not fill before the first arm (see NOTES.md).
  .res $8940 - *, $FF
sub12:
  blk
  lda $7ED000,x
  beq :+
  cell_is $18, r02
  cell_is $06, r11
  cell_is $16, r01
  cell_is $05, r62
  gives $10, out12
r02:
  gives $02, out12
r11:
  gives $11, out12
r01:
  gives $01, out12
r62:
  gives $62, out12
: blk
  lda $E4
out12:
  blk
at $896C
  rts
sub03:
  blk
  lda $7ED000,x
  beq :+
  gives $36, out03
: blk
  lda $E4
out03:
  blk
at $8979
  rts
sub04:
  blk
  lda $7ED000,x
  beq :+
  cell_is $12, r14
  gives $37, out04
r14:
  gives $14, out04
: blk
  lda $E4
out04:
  blk
at $898E
  rts
sub05:
  blk
  lda $7ED000,x
  beq :+
  cell_is $13, r15
  gives $38, out05
r15:
  gives $15, out05
: blk
  lda $E4
out05:
  blk
at $89A3
  rts
; Code $18 with a zero cell reloads the code through $89BE (a tail call).
sub18:
  blk
  lda $7ED000,x
  beq $89BE
  cell_is $16, r1E
  cell_is $13, r1E2
  gives $1D, $89C0
r1E:
  gives $1E, $89C0
r1E2:
  gives $1E, $89C0
; The code saved at $E4.
entry fn_0F_89BE, M1X0, jsr
block $89BE
  lda $E4
block $89C0
  rts
sub07:
  blk
  lda $7ED000,x
  beq :+
  cell_is $16, r0E
  cell_is $04, r70
  cell_is $0B, r90
  gives $49, out07
r0E:
  gives $0E, out07
r70:
  gives $70, out07
r90:
  gives $90, out07
: blk
  lda $E4
out07:
  blk
at $89E5
  rts
.i8

; ---- Map and tilemap builders and the HDMA effect selector -----------------------

chunk $8E91
.a16
.i16
; The block tables' addresses by kind (stand-in words for the harness
; only: bank $0F's own code).
  .word $D000, $D116, $D22A, $D4D3

chunk $8F1D
; A run of [$F1] + 1 blocks of the block table the kind $5C selects into
; the byte map from $EB (one row lower below kind 2).
entry bank_0F_8F1D, M0X0, jsr
block $8F1D
  lda $5C
  and #$00FF
  asl a
  tax
  lda #$0F00
  sta $D9
  lda $8E91,x
  sta $D8
  lda $5C
  and #$00FF
  cmp #$0002
  bcs :+
  blk
  lda $EB
  clc
  adc #$0010
  tax
  bra run_block
: blk
  ldx $EB
  block_group_run run_block
at $8F73
  rts

chunk $8FB5
; The word [$EF] of the table $8FC1 to dp $00; the rest runs on the
; interpreter from $8FBE.
entry fn_0F_8FB5, M0X0, jsr
block $8FB5
  lda $EF
  asl a
  tax
  lda $8FC1,x
  sta $00
; Here, for the harness only, the return and two bytes of filler.
handover $8FBE
  rts
  .byte $FF, $FF
at $8FC1
; The words for dp $00 (stand-in words for the harness only).
  .word $1357, $2468, $9BDF, $ACE0

chunk $9096
; The byte dp $F1 to $0EDC.
entry fn_0F_9096, M0X0, jsr
block $9096
  copy_f1_byte
at $909F
  rts

chunk $9152
; The word $0EC0 counted up.
entry fn_0F_9152, M0X0, jsr
block $9152
  count_0ec0
at $9155
  rts

; The HDMA effect chosen from $075F, dp $5C and dp $F1 (2: $FF, all off)
; and set up by bank $04; effect 1 also marks $0ED1.
entry fn_0F_9156, M0X0, jsr
block $9156
  sep #$30
  lda $075F
  cmp #$01
  bne :+
  blk
  lda $5C
  cmp #$02
  beq :+
  blk
  lda #$01
  bra hdma_sel
: blk
  lda $F1
  cmp #$02
  bne hdma_sel
  blk
  lda #$FF
hdma_sel:
  blk
  cmp #$01
  bne :+
  blk
  sta $0ED1
: blk
at $9178
  jsl $04825E
  blk
  rep #$30
at $917E
  rts

chunk $91CF
.a16
.i16
; The byte map expanded into the tilemap at $7E:2000, 2 x 2 words per map
; byte from the block definitions the area [$DB] selects; the data bank
; pulled at the end was pushed by the caller's code (the guest pulls a
; byte it did not push).
entry fn_0F_91CF, M0X0, jsl, pushed
block $91CF
  lda $DB
  asl a
  tax
  lda $923C,x
  asl a
  tax
  lda $92CC,x
  sta $00
  lda #$000F
  sta $02
  ldx #$0000
  ldy #$0000
  tilemap_loop $1200, tile_done
tile_done:
  blk
  sep #$30
  plb
  lda $0F35
  sta $DB
at $923B
  rtl
; The area's index words and the block-definition tables' addresses
; (stand-in words for the harness only: bank $0F's own code).
  .word 2, 0, 3, 1, 0, 2, 1, 3
.res $92CC - *, $FF
at $92CC
  .word $D000, $D22A, $EB53, $F913
.a8
.i8

; ---- Game-state set-up, button mapping and sprite staging ----------------------

chunk $D000
; The low byte's A and X merged into the held and new high bytes, by the
; mapping option in battery RAM; the exit pulls the data bank.
carried_inline $D04F
entry fn_0F_D000, M1X1, jsl
block $D000
  phb
  phk
  plb
  lda $700006
  bne mapped
  blk
  or_merge $0FF4, $0FF8
  or_merge $0FF6, $0FFA
  bra $D04F
mapped:
  blk
  move_merge $0FF4, $0FF8
  move_merge $0FF6, $0FFA
; The shared exit, an entry of its own with the caller's data bank above
; a long return (the guest pulls what its caller pushed).
entry fn_0F_D04F, M1X1, jsl, pushed
block $D04F
  plb
at $D050
  rtl

; Game-state bytes from battery RAM and fixed values, or from the record
; at $7F:FB00 and six battery-RAM bytes.
entry fn_0F_D051, M1X1, jsl
block $D051
  lda $0F03
  bne $D096
block $D056
  kept_record_head
  sta $0F2B
; The second path runs into the copy, a row of its own.
carried_inline $D085
entry fn_0F_D085, M1X1, jsl
block $D085
  phx
  ldx #$00
block $D088
  lda $701FE8,x
  sta $07C8,x
  inx
  cpx #$06
  bne $D088
block $D094
  plx
at $D095
  rtl
block $D096
  lda $700009
  sta $0760
  lda $0E24
  sta $075C
  lda #$02
  sta $075A
  stz $075E
  stz $0F2B
  phx
  ldx #$00
block $D0B1
  stz $07CE,x
  inx
  cpx #$06
  bne $D0B1
block $D0B9
  plx
at $D0BA
  rtl

; Object slot X's eight entries moved to the front of the table when
; $0369 asks for it, then every active effect slot drawn.
entry bank_0F_D0BB, M1X1, jsr
block $D0BB
  phx
  phy
  lda $0369
  beq $D0FB
block $D0C2
  ldy $0B46,x
  ldx #$00
block $D0C7
  lda $0900,y
  sta $0800,x
  tya
  and #$03
  cmp #$01
  bne moved
  blk
  lda $0900,y
  cmp #$F0
  bcc moved
  blk
  lda #$F0
  sta $0800,x
  lda #$00
  sta $0D00,y
moved:
  blk
  lda $0D00,y
  sta $0C00,x
  lda #$00
  sta $0D00,y
  lda #$F0
  sta $0900,y
  iny
  inx
  cpx #$20
  bne $D0C7
block $D0FB
  ldx #$00
  stz $E7
block $D0FF
  lda $0300,x
  beq $D10E
block $D104
  jsr $D116
at $D107
  blk
  lda $E7
  clc
  adc #$20
  sta $E7
block $D10E
  inx
  cpx #$0D
  bcc $D0FF
block $D113
  ply
  plx
at $D115
  rts

; ---- Effect-slot sprite animation ---------------------------------------------

chunk $D116
; Effect slot X drawn with its frame (two columns of four entries at dp
; $E7 in the second page), then its timer counted down: every third call
; the next frame, and the slot freed past frame 8.
entry bank_0F_D116, M1X1, jsr
block $D116
  lda $9E
  inc a
  sta $02FC
  phx
  ldy $030D,x
  sty $E6
  lda $D215,y
  clc
  adc #$A0
  sta $E4
  lda $D216,y
  clc
  adc #$A0
  sta $E5
  ldy $E7
  lda $031A,x
at $D137
  jsr $D1BB
block $D13A
  lda $031A,x
  clc
  adc #$08
at $D140
  jsr $D1BB
block $D143
  ldy $E7
  lda $E4
at $D147
  jsr $D1A5
block $D14A
  tya
  clc
  adc #$10
  tay
  lda $E5
at $D151
  jsr $D1A5
block $D154
  ldx $E6
  cpx #$04
  bcs :+
  blk
  lda #$22
  bra :++
: blk
  lda #$23
: blk
  ldy $E7
  iny
  iny
  iny
  pha
at $D166
  jsr $D1BB
block $D169
  pla
at $D16A
  jsr $D1BB
block $D16D
  ldy $E7
  txa
  asl a
  asl a
  asl a
  tax
  lda #$08
  sta $E8
tiles:
  blk
  lda $D1CD,x
  sta $0902,y
  inx
  iny
  iny
  iny
  iny
  dec $E8
  bne tiles
  blk
  plx
  dec $0327,x
  beq :+
  blk
  rts
: blk
  lda #$03
  sta $0327,x
  inc $030D,x
  lda $030D,x
  and #$0F
  cmp #$09
  bne :+
  blk
  lda #$00
  sta $0300,x
: blk
at $D1A4
  rts

; The column writers: four vertical positions from A, one byte of four
; entries.
column_writers bank_0F_D1A5, bank_0F_D1BB, $D1A5

; The tiles of the nine frames and the columns' tops (stand-in bytes for
; the harness only).
at $D1CD
.repeat 72, i
  .byte $C0 - i
.endrepeat
at $D215
  .byte $10, $24, $38, $4C, $60, $74, $88, $9C, $B0, $C4

; ---- Sprite groups at the drawing position -------------------------------------

chunk $D220
; The tiles of the ten frames (stand-in bytes for the harness only).
  .byte $A0, $A2, $A4, $A6, $A8, $AA, $AC, $AE, $B0, $B2

; One entry of slot X at its block's second entry, its attributes by the
; slot's selector and kind, its tile by the slot's animation counter.
slot_second_entry bank_0F_D22A, $D22A, $D220

; ---- Countdown step, colour fade and slot set-up ---------------------------------

chunk $D2CD
fade_sequence $D2CD, bank_0F_D2CD, bank_0F_D354, 1

; The limits by the target's selector and the two values for $043D
; (stand-in bytes for the harness only).
at $D393
  .byte $40, $20, $60, $00
  .byte $5A, $A5

; Slot [$0F4E] set up from slot [$0368]: its position against the
; source's, a value by its limit, fixed start values.
entry bank_0F_D399, M1X1, jsr
block $D399
  slot_from_source
  lda $D393,y
  ldy #$00
  cmp $0238,x
  bcc :+
  blk
  iny
: blk
  slot_start_values $D397
at $D3E8
  rts

; One extra byte of the group: 1 for a non-zero high byte, or-ed with dp
; $E4 (the size select, or 0 for entry 0) or the cell size.
.macro group_extra hi, dst, size
  .local zero
  lda hi
  beq zero
  blk
  lda #$01
zero:
  blk
  .ifblank size
    ora $E4
  .else
    ora size
  .endif
  sta dst
.endmacro

chunk $D4D3
; Six entries at the start of the first page: five animated ones with the
; size select, entry 0 fixed, their horizontal bit 8 from the slot's
; position against the scroll.
entry bank_0F_D4D3, M1X1, jsl
block $D4D3
  phb
  phk
  plb
  ldy #$04
  sty $02FF
  lda $03AE
  sec
  sbc #$08
  sta $E4
  ldx #$00
group_entry:
  blk
  lda $D603,x
  clc
  adc $E4
  sta $0800,y
  lda $03B9
  sec
  sbc #$04
  sta $0801,y
  phx
  stx $E5
  lda $09
  and #$18
  clc
  adc $E5
  tax
  lda $D5E3,x
  sta $0803,y
  lda $D5C3,x
  sta $0802,y
  plx
  inx
  iny
  iny
  iny
  iny
  cpx #$05
  bne group_entry
  blk
  ldx $9E
  lda $021A,x
  sta $E5
  lda $79,x
  sta $E6
; The seven overlapping word stores leave the high bytes of v, v + 16,
; v + 32, v + 48 and v + 32 at $EA-$E6.
  rep #$20
  lda $E5
  sec
  sbc #$0008
  sec
  sbc $42
  sta $E9
  clc
  adc #$0010
  sta $E8
  clc
  adc #$0004
  sta $DF
  clc
  adc #$0008
  sta $DD
  clc
  adc #$0004
  sta $E7
  clc
  adc #$0010
  sta $E6
  sec
  sbc #$0010
  sta $E5
  sep #$20
  lda #$02
  sta $E4
  ldx #$05
  ldy #$04
group_bit8:
  blk
  group_extra {$E5,x}, {$0C00,y}
  iny
  iny
  iny
  iny
  dex
  bne group_bit8
  blk
  stz $E4
  lda $06CC
  beq :+
  blk
  lda #$F0
  sta $080D
  sta $0811
  group_extra $E0, $0C00
  lda $DF
  sta $0800
  bra :++
: blk
  lda #$F0
  sta $0815
  group_extra $DE, $0C00
  lda $DD
  sta $0800
: blk
  lda $09
  and #$10
  lsr a
  lsr a
  lsr a
  lsr a
  clc
  adc $03B9
  sta $0801
  lda #$E7
  sta $0802
  lda #$2C
  sta $0803
  ldx $9E
  plb
at $D5C2
  rtl
; The tiles and attributes of entries 1-5 in four rows of eight, and
; their horizontal offsets (stand-in bytes for the harness only).
.repeat 32, i
  .byte $40 + i
.endrepeat
.repeat 32, i
  .byte ((i * $25) & $CE) | $01
.endrepeat
  .byte $00, $10, $20, $08, $18

chunk $D608
; The figure's tiles in fourteen rows of six, the tile rows of the frame
; indexes and the two frame indexes of phase 8 (stand-in bytes for the
; harness only).
.repeat 84, i
  .byte $30 + i
.endrepeat
at $D65C
  .byte $00, $01, $02, $03, $04, $05, $06, $02, $05, $03
at $D666
  .byte $09, $08

chunk $D668
; The eight tables of the 13 steps (stand-in bytes for the harness only):
; the horizontal and vertical offsets (a 0 among the vertical ones), the
; tiles and the attributes of the two entries.
.repeat 8, t
  .repeat 13, i
    .if t = 2 && i = 4 || t = 3 && i = 7
      .byte 0
    .else
      .byte (t * $1D + i * 5 + 1) & $FF
    .endif
  .endrepeat
.endrepeat

; One step of the two-entry sequence at $08F8, four calls a step, while
; the step counter is below $34; the call that reaches it ends the
; sequence.
entry bank_0F_D6D0, M1X1, jsr
block $D6D0
  phx
  inc $03CA
  lda $03CA
  cmp #$34
  bcc :+
  blk
  stz $03CB
  bra seq_out
: blk
  lsr a
  lsr a
  tax
  lda $D668,x
  clc
  adc $03AE
  clc
  adc #$18
  sta $08F8
  lda $D675,x
  clc
  adc $03AE
  clc
  adc #$18
  sta $08FC
  lda $D682,x
  beq :+
  blk
  clc
  adc $03B9
  clc
  adc #$10
  bra :++
: blk
  lda #$F0
: blk
  sta $08F9
  lda $D68F,x
  beq :+
  blk
  clc
  adc #$10
  clc
  adc $03B9
  bra :++
: blk
  lda #$F0
: blk
  sta $08FD
  lda $D69C,x
  sta $08FA
  lda $D6A9,x
  sta $08FE
  lda $D6B6,x
  sta $08FB
  lda $D6C3,x
  sta $08FF
seq_out:
  blk
  plx
at $D73C
  rts

; ---- Six-entry figure drawing ----------------------------------------------------

; Object slot X's six-entry figure at its block of the second page: the
; tile row by the phase counter and the timer, the facing, the columns'
; bit 8, the slot cleared far left of the scroll, the timed action, the
; vertical mirroring, then $D0BB.
entry bank_0F_D73D, M1X1, jsl
block $D73D
  phb
  phk
  plb
  lda $03CB
  beq :+
block $D745
  jsr $D6D0
: blk
  lda $0F4C
  beq fig_cycle
  blk
  ldy $014B
  cpy #$08
  bne fig_row
  blk
  lda $0F4C
  lsr a
  lsr a
  and #$01
  tay
  lda $D666,y
  tay
  bra fig_row
  .res 6, $FF
fig_cycle:
  blk
  lda $0792,x
  bne :+
  blk
  stz $014B
: blk
  lda $014B
  lsr a
  lsr a
  lsr a
  tay
fig_row:
  blk
  lda $D65C,y
  sta $014C
  lda $0B46,x
  tay
  figure_positions
  cmp #$01
  bne :+
  blk
  lda #$21
  bra :++
: blk
  lda #$61
: blk
  figure_attributes_and_row
  beq fig_tiles
  blk
  lda $DD
  clc
  adc #$2A
  sta $DD
  sec
  sbc #$06
  tax
fig_tiles:
  blk
  lda $D608,x
  sta $0902,y
  lda #$02
  sta $0D00,y
  iny
  iny
  iny
  iny
  inx
  cpx $DD
  bne fig_tiles
  blk
  lda #$00
  sta $0CF0,y
  sta $0CFC,y
  ldx $9E
  screen_word $E4
  clc
  adc #$0008
  sta $E6
  clc
  adc #$0008
  sta $E8
  clc
  adc #$0030
  sta $E2
  sep #$20
  lda $0B46,x
  tay
  lda $E3
  cmp #$FF
  bne :+
  blk
  stz $10,x
  stz $29,x
  stz $1C,x
: blk
  figure_far_columns
  lda $0F4C
  bne fig_timer
  blk
  inc $014B
  lda $014B
  cmp #$30
  bcc fig_mirror
  blk
  stz $014B
  bra fig_mirror
fig_timer:
  blk
  dec $0F4C
  bne fig_mirror
  blk
  lda $014B
  cmp #$06
  bne fig_over
  blk
  inc $014B
  lda #$28
  sta $0F4C
  lda #$3A
  sta $1600
at $D89F
  jsr $D399
  blk
  bra fig_mirror
fig_over:
  blk
  stz $014B
fig_mirror:
  blk
  figure_mirror fig_done
fig_done:
  blk
at $D8EB
  jsr $D0BB
  blk
  plb
at $D8EF
  rtl

; ---- Port-2 sound selection, menu opening and menu set-up --------------------------

chunk $D8F0
; The port-2 request values by index (stand-in bytes for the harness
; only).
  .byte $21, $32, $43, $54, $65, $76

; A sound request for port 2 by the game's situation, stored unless a
; saved one stands, and saved in area 7.
entry fn_0F_D8F6, M1X1, jsl
block $D8F6
  phb
  phk
  plb
  phx
  lda $0770
  beq port2_out
  blk
  lda $0752
  cmp #$02
  beq port2_index
  blk
  ldy #$05
  lda $0710
  cmp #$06
  beq port2_state
  blk
  cmp #$07
  beq port2_state
port2_index:
  blk
  ldy $BA
  lda $0743
  beq port2_state
  blk
  ldy #$04
port2_state:
  blk
  lda $0F
  cmp #$04
  beq port2_save
  blk
  cmp #$05
  beq port2_save
  blk
  lda $DB
  cmp #$39
  beq :+
  blk
  cmp #$3B
  beq :+
  blk
  cmp #$3D
  beq :+
  blk
  lda $D8F0,y
  bra :++
: blk
  lda #$01
: blk
  ldx $0EDF
  bne port2_save
  blk
  sta $1602
port2_save:
  blk
  ldx $DB
  cpx #$07
  bne port2_out
  blk
  sta $0EDF
port2_out:
  blk
  plx
  plb
at $D94E
  rtl

; The menu opened on a new Start press when the mode, the state and the
; counters allow; the lock-out and the countdown counted down otherwise.
; The usual exit is the code of $D9B9, a row of its own.
carried_inline $D9B9
entry fn_0F_D94F, M1X1, jsl
block $D94F
  phb
  phk
  plb
  lda $0770
  cmp #$02
  beq menu_exit_a
  blk
  cmp #$01
  bne $D9B9
  blk
  lda $0772
  cmp #$03
  bne $D9B9
  blk
  lda $0E67
  bne $D9B9
  blk
  lda $1201
  cmp #$0F
  bne $D9B9
  blk
  lda $0777
  beq menu_tests
  blk
  dec $0777
menu_exit_a:
  blk
  plb
at $D979
  rtl
menu_tests:
  blk
  lda $0F
  cmp #$02
  beq $D9B9
  blk
  cmp #$03
  beq $D9B9
  blk
  lda $0B7A
  bne $D9B9
  blk
  lda $0B75
  cmp #$02
  bcs $D9B9
  blk
  lda $0F8A
  beq :+
  blk
  dec $0F8A
  bra $D9B9
: blk
  lda $0B75
  bne $D9B9
  blk
  lda $0FF6
  and #$10
  beq $D9B9
  blk
  lda #$11
  sta $0777
  lda #$F1
  sta $1602
  lda #$43
  sta $1600
at $D9B5
  jsl $0FDA18
; The exit alone, an entry of its own with the caller's data bank above a
; long return (the guest pulls what its caller pushed).
entry fn_0F_D9B9, M1X1, jsl, pushed
block $D9B9
  plb
at $D9BA
  rtl

; ---- Menu box growth and menu sprites -------------------------------------------

chunk $DB91
; The cursor's rows and tiles, and the two menu texts, each ended by $FF
; (stand-in bytes for the harness only): the first with a blank and
; fourteen characters to a row, the second short.
  .byte $50, $60, $70
at $DB94
  .byte $E0, $E2
at $DB96
  .byte $01, $80, $02, $03, $04, $05, $06, $07, $08, $09, $0A, $0B, $0C, $0D, $0E, $0F
  .byte $10, $FE, $11, $FF
  .res $DBE5 - *, $FF
at $DBE5
  .byte $21, $22, $A0, $23, $FF
  .res $DC34 - *, $FF

; The menu in the first page of the sprite table: the text of one of two
; tables, the panel of forty large entries, the cursor at entry 0. Never
; entered in decimal mode (its position steps by ADC would not reach $C0).
entry bank_0F_DC34, M1X1, jsr, binary
block $DC34
  rep #$10
  ldx #$0000
  ldy #$0010
  lda #$48
  sta $01
menu_row:
  blk
  lda #$58
  sta $00
menu_char:
  blk
  lda $1680
  beq :+
  blk
  and #$10
  cmp #$10
  beq :+
  blk
  lda $DBE5,x
  bra :++
: blk
  lda $DB96,x
: blk
  bmi menu_blank
  blk
  clc
  adc #$C0
  sta $0802,y
  lda $00
  sta $0800,y
  lda $01
  sta $0801,y
  lda #$21
  sta $0803,y
  lda #$00
  sta $0C00,y
  inx
  iny
  iny
  iny
  iny
  bra menu_step
  .res 5, $FF
menu_blank:
  blk
  inx
  cmp #$FF
  beq menu_panel
menu_step:
  blk
  lda $00
  clc
  adc #$08
  sta $00
  cmp #$C0
  bcc menu_char
  blk
  lda $01
  clc
  adc #$08
  sta $01
  bra menu_row
menu_panel:
  blk
  lda #$40
  sta $01
panel_row:
  blk
  lda #$40
  sta $00
panel_entry:
  blk
  lda $00
  sta $0800,y
  lda $01
  sta $0801,y
  lda #$CD
  sta $0802,y
  lda #$21
  sta $0803,y
  lda #$02
  sta $0C00,y
  lda $00
  clc
  adc #$10
  sta $00
  iny
  iny
  iny
  iny
  cmp #$C0
  bcc panel_entry
  blk
  lda $01
  cmp #$80
  bcs :+
  blk
  clc
  adc #$10
  sta $01
  bra panel_row
: blk
  sep #$10
  lda #$4C
  sta $0800
  ldx $0B77
  lda $DB91,x
  sta $0801
  lda $0B78
  and #$10
  lsr a
  lsr a
  lsr a
  lsr a
  tax
  lda $DB94,x
  sta $0802
  lda #$21
  sta $0803
  lda #$00
  sta $0C00
at $DCFF
  rts

; One step of the box's growth and the window buffer rebuilt, or, once it
; stopped, the phase counter $0B75 counted; then the menu drawn.
entry bank_0F_DD00, M1X1, jsr, binary
block $DD00
  lda $0B6B
  beq :+
  blk
  bpl box_grow
: blk
  inc $0B75
  bra box_draw
box_grow:
  blk
  rep #$30
  dec $0B6B
  dec $0B6D
  dec $0B6D
  inc $0B6F
  inc $0B6F
  dec $0B71
  dec $0B71
  dec $0B71
  dec $0B71
  inc $0B73
  inc $0B73
  inc $0B73
  inc $0B73
  box_rebuild
box_draw:
  blk
at $DD66
  jsr $DC34
  blk
at $DD69
  rts

; ---- Window rectangle effect and its countdown ------------------------------------

chunk $DD6A
; One shrinking step of the rectangle and the buffer rebuilt, the menu
; drawn; once the steps are used up the effect switched off, full
; brightness and every sprite hidden.
entry bank_0F_DD6A, M1X1, jsr, binary
block $DD6A
  lda $0B6B
  beq :+
  blk
  bpl rect_shrink
: blk
  stz $0B75
  lda #$0F
  sta $1201
  stz $0776
  lda $1206
  eor #$03
  sta $1206
  lda $1207
  eor #$10
  sta $1207
  jsr $D9DA
  blk
  jsl $0D83E8
  blk
  lda $1203
  and #$F7
  sta $1203
  rts
  .res 2, $FF
rect_shrink:
  blk
  rep #$30
  inc $0B6D
  inc $0B6D
  dec $0B6F
  dec $0B6F
  inc $0B71
  inc $0B71
  inc $0B71
  inc $0B71
  dec $0B73
  dec $0B73
  dec $0B73
  dec $0B73
  dec $0B6B
  box_rebuild
at $DDF8
  jsr $DC34
  blk
  rts

; The countdown $0F8A: every 16th call a new phase of 16 steps, and the
; long jump out when $1680 is 1 or $0B77 is 2; otherwise the menu drawn.
entry bank_0F_DDFC, M1X1, jsr, binary
block $DDFC
  dec $0F8A
  bne count_draw
  blk
  inc $0B75
  lda #$10
  sta $0B6B
  sta $0F8A
  lda $1680
  cmp #$01
  beq count_leave
  blk
  lda $0B77
  cmp #$02
  bne count_draw
count_leave:
  blk
at $DE1A
  jml $0080DE
count_draw:
  blk
at $DE1E
  jsr $DC34
  blk
at $DE21
  rts

; The window buffer cleared and HDMA channel 3 set up for window 1 from
; it through the table $DE7E.
entry bank_0F_DE22, M1X1, jsr
block $DE22
  window_hdma_setup $0FDE7E

; Both line buffers filled with the empty window.
entry bank_0F_DE85, M1X1, jsr
block $DE85
  window_buffers_empty

; ---- Sprite entries and the extra-bits packing --------------------------------

chunk $EB37
; The phase tables (stand-in bytes for the harness only): the horizontal
; offsets (read as words, so the next byte shows in a high byte not
; masked), the vertical offsets, two runs the routine does not read, the
; tiles and the attributes.
  .byte $00, $03, $06, $0B
  .byte $F8, $FA, $FD, $07
  .byte $EE, $EE, $EE, $EE, $EE, $EE, $EE, $EE
at $EB47
  .byte $40, $42, $44, $46
  .byte $DD, $DD, $DD, $DD
at $EB4F
  .byte $21, $23, $65, $A7

; One sprite for slot X at its offset [$0B62 + X], four phases by dp $09.
entry bank_0F_EB53, M1X1, jsl
block $EB53
  phb
  phk
  plb
  ldy $0B62,x
  lda $0747
  bne phase0
  blk
  lda $39,x
  and #$7F
  cmp #$01
  bne phase0
  blk
  lda $09
  lsr a
  lsr a
  and #$03
  tax
  bra phased
  .res 2, $FF
phase0:
  blk
  ldx #$00
phased:
  blk
  lda $03BE
  clc
  adc $EB3B,x
  sta $0801,y
  rep #$20
  lda $EB37,x
  and #$00FF
  clc
  adc $0E93
  sec
  sbc #$0008
  sta $E4
  sep #$20
  sta $0800,y
  lda #$02
  sta $0C00,y
  lda $E5
  beq :+
  blk
  lda #$03
  sta $0C00,y
: blk
  lda $EB47,x
  sta $0802,y
  lda $EB4F,x
  sta $0803,y
  lda $03D6
  and #$0F
  cmp #$0F
  beq clear
  blk
  lda $03D6
  and #$F0
  beq kept
clear:
  blk
  ldx $9E
  stz $39,x
kept:
  blk
  ldx $9E
  plb
at $EBC5
  rtl

; The 128 extra bytes packed into $0A00-$0A1F, with the loop head $EBD3.
chunk $EBC6
sprite_extra_pack $EBC6, fn_0F_EBC6, fn_0F_EBD3

; One fixed sprite (tile $9F) for slot X at [$0B53 + X] when $02F7 is
; clear, dp $BB is 1 and bit 3 of $03D3 is clear.
chunk $EC20
sprite_tile_9f $EC20, bank_0F_EC20

; ---- Button-driven adjustment mode -----------------------------------------------

chunk $DEFE
; One call of the adjustment mode: the A, X and Select presses, then,
; while the mode byte is on, R's timed actions (timer digits, a life),
; B's toggles, and the moves of two coordinates; carry set when the mode
; is off.
entry bank_0F_DEFE, M1X1, jsl
block $DEFE
  phb
  phk
  plb
  phx
  ldx $0EC3
  lda $0FFA,x
  plx
  and #$C0
  beq adjust_select
  blk
  stz $0754
  bpl :+
  blk
  lda #$01
  bra :++
: blk
  lda #$02
: blk
  sta $0756
adjust_select:
  blk
  lda $0FF6
  and #$20
  beq :+
  blk
  lda $0E73
  eor #$20
  sta $0E73
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  sta $0716
: blk
  lda $0E73
  bne :+
  blk
  jmp $DFE7
: blk
  lda #$10
  sta $07AF
  lda $0FF8
  and #$10
  beq adjust_b
  blk
  lda $09
  and #$07
  bne adjust_b
  blk
  lda $0FF4
  lsr a
  bcc :+
  blk
  lda #$09
  sta $07EA
  sta $07EB
  sta $07E9
  jmp $DFEA
; Room the steps do not fill before the call at $DF81 (see NOTES.md).
  .res 10, $FF
: blk
  lsr a
  bcc :+
  blk
  stz $07EA
  stz $07EB
  stz $07E9
  stz $0E73
  bra adjust_done
: blk
  lsr a
  bcs adjust_done
  blk
  lsr a
  bcc adjust_done
  blk
at $DF81
  jsl $048596
  blk
  bra adjust_done
; Room the steps do not fill before the call at $DFA8 (see NOTES.md).
  .res 6, $FF
adjust_b:
  blk
  lda $09
  and #$07
  bne adjust_move
  blk
  lda $0FF6
  bpl adjust_move
  blk
  lda $0754
  eor #$01
  sta $0754
  lda $0756
  eor #$02
  sta $0756
at $DFA8
  jsl $0E98C3
adjust_move:
  blk
  lda $0FF4
  and #$03
  beq :+
  blk
  tay
  lda $0C
  sta $0202
  lda $0219
  clc
  adc $DFEC,y
  sta $0219
  lda $78
  adc $DFEE,y
  sta $78
: blk
  lda $0FF4
  and #$0C
  beq adjust_done
  blk
  lsr a
  lsr a
  tay
  lda $0237
  clc
  adc $DFEC,y
  sta $0237
  lda $BB
  adc $DFEE,y
  sta $BB
  bra adjust_done
block $DFE7
  sec
  plb
  rtl
adjust_done:
  blk
  clc
  plb
at $DFEC
  rtl
; The steps' low and high bytes by index 1-3 (stand-in bytes for the
; harness only; $DFEF serves both).
  .byte $01, $80, $FF, $02, $00

; ---- Five-slot short sprite effect and the burst sprite effect -------------------

chunk $E0AC
effect_pool $E0AC, bank_0F_E0AC, fn_0F_E0FB, fn_0F_E12B, bank_0F_E134, bank_0F_E16F, bank_0F_E1AF, bank_0F_E253

; A burst started at a low figure (or the fallback slot) or kept going,
; drawn, then the colour cycling, which pulls the data bank pushed here.
entry fn_0F_E26D, M1X1, jsl
; The tail jump is this routine's own last block.
carried_inline $E2E9
block $E26D
  burst_start $E2ED, $E2E9
; The tail jump alone, with a dispatch row of its own.
entry fn_0F_E2E9, M1X1, jsl, pushed
block $E2E9
  jmp $ED35
; The jump is three bytes long, one less than the room before $E2ED.
  .byte $FF

; One frame of the burst from offset $20 on, or its end after step 5.
entry bank_0F_E2ED, M1X1, jsr
block $E2ED
  lda $96
  sta $E4
  inc $02F9
  lda $02F9
  lsr a
  lsr a
  cmp #$06
  bcs burst_end
  blk
  sta $DD
  asl a
  asl a
  asl a
  tax
  ldy #$20
  stz $E9
burst_sprite:
  blk
  txa
  and #$01
  clc
  adc #$FF
  sta $E8
  lda $E35E,x
  sta $E7
  rep #$20
  lda $E7
  clc
  adc $02FA
  sec
  sbc $42
  sta $E7
  sep #$20
  lda $E7
  sta $0800,y
; The guest tests the high byte, then loads 0 either way.
  lda $E8
  beq :+
  blk
  lda #$00
: blk
  ora $E9
  sta $0C00,y
  lda $E386,x
  clc
  adc #$D8
  sta $0801,y
  phx
  ldx $DD
  lda $E3B7,x
  sta $0802,y
  ldx $E4
  lda $E3AE,x
  sta $0803,y
  plx
  inx
  iny
  iny
  iny
  iny
  dec $E4
  bne burst_sprite
  blk
at $E357
  rts
burst_end:
  blk
  stz $02FC
  stz $96
at $E35D
  rts

; The offsets and vertical bytes by 8 x step + sprite, the attributes by
; sprites still to draw, the tiles by step (stand-in bytes for the harness
; only).
at $E35E
.repeat 40, k
  .byte $30 + k
.endrepeat
at $E386
.repeat 40, k
  .byte $10 + k
.endrepeat
at $E3AE
  .byte $00, $21, $22, $23, $24, $25, $26, $27, $28
at $E3B7
  .byte $C0, $C2, $C4, $C6, $C8, $CA

; ---- Four-particle effect and word-list append ------------------------------------

chunk $E598
; The respawn's vertical offset, the tiles of the three drawing steps and
; the initial counters (stand-in bytes for the harness only).
  .byte $07, $FF, $FF, $FF
at $E59C
  .byte $2A, $2C, $2E, $FF
at $E5A0
  .byte $1F, $05, $00, $83

; The four particles: their counters loaded once, then updated and
; drawn, and the loading re-armed when the first counter reaches bit 5;
; X, Y and the data bank kept.
entry bank_0F_E5A4, M1X1, jsl
block $E5A4
  phb
  phk
  plb
  phx
  phy
  lda $0E40
  bne :+
  blk
at $E5AE
  jsr $E5C5
: blk
at $E5B1
  jsr $E5D4
  blk
  lda $0E42
  and #$20
  beq :+
  blk
  stz $0E40
  stz $0E41
: blk
  ply
  plx
  plb
at $E5C4
  rtl

; The four counters from the table; the effect marked loaded.
entry bank_0F_E5C5, M1X1, jsr
block $E5C5
  ldx #$03
: blk
  lda $E5A0,x
  sta $0E42,x
  dex
  bpl :-
  blk
  inc $0E40
at $E5D3
  rts

; Sprite entries 12-15 for the particles 3-0: drawn in steps 0-2,
; hidden otherwise; the counters advanced, a particle at 0 respawned.
entry bank_0F_E5D4, M1X1, jsr
block $E5D4
  ldx #$03
  ldy #$30
particle:
  blk
  lda $0E42,x
  bmi particle_hide
  blk
  bne :+
  blk
at $E5DF
  jsr $E618
: blk
  lsr a
  lsr a
  cmp #$03
  bcs particle_hide
  blk
  phx
  tax
  lda $E59C,x
  sta $0802,y
  lda #$38
  sta $0803,y
  plx
  lda $0E46,x
  sec
  sbc $071C
  sta $0800,y
  lda $0E4A,x
  sta $0801,y
  bra particle_next
particle_hide:
  blk
  lda #$F8
  sta $0801,y
particle_next:
  blk
  iny
  iny
  iny
  iny
  inc $0E42,x
  dex
  bpl particle
  blk
at $E617
  rts

; Particle X placed again by the game's cells, or hidden with $F8.
entry bank_0F_E618, M1X1, jsr
block $E618
  lda $0202
  lsr a
  bcc :+
  blk
  lda $0219
  clc
  adc #$06
  bra :++
: blk
  lda $0219
  clc
  adc #$02
: blk
  sta $0E46,x
  lda $06D5
  cmp #$18
  beq :+
  blk
  cmp #$78
  bne respawn_hidden
: blk
  lda $07B8
  and #$04
  sec
  sbc #$02
  clc
  adc $03B8
  adc $E598
  sta $0E4A,x
at $E64C
  rts
respawn_hidden:
  blk
  lda #$F8
  sta $0E4A,x
at $E652
  rts

; The word list the append copies, with its terminator (stand-in words
; for the harness only).
at $E653
  .word $1234, $ABCD, $0001, $FFFE, $FFFF

chunk $E893
; The word list at $E653 appended at the offset [$1700] of the buffer
; at $1702, the offset moved to the list's terminator; $0EC8 set, $0F2B
; cleared.
entry fn_0F_E893, M1X1, jsl
block $E893
  phb
  phk
  plb
  lda #$01
  sta $0EC8
  rep #$30
  ldx $1700
  ldy #$0000
append:
  blk
  lda $E653,y
  sta $1702,x
; The guest tests the word for $FFFF by INC (A is 0 after it).
  inc a
  beq :+
  blk
  inx
  inx
  iny
  iny
  bra append
: blk
  stx $1700
  sep #$30
  stz $0F2B
  plb
at $E8BB
  rtl

; ---- Slot sprite and six-step effect ---------------------------------------------

chunk $E995
slot_sprite_effect $E995, , bank_0F_EABB, bank_0F_EACA, bank_0F_EAEC

; ---- Timed colour cycling and a frame-gated horizontal step ---------------------

chunk $EC55
; The colour tables: three entries of eight bytes each, of which three
; words are read (stand-in bytes for the harness only).
.repeat 96, i
  .byte (i * 7 + 3) & $FF
.endrepeat

chunk $ED35
; Twelve colours cycled in three phases from the tables by the counter
; $0E74, with the upload request; a nine-colour step with $0F26 set hands
; over at $EDAC. The caller's data bank lies above the long return (the
; guest pulls what its caller pushed).
entry fn_0F_ED35, M1X1, jsl, pushed
block $ED35
  lda $0200
  beq :+
  blk
  plb
at $ED3B
  rtl
: blk
  inc $0E74
  lda $0E74
  and #$07
  beq :+
  blk
  jmp $EDBC
: blk
  inc $0E75
  lda $0E75
  cmp #$03
  bne :+
  blk
  lda #$00
  sta $0E75
: blk
  asl a
  asl a
  asl a
  tax
  rep #$20
  lda $EC55,x
  sta $1026
  lda $EC57,x
  sta $1028
  lda $EC59,x
  sta $102A
  lda $EC6D,x
  sta $102C
  lda $EC6F,x
  sta $102E
  lda $EC71,x
  sta $1030
  lda $EC9D,x
  sta $100A
  lda $EC9F,x
  sta $100C
  lda $ECA1,x
  sta $100E
  sep #$20
  lda $0F26
at $ED99
  beq $EDB7
  blk
  dec a
  asl a
  tax
  lda $EDAF,x
  sta $E4
  lda $EDB0,x
  sta $E5
  lda #$05
  sta $E6
; The rest runs on the interpreter (here, for the harness only, a pull of
; the data bank and the long return).
handover $EDAC
  plb
  rtl
  .byte $FF
at $EDAF
; The four words for dp $E4 (stand-in bytes for the harness only).
  .byte $11, $A2, $33, $B4, $55, $C6, $77, $D8

; The upload request, then the three colours' step every fourth count;
; the caller's data bank lies above the long return.
entry fn_0F_EDB7, M1X1, jsl, pushed
block $EDB7
  lda #$01
  sta $1200
block $EDBC
  lda $0E74
  and #$03
  bne ec_out
  blk
  inc $0E76
  lda $0E76
  cmp #$03
  bne :+
  blk
  lda #$00
  sta $0E76
: blk
  asl a
  asl a
  asl a
  tax
  rep #$20
  lda $EC85,x
  sta $1032
  lda $EC87,x
  sta $1034
  lda $EC89,x
  sta $1036
  sep #$20
  lda #$01
  sta $1200
ec_out:
  blk
  plb
at $EDF2
  rtl

; ---- VRAM transfer requests and the channel-0 transfer ------------------------

; A fixed request of $0800 bytes from bank:src to VRAM $7C00, counted in
; $0B76 for the vertical-blank code.
.macro fixed_request bank, src
  inc $0B76
  lda #bank
  sta $0287
  rep #$20
  lda #src
  sta $0285
  lda #$0800
  sta $0288
  lda #$7C00
  sta $028A
  sep #$20
.endmacro

chunk $D9BB
.a8
.i8
entry bank_0F_D9BB, M1X1, jsr
block $D9BB
  fixed_request $38, $B000
at $D9D9
  rts
entry bank_0F_D9DA, M1X1, jsr
block $D9DA
  fixed_request $07, $B800
at $D9F8
  rts

chunk $DA18
; The window buffer and HDMA channel 3 prepared, the box's starting
; geometry, the menu graphics' transfer request, the cursor reset.
entry bank_0F_DA18, M1X1, jsl
block $DA18
  jsr $DE85
block $DA1B
  jsr $DE22
block $DA1E
  jsr $DA4C
block $DA21
  jsr $D9BB
  blk
  lda #$01
  sta $0776
  stz $0B77
  stz $0B78
  stz $0F8A
at $DA32
  rtl

chunk $DA4C
; The box's starting geometry: 16 steps, edges $64 and $A4, offsets $C4
; and $D0.
entry bank_0F_DA4C, M1X1, jsr
block $DA4C
  rep #$20
  lda #$0010
  sta $0B6B
  lda #$0064
  sta $0B6D
  lda #$00A4
  sta $0B6F
  lda #$00C4
  sta $0B71
  lda #$00D0
  sta $0B73
  sep #$20
at $DA6E
  rts

chunk $EFAF
; On the counts 0 and 4 of every eight of dp $09, one VRAM transfer
; requested for the next vertical blank.
entry fn_0F_EFAF, M1X1, jsl
deferred_request $EFAF, $10, 1

chunk $F025
; The numbers that replace transfer 1, by $0753 (stand-in bytes for the
; harness only).
  .byte $05, $09

; Transfer number dp $99 run at once; the word of its handler goes to dp
; $00-$01 for the code at $F04E, which the interpreter runs. Both entry
; states run the same code: its first step sets m and x.
.a16
.i16
entry fn_0F_F027, M0X0, jsl
entry fn_0F_F027, M1X1, jsl
block $F027
  sep #$30
  phb
  phk
  plb
  lda $99
  cmp #$01
  bne $F03D
block $F032
  sta $02F8
  ldx $0753
  lda $F025,x
  sta $99
block $F03D
  jsr $F1AF
block $F040
  lda $99
  asl a
  tax
  lda $F051,x
  sta $00
  lda $F052,x
  sta $01
handover $F04E
; For the harness only: the code at $F04E pulls the data bank pushed
; above and returns.
  plb
  rtl
  .byte $FF
at $F051
; The handler words (stand-in bytes for the harness only), up to the
; shared tail.
.repeat 39, i
  .word $A000 + i * $0111
.endrepeat
  .byte $FF

; The handlers' shared tail: the request done, the caller's data bank
; back, the deferred transfer suppressed for a frame.
block $F0A0
  stz $99
  plb
  stz $028D
  lda #$01
  sta $028C
at $F0AB
  rtl

; A handler of $F027 (the guest pulls the data bank $F027 pushed): one
; transfer by dp $DB, then the shared tail.
entry fn_0F_F0AC, M1X1, jsl, pushed
block $F0AC
  lda $DB
  cmp #$13
  beq $F0CD
block $F0B2
  cmp #$19
  beq $F0CD
block $F0B6
  cmp #$2F
  beq $F0CD
block $F0BA
  lda #$17
at $F0BC
  jsr $F1AF
block $F0BF
  bra $F0A0
  .res $F0CD - *, $FF
block $F0CD
  lda #$12
at $F0CF
  jsr $F1AF
block $F0D2
  bra $F0A0
  .res $F0E0 - *, $FF

; The other handler: transfer $15, then the shared tail.
entry fn_0F_F0E0, M1X1, jsl, pushed
block $F0E0
  lda #$15
at $F0E2
  jsr $F1AF
block $F0E5
  bra $F0A0

; The four transfer tables.
at $F0E7
transfer_tables $0F

; Transfer number A's four fields into the parameter block, then the
; transfer.
entry fn_0F_F1AF, M1X1, jsr
block $F1AF
  numbered_fields $F0E7
at $F1CD
  jsr $F1D1
block $F1D0
  rts

; The parameter block through channel 0 to VRAM, at once.
entry fn_0F_F1D1, M1X1, jsr
block $F1D1
  channel0_transfer
at $F1FD
  rts

; The coordinate at $0219/dp $78 and $06FF stepped every second or fourth
; count of $0009 while $0F04 is set and dp $5C is 1.
entry bank_0F_F1FE, M1X1, jsl
block $F1FE
  lda $0F04
  bne :+
  blk
  rtl
: blk
  lda $5C
  cmp #$01
  beq :+
  blk
  rtl
: blk
  ldy #$01
  lda a:$0009
  bmi :+
  blk
  ldy #$03
: blk
  sty a:$0000
  lda a:$0009
  and a:$0000
  beq :+
  blk
  rtl
: blk
  clc
  lda $0219
  adc #$01
  sta $0219
  lda $78
  adc #$00
  sta $78
  inc $06FF
at $F232
  rtl

; ---- Work-RAM clearing, table copy and scripted input sequence --------------------

chunk $F30A
; The block's default bytes (stand-in bytes for the harness only).
  .byte $A0, $A1, $A2, $A3, $A4, $A5, $A6, $A7, $A8, $A9, $AA, $AB, $AC

; The thirteen bytes at $1700 from the table, four of them replaced when
; $077A is set.
entry fn_0F_F317, M1X1, jsl
block $F317
  phb
  phk
  plb
  ldy #$0C
: blk
  lda $F30A,y
  sta $1700,y
  dey
  bpl :-
  blk
  lda $077A
  beq :+
  blk
  lda #$24
  sta $1706
  lda #$10
  sta $1707
  lda #$2E
  sta $170A
  lda #$12
  sta $170B
: blk
  plb
  rtl

chunk $F6EB
; The button bytes and the counts of the script's steps, a count of 0
; ending it (stand-in bytes for the harness only).
.repeat 17, i
  .byte $80 >> (i & 7) | (i & $10)
.endrepeat
at $F6FC
  .byte $03, $01, $02, $05, $00, $02, $01, $04, $00, $03, $02, $01, $06, $02, $01, $03, $02, $00, $02

; One call of the scripted input: the step's button byte into $0FF4 with
; a call counted down, or the next step; carry set at the end.
entry bank_0F_F70F, M1X1, jsl
block $F70F
  phb
  phk
  plb
  ldx $0717
  lda $0718
  bne script_hand
  blk
  inx
  inc $0717
  sec
  lda $F6FC,x
  sta $0718
  beq script_out
script_hand:
  blk
  lda $F6EB,x
  sta $0FF4
  dec $0718
  clc
script_out:
  blk
  plb
  rtl

; Work RAM $0000-$07FF cleared from page 7 at the caller's Y down (page 1
; only below $50), the further cells cleared and the countdown $0F0B
; stepped, with the battery-RAM copy when it runs out.
carried_inline $F739
entry fn_0F_F733, M1X1, jsl
block $F733
  ldx #$07
  lda #$00
  sta $06
; The same code with the caller's page (X), fill byte (A) and pointer
; low byte (dp $06).
entry fn_0F_F739, M1X1, jsl
block $F739
  stx $07
clear_at:
  blk
  cpx #$01
  bne :+
  blk
  cpy #$50
  bcs :++
: blk
  sta ($06),y
: blk
  dey
  cpy #$FF
  bne clear_at
  blk
  dex
  bpl $F739
  blk
  lda #$FF
  sta $1702
  inc a
  sta $0B25
  sta $0B26
  sta $0B27
  sta $0B28
  sta $0B29
  ldx #$40
: blk
  sta $0F00,x
  inx
  bne :-
  blk
  lda $0F0B
  beq :+
  blk
  dec a
  sta $0F0B
  bne :+
  blk
at $F775
  jsl $0FD085
: blk
at $F779
  rtl

; ---- Object sprite drawing ------------------------------------------------------

chunk $F913
; One sprite for slot X at its offset [$0B46 + X] in the second page,
; hidden for a state of 2 or more or a position from $E8 on.
entry bank_0F_F913, M1X1, jsl
block $F913
  ldy $0B46,x
  lda $03AE
  sta $0900,y
  lda $BC,x
  cmp #$02
  bcs hidden
  blk
  lda $03B9
  cmp #$E8
  bcc shown
hidden:
  blk
  lda #$F0
shown:
  blk
  sta $0901,y
  lda $A1,x
  bmi :+
  blk
  lda #$A9
  bra :++
: blk
  lda #$29
: blk
  sta $0903,y
  lda $0E68
  lsr a
  lsr a
  and #$06
  clc
  adc #$62
  sta $0902,y
  screen_x $E6
  lda #$02
  sta $0D00,y
  lda $E7
  beq :+
  blk
  lda #$03
  sta $0D00,y
: blk
  rtl
  .byte $FF

; Four sprites, two rows of two, for slot dp $9E at Y + 8, with carry set
; when drawn and clear when declined.
entry fn_0F_F96C, M1X1, jsl
block $F96C
  four_sprites $F96C, $FAB0, $FB19

; The 32 vertical offsets of $FA4D (stand-in bytes for the harness only).
at $FA2D
.repeat 32, i
  .byte (i * 7 + 1) & $FF
.endrepeat

; The tail $FA9F is this routine's own, which it runs into.
carried_inline $FA9F
; The six entries of a kind-$35 slot moved by one of 32 offsets, with
; fixed tiles in the first half of each cycle.
entry fn_0F_FA4D, M1X1, jsl
block $FA4D
  offset_head $FA9F
  blk
  lda $0EC4
  bne $FA9F
  blk
  offset_body $FA2D, $FAA2, $FA6D
; The common tail, an entry of its own with X and a data bank byte above
; a long return.
entry fn_0F_FA9F, M1X1, jsl, pushed2
block $FA9F
  plx
  plb
  rtl

; $DD added to one entry's vertical position, and on to the next entry.
entry bank_0F_FAA2, M1X1, jsr
block $FAA2
  offset_step

; Two sprites side by side at row A, tiles from $FAD9 + X.
entry bank_0F_FAB0, M1X1, jsr
block $FAB0
  block_row $FAD9

; The tiles and attributes of $F96C and the four colour tables of $FB49
; (stand-in bytes for the harness only).
at $FAD9
.repeat 64, i
  .byte $80 + i
.endrepeat
at $FB19
.repeat 16, i
  .byte ((i * $13) & $CF) | 1
.endrepeat
at $FB29
.repeat 16, i
  .word $0421 * (i + 1) + $8000 * (i & 1)
.endrepeat

; ---- Colour cycling and a fixed three-sprite group --------------------------------

; Four colours by the phase in bits 3-4 of dp $09, and the upload request
; raised.
entry fn_0F_FB49, M1X1, jsl
block $FB49
  phb
  phk
  plb
  lda $09
  and #$18
  lsr a
  lsr a
  tax
  rep #$20
  lda $FB29,x
  sta $10CC
  lda $FB31,x
  sta $10CE
  lda $FB39,x
  sta $10D0
  lda $FB41,x
  sta $10DA
  sep #$20
  inc $1200
  plb
  rtl

chunk $FC31
; The tile pairs of the second and third sprites by twice $010F, and the
; first sprite's tiles of the three phases (stand-in bytes for the
; harness only).
  .byte $50, $51, $52, $53, $54, $55, $56, $57, $58, $59, $5A, $5B
at $FC3D
  .byte $60, $62, $64

; Sprite entries 60-62 for slot X: its own sprite with a phased tile,
; the two beside it while $070F is set, and the three extra bytes; no
; drawing when the screen position plus 12 lies in $8000-$FF7F.
entry bank_0F_FC40, M1X1, jsl
block $FC40
  phb
  phk
  plb
  ldy #$F0
  screen_word $E4
  clc
  adc #$0004
  sta $E6
  clc
  adc #$0008
  sta $E8
  bpl trio_draw
  blk
  cmp #$FF80
  bcs trio_draw
  blk
  sep #$30
  plb
at $FC6D
  rtl
trio_draw:
  blk
  sep #$20
  lda $E4
  sta $0800,y
  lda $0238,x
  sta $0801,y
  lda #$2B
  sta $0803,y
  lda $09
  and #$18
  lsr a
  lsr a
  lsr a
  cmp #$03
  bne :+
  blk
  lda #$01
: blk
  phx
  tax
  lda $FC3D,x
  sta $0802,y
  plx
  lda $070F
  beq trio_extra
  blk
  lda $010F
  asl a
  tax
  lda $E6
  sta $0804,y
  lda $E8
  sta $0808,y
  lda $010D
  sta $0805,y
  sta $0809,y
  lda $FC31,x
  sta $0806,y
  lda $FC32,x
  sta $080A,y
  lda #$22
  sta $0807,y
  sta $080B,y
  cpx #$04
  bcs trio_extra
  blk
  lda #$23
  sta $080B,y
trio_extra:
  blk
  lda #$02
  sta $DD
  group_extra $E5, {$0C00,y}, $DD
  stz $DD
  group_extra $E7, {$0C04,y}, $DD
  cpx #$04
  bcs :+
  blk
  lda #$02
  sta $DD
: blk
  group_extra $E9, {$0C08,y}, $DD
  plb
at $FD00
  rtl

; The differential harness's inputs for these routines.
.include "bank0f_cells.inc"
