; Program 4, bank $0F: the game-state set-up, button mapping and sprite
; staging $D000-$D115, the effect-slot animation $D116-$D1CC, the sprite
; entries and the extra-bits packing
; $EB53-$EC54, the VRAM transfer requests and the channel-0 transfer
; $D9BB/$D9DA and $EFAF-$F1FD, and the object sprite drawing $F913-$FAD8.
; The rows of the bank not written here stay on the interpreter.
.include "kit.inc"
.include "object_sprites.inc"
.include "sprite_entries.inc"
.include "button_merge.inc"
.include "fade_sequence.inc"
.include "vram_transfer.inc"
.include "kept_record.inc"
data_bank $0F

; Slot X's 16-bit horizontal coordinate into dp $E4-$E5, less the scroll
; dp $42-$43, to the word at dp dst.
.macro screen_x dst
  lda $021A,x
  sta $E4
  lda $79,x
  sta $E5
  rep #$20
  lda $E4
  sec
  sbc $42
  sta dst
  sep #$20
.endmacro

; ---- Game-state set-up, button mapping and sprite staging ----------------------

; The mapping option both ways, and the held and new bytes' bits 6-7.
harness_for $D000, $D000
harness_cell $700006, $00
harness_cell $700006, $01
harness_cell $700006, $80
.repeat 4, k
  harness_cell $7E0FF4 + 2 * k, $00
  harness_cell $7E0FF4 + 2 * k, $80
  harness_cell $7E0FF4 + 2 * k, $40
  harness_cell $7E0FF4 + 2 * k, $C0
  harness_cell $7E0FF4 + 2 * k, $0F
.endrepeat
harness_for_all
; The path selector, and the record's byte that is adjusted by its sign.
harness_for $D051, $D051
harness_cell $7E0F03, $00
harness_cell $7E0F03, $01
harness_cell $7FFB02, $FF
harness_cell $7FFB02, $80
harness_cell $7FFB02, $7F
harness_for_all
; The move first or not, from a slot whose entries wrap the page or not;
; effect slots active often enough for all thirteen at once now and then.
harness_for $D0BB, $D0BB
harness_cell $7E0369, $00
harness_cell $7E0369, $01, 2
harness_x $00
harness_x $01
harness_cell $7E0B46, $F0
harness_cell $7E0B46, $10
harness_cell $7E0B47, $00
harness_cell $7E0B47, $F4
.repeat 13, k
  harness_cell $7E0300 + k, $00
  harness_cell $7E0300 + k, $01, 4
  harness_cell $7E0327 + k, $02
.endrepeat
; The vertical positions of both slots' entries: hidden, at the limit,
; just below it, shown.
.repeat 4, k
  harness_cell $7E09F1 + 4 * k, $F5
  harness_cell $7E09F1 + 4 * k, $F0
  harness_cell $7E09F1 + 4 * k, $EF
  harness_cell $7E09F1 + 4 * k, $40
  harness_cell $7E0911 + 4 * k, $F5
  harness_cell $7E0911 + 4 * k, $40
.endrepeat
harness_seeds 48
harness_for_all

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

; Slots 0, 6 and 12: frames below and from 4, the last one drawn (8), one
; past the low nibble's wrap ($0F) and whole-byte rows; timers that run
; out now, later and at 0 (256 calls); the second column's wrap by $E7.
harness_for $D116, $D116
harness_x $00
harness_x $06
harness_x $0C
.repeat 3, k
  harness_cell $7E030D + k * 6, $00
  harness_cell $7E030D + k * 6, $03
  harness_cell $7E030D + k * 6, $04
  harness_cell $7E030D + k * 6, $08, 2
  harness_cell $7E030D + k * 6, $0F
  harness_cell $7E030D + k * 6, $18
  harness_cell $7E030D + k * 6, $27
  harness_cell $7E0327 + k * 6, $01, 3
  harness_cell $7E0327 + k * 6, $02
  harness_cell $7E0327 + k * 6, $00
.endrepeat
harness_dp_cell $E7, $00
harness_dp_cell $E7, $40
harness_dp_cell $E7, $E0
harness_dp_cell $9E, $03
harness_dp_cell $9E, $FF
harness_seeds 64
harness_for_all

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

; Four vertical positions from A, 8 apart, at Y.
entry bank_0F_D1A5, M1X1, jsr
block $D1A5
  sta $0901,y
  clc
  adc #$08
  sta $0905,y
  clc
  adc #$08
  sta $0909,y
  clc
  adc #$08
  sta $090D,y
at $D1BA
  rts

; A into one field of four entries at Y, and Y on by 16.
entry bank_0F_D1BB, M1X1, jsr
block $D1BB
  sta $0900,y
  sta $0904,y
  sta $0908,y
  sta $090C,y
  tya
  clc
  adc #$10
  tay
at $D1CC
  rts

; The tiles of the nine frames and the columns' tops (stand-in bytes for
; the harness only).
at $D1CD
.repeat 72, i
  .byte $C0 - i
.endrepeat
at $D215
  .byte $10, $24, $38, $4C, $60, $74, $88, $9C, $B0, $C4

; ---- Sprite groups at the drawing position -------------------------------------

; Slots 0-2: the attribute selector 2 and others, kind 8, the value
; against 10, the counter's frames (9 and past the table), the stop bit,
; both gates of the step, the screen position's sides and the hiding.
harness_for $D22A, $D22A
harness_x $00
harness_x $01
harness_dp_cell $9E, $00
harness_dp_cell $9E, $02
.repeat 3, k
  harness_dp_cell $47 + k, $02
  harness_dp_cell $47 + k, $05
  harness_dp_cell $1C + k, $08
  harness_dp_cell $1C + k, $03, 2
  harness_cell $7E0EA2 + k, $09
  harness_cell $7E0EA2 + k, $0A
  harness_cell $7E0F4F + k, $00
  harness_cell $7E0F4F + k, $23
  harness_cell $7E0F4F + k, $24
  harness_cell $7E0F4F + k, $0B
  harness_dp_cell $29 + k, $00, 2
  harness_dp_cell $29 + k, $20
  harness_dp_cell $BC + k, $01, 2
  harness_dp_cell $BC + k, $00
  harness_dp_cell $79 + k, $00, 2
  harness_dp_cell $79 + k, $01
.endrepeat
harness_dp_cell $0F, $08, 2
harness_dp_cell $0F, $09
harness_cell $7E0E67, $00, 2
harness_cell $7E0E67, $01
harness_cell $7E03B9, $DF
harness_cell $7E03B9, $E0
harness_cell $7E03B9, $40, 2
harness_dp_cell $42, $00, 2
harness_dp_cell $42, $80
harness_dp_cell $43, $00, 2
harness_dp_cell $43, $FF
harness_seeds 64
harness_for_all
; The step counter: the first, the last drawn and the end; the vertical
; bytes of 0 that hide an entry come from the tables.
harness_for $D6D0, $D6D0
harness_cell $7E03CA, $00
harness_cell $7E03CA, $0B
harness_cell $7E03CA, $10
harness_cell $7E03CA, $1C
harness_cell $7E03CA, $32
harness_cell $7E03CA, $33
harness_cell $7E03CA, $FF
harness_for_all

chunk $D220
; The tiles of the ten frames (stand-in bytes for the harness only).
  .byte $A0, $A2, $A4, $A6, $A8, $AA, $AC, $AE, $B0, $B2

; One entry of slot X at its block's second entry, its attributes by the
; slot's selector and kind, its tile by the slot's animation counter.
entry bank_0F_D22A, M1X1, jsl
block $D22A
  phb
  phk
  plb
  phy
  lda $0B46,x
  clc
  adc #$04
  tay
  lda $47,x
  cmp #$02
  bne :+
  blk
  lda #$41
: blk
  eor #$2B
  sta $0903,y
  lda $1C,x
  cmp #$08
  beq :+
  blk
  lda $0EA2,x
  cmp #$0A
  bcs :+
  blk
  lda $0903,y
  eor #$20
  sta $0903,y
: blk
  lda $0F4F,x
  lsr a
  lsr a
  and #$0F
  sta $E4
  lda $29,x
  and #$20
  bne :+
  blk
  lda $E4
  cmp #$09
  bcc :++
: blk
  stz $0F4F,x
: blk
  lda $0F
  cmp #$09
  bcs :+
  blk
  lda $0E67
  bne :+
  blk
  inc $0F4F,x
: blk
  ldx $E4
  lda $03AE
  sta $0900,y
  lda $03B9
  clc
  adc #$08
  sta $0901,y
  lda $D220,x
  sta $0902,y
  lda #$02
  sta $0D00,y
  ldx $9E
  screen_x $E4
  lda $E5
  beq :+
  blk
  lda #$03
  sta $0D00,y
: blk
  lda $03B9
  cmp #$E0
  bcs :+
  blk
  lda $BC,x
  cmp #$01
  beq :++
: blk
  lda #$F0
  sta $0901,y
: blk
  ply
  plb
at $D2CC
  rtl

; ---- Countdown step, colour fade and slot set-up ---------------------------------

; Each phase and branch: the waiting flag with the coordinate on both
; sides of and at the threshold, the countdown around $28 and its end,
; the lowering by $0754, the fade calls left and the latch (5 stays).
harness_for $D2CD, $D2CD
harness_cell $7E03FA, $00
harness_cell $7E03FA, $01
harness_cell $7E0078, $01
harness_cell $7E0078, $00
harness_cell $7E03CD, $01
harness_cell $7E03CD, $00
harness_cell $7E03CF, $00
harness_cell $7E03CF, $01
harness_cell $7E03CF, $28
harness_cell $7E03CF, $29
harness_cell $7E0754, $00
harness_cell $7E0754, $01
harness_cell $7E03FB, $00
harness_cell $7E03FB, $02
harness_cell $7E0746, $00
harness_cell $7E0746, $05
harness_seeds 64
harness_for_all
; Source and target slots 0-2, the source's low byte both sides of $0E,
; the limit's selector and the vertical coordinate at the limit.
harness_for $D399, $D399
harness_cell $7E0368, $00
harness_cell $7E0368, $02
harness_cell $7E0F4E, $01
harness_cell $7E0F4E, $02
.repeat 3, k
  harness_cell $7E021A + k, $05
  harness_cell $7E021A + k, $0E
  harness_cell $7E021A + k, $80
  harness_cell $7E0238 + k, $38
  harness_cell $7E0238 + k, $39
  harness_cell $7E0238 + k, $F8
.endrepeat
harness_seeds 48
harness_for_all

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
  phx
  phy
  ldy $0368
  ldx $0F4E
  lda $021A,y
  sec
  sbc #$0E
  sta $021A,x
  lda a:$0079,y
  sta $79,x
  lda $0238,y
  clc
  adc #$08
  sta $0238,x
  lda $07B7,x
  and #$03
  sta $041D,x
  tay
  lda $D393,y
  ldy #$00
  cmp $0238,x
  bcc :+
  blk
  iny
: blk
  lda $D397,y
  sta $043D,x
  stz $06CB
  lda #$08
  sta $0490,x
  lda #$01
  sta $BC,x
  sta $10,x
  lsr a
  sta $0402,x
  sta $29,x
  ply
  plx
at $D3E8
  rts

; The group by dp $09's four phases (bit 4 also lowers entry 0), both
; layouts, and the slot's 16-bit position against the scroll.
harness_for $D4D3, $D4D3
harness_dp_cell $9E, $00
harness_dp_cell $9E, $01
harness_dp_cell $09, $00
harness_dp_cell $09, $08
harness_dp_cell $09, $10
harness_dp_cell $09, $1F
harness_cell $7E06CC, $00
harness_cell $7E06CC, $01
harness_dp_cell $79, $00, 2
harness_dp_cell $79, $01
harness_dp_cell $7A, $00
harness_dp_cell $7A, $FF
harness_dp_cell $42, $00
harness_dp_cell $42, $E8
harness_dp_cell $43, $00, 2
harness_dp_cell $43, $01
harness_seeds 48
harness_for_all

; One extra byte of the group: 1 for a non-zero high byte, or-ed with dp
; $E4 (the size select, or 0 for entry 0).
.macro group_extra hi, dst
  .local zero
  lda hi
  beq zero
  blk
  lda #$01
zero:
  blk
  ora $E4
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

; ---- Sprite entries and the extra-bits packing --------------------------------

; The four phases by dp $09 (only with $0747 clear and the slot's state
; byte 1 or $81), the two tests of $03D6, and p's sign through $0E93.
harness_for $EB53, $EB53
harness_cell $7E0747, $00, 3
harness_cell $7E0747, $01
harness_dp_cell $9E, $00
harness_dp_cell $9E, $02
harness_x $00
harness_x $01
harness_x $02
.repeat 3, k
  harness_dp_cell $39 + k, $01, 3
  harness_dp_cell $39 + k, $81
  harness_dp_cell $39 + k, $02
.endrepeat
harness_dp_cell $09, $00
harness_dp_cell $09, $04
harness_dp_cell $09, $0B
harness_dp_cell $09, $0F
harness_dp_cell $09, $10
harness_cell $7E03D6, $0F
harness_cell $7E03D6, $0E, 2
harness_cell $7E03D6, $10
harness_cell $7E03D6, $00, 2
harness_cell $7E0E93, $00
harness_cell $7E0E93, $04
harness_cell $7E0E93, $F9
harness_cell $7E0E94, $00, 2
harness_cell $7E0E94, $01
harness_cell $7E0E94, $FF
harness_seeds 64
harness_for_all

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
sprite_tile_9f_cells $EC20
chunk $EC20
sprite_tile_9f $EC20, bank_0F_EC20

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

; The count wraps from $FF.
harness_for $D9BB, $D9DA
harness_cell $7E0B76, $00
harness_cell $7E0B76, $01
harness_cell $7E0B76, $FF
harness_for_all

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

; The counter byte: both request phases, the wraps and the other phases.
harness_for $EFAF, $EFAF
harness_dp_cell $09, $00
harness_dp_cell $09, $38
harness_dp_cell $09, $04
harness_dp_cell $09, $3C
harness_dp_cell $09, $FC
harness_dp_cell $09, $01
harness_dp_cell $09, $2B
harness_dp_cell $09, $18
harness_for_all

chunk $EFAF
; On the counts 0 and 4 of every eight of dp $09, one VRAM transfer
; requested for the next vertical blank.
entry fn_0F_EFAF, M1X1, jsl
deferred_request $EFAF, $10, 1

; The transfer number by $99: entry 0, number 1 (replaced by [$0753]),
; others and the wrap at $80; the area number dp $DB of $F0AC.
harness_for $F027, $F027
harness_dp_cell $99, $00
harness_dp_cell $99, $01, 2
harness_dp_cell $99, $07
harness_dp_cell $99, $18
harness_dp_cell $99, $81
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_for_all
harness_for $F0AC, $F0AC
harness_dp_cell $DB, $13
harness_dp_cell $DB, $19
harness_dp_cell $DB, $2F
harness_dp_cell $DB, $14
harness_dp_cell $DB, $00
harness_dp_cell $DB, $FF
harness_for_all
harness_for $F1AF, $F1AF
transfer_number_cells
harness_for_all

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

; ---- Object sprite drawing ------------------------------------------------------

; Slots 0-2: the hiding state both sides of 2, the attribute's sign, the
; coordinate against the scroll on both sides of 0 and $100.
harness_for $F913, $F913
harness_x $00
harness_x $01
harness_x $02
harness_cell $7E03B9, $E7
harness_cell $7E03B9, $E8
harness_cell $7E03B9, $40, 2
harness_dp_cell $42, $00, 2
harness_dp_cell $42, $F0
harness_dp_cell $43, $00, 2
harness_dp_cell $43, $01
.repeat 3, k
  harness_dp_cell $BC + k, $01, 2
  harness_dp_cell $BC + k, $02
  harness_dp_cell $A1 + k, $00
  harness_dp_cell $A1 + k, $80
  harness_dp_cell $79 + k, $00, 2
  harness_dp_cell $79 + k, $01
  harness_dp_cell $79 + k, $FF
.endrepeat
harness_seeds 48
harness_for_all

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

; The current slot dp $9E: kinds 2 and 4 (the cut) and one below, the state
; byte's sign, 6-bits and low nibble, the counter's gate dp $0F, the flip
; bit of dp $04, and positions at the top row's limit and wrap.
harness_for $F96C, $F96C
four_sprite_cells
harness_for_all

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

; Slot dp $9E of kind $35 or another, the gate $0EC4, and the cycle
; counter on both sides of $10 and at its wrap.
harness_for $FA4D, $FA4D
harness_dp_cell $9E, $00
harness_dp_cell $9E, $01
harness_dp_cell $1C, $35, 3
harness_dp_cell $1C, $34
harness_dp_cell $1D, $35, 3
harness_dp_cell $1D, $00
harness_cell $7E0EC4, $00, 3
harness_cell $7E0EC4, $01
harness_cell $7E0F4A, $0F
harness_cell $7E0F4A, $10
harness_cell $7E0F4A, $FF
harness_cell $7E0F4A, $00
harness_cell $7E0F4A, $1F
harness_cell $7E0F4A, $2E
harness_cell $7E0B46, $10
harness_cell $7E0B47, $E8
harness_seeds 48
harness_for_all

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

; The tiles and attributes of $F96C (stand-in bytes for the harness
; only), and the bytes up to $FB49 the routines do not read.
at $FAD9
.repeat 64, i
  .byte $80 + i
.endrepeat
at $FB19
.repeat 16, i
  .byte ((i * $13) & $CF) | 1
.endrepeat
.repeat $FB49 - $FB29
  .byte $EE
.endrepeat
