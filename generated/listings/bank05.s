; Bank $05: program 2's joypad reading, sprite high-table packing, VRAM
; uploads and the maximum keeper. Rows of the bank not written here keep
; their null slots, and the interpreter runs them; the eleven
; interpreter-only rows keep only their aliases.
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
data_bank $05

; The routines of the bank that run on the interpreter, each with its
; alias.
interpreted fn_05_8000, $8000
interpreted fn_05_87EA, $87EA
interpreted fn_05_87F4, $87F4
interpreted fn_05_8800, $8800
interpreted fn_05_880C, $880C
interpreted fn_05_882C, $882C
interpreted fn_05_8838, $8838
interpreted fn_05_883A, $883A
interpreted fn_05_8843, $8843
interpreted fn_05_8845, $8845
interpreted fn_05_910D, $910D

; Slot X's 16-bit horizontal position ($021A + X low, dp $79 + X high)
; in dp $E4-$E5, then in 16-bit A that position less the origin dp $42.
.macro position_less_origin
  lda $021A,x
  sta $E4
  lda $79,x
  sta $E5
  rep #$20
  lda $E4
  sec
  sbc $42
.endmacro

; The object at dp $9E: its position less the origin in dp $E4-$E5;
; 16-bit A after.
.macro object_screen_x
  ldx $9E
  position_less_origin
  sta $E4
.endmacro

; ---- Block code selection ---------------------------------------------------

; One listed map byte of a code: its result when b equals it.
.macro when_b v, target
  blk
  cmp #v
  beq target
.endmacro
; A result and the return.
.macro result v
  blk
  lda #v
  rts
.endmacro

chunk $8874
.a8
.i16
; Block code A replaced by its variant for the map byte at $7E:D000 + X
; (in the harness X = 0, the map byte's named cell).
entry fn_05_8874, M1X0, jsr, xsel1
block $8874
  sta $E4
  cmp #$12
  beq code12
  when_b $03, code03
  when_b $04, code04
  when_b $05, code05
  when_b $18, code18
  when_b $07, code07
  blk
  rts
code12:
  blk
  lda $7ED000,x
  beq reload
  when_b $18, r02
  when_b $06, r11
  when_b $16, r01
  when_b $05, r62
  result $10
r02:
  result $02
r11:
  result $11
r01:
  result $01
r62:
  result $62
code03:
  blk
  lda $7ED000,x
  beq reload
  result $36
code04:
  blk
  lda $7ED000,x
  beq reload
  when_b $12, r14
  result $37
r14:
  result $14
code05:
  blk
  lda $7ED000,x
  beq reload
  when_b $13, r15
  result $38
r15:
  result $15
; Code $18 with a zero map byte reloads the code through $8949.
code18:
  blk
  lda $7ED000,x
  bne :+
  blk
  jmp $8949
: when_b $16, r1E
  when_b $13, r1E
  result $1D
r1E:
  result $1E
code07:
  blk
  lda $7ED000,x
  beq reload
  when_b $16, r0E
  when_b $04, r70
  when_b $0B, r90
  result $49
r0E:
  result $0E
r70:
  result $70
r90:
  result $90
reload:
  blk
  lda $E4
  rts
  .res $8949 - *, $FF
; The code $8874 saved.
entry fn_05_8949, M1X0, jsr
block $8949
  lda $E4
  rts

; ---- Block map building and expansion ---------------------------------------

chunk $8DF9
.a16
.i16
; The group-set addresses in bank $05 (stand-in bytes for the harness
; only: this window's code). An entry number below $10 reads from 4 x
; $FFFF on, or in decimal mode 4 x $9999: from these sets on both land in
; cartridge bytes, clear of the registers and open bus.
  .word $8874, $8900, $8E85, $8F25, $9122, $8F40, $9166, $8DF9

chunk $8E85

; A run of ([$F1] + 1) identical 2 x 2 block groups into the map at
; $7E:D020 + [$EB] (one row further down for the selectors 0 and 1).
entry bank_05_8E85, M0X0, jsr
block $8E85
  lda $5C
  and #$00FF
  asl a
  tax
  lda #$0500
  sta $D9
  lda $8DF9,x
  sta $D8
  ldx $EB
  lda $5C
  cmp #$0002
  bcs groups
  blk
  txa
  clc
  adc #$0010
  tax
  block_group_run groups
  rts
  .res $8F19 - *, $FF

; ---- Table word fetch, cell copy, counter and HDMA effect selection ----------

chunk $8F19
; The table word by twice the word at $EF, into A and direct page $00-$01;
; the routine goes on at $8F22 in the interpreter. The block's printed 23
; cycles count the first instruction there too, which the interpreter
; charges (see the notes).
entry fn_05_8F19, M0X0, jsr
block $8F19
  lda $EF
  asl a
  tax
  lda $8F25,x
  sta $00
handover $8F22
; For the harness only: the code at $8F22 returns.
  rts
  .byte $FF, $FF
at $8F25
; The word table (stand-in bytes for the harness only).
.repeat 106, i
  .word (i * $0133 + $1357) & $FFFF
.endrepeat

chunk $8FFA
.a16
.i16
; The byte at $F1 into $0EDC; A's high byte stays.
entry fn_05_8FFA, M0X0, jsr
block $8FFA
  copy_f1_byte
  rts

chunk $90B6
.a16
.i16
; The 16-bit counter $0EC0 counted up.
entry fn_05_90B6, M0X0, jsr
block $90B6
  count_0ec0
  rts

; The HDMA effect $F1 (2: $FF, all off) set up by bank $04; effect 1 also
; marks $0ED1.
entry fn_05_90BA, M0X0, jsr
block $90BA
  sep #$30
  lda $F1
  cmp #$02
  bne :+
  blk
  lda #$FF
: blk
  cmp #$01
  bne :+
  blk
  sta $0ED1
: block $90CB
  jsl $04825E
block $90CF
  rep #$30
  rts

chunk $9122
; The block-set indexes (stand-in bytes for the harness only).
  .word 2, 0, 3, 1, 0, 2, 1, 3
.res $9166 - *, $FF
.a16
.i16

; The block map expanded into the tile-word buffer, 2 x 2 words per block
; from the block set [$DB] selects; entered with the caller's data bank
; pushed above the long return address.
entry fn_05_9166, M0X0, jsl, pushed
block $9166
  lda $DB
  asl a
  tax
  lda $9122,x
  asl a
  tax
  lda $91CE,x
  sta $00
  lda #$0005
  sta $02
  ldx #$0000
  txy
  tilemap_loop $1000, done
done:
  blk
  sep #$30
  plb
  rtl
  .byte $FF, $FF
at $91CE
; The block-definition set addresses in bank $05 (stand-in bytes for the
; harness only: this window's code).
  .word $C800, $DD7A, $E634, $EE3A

; ---- Joypad reading and button merging --------------------------------------

chunk $C800
.a8
.i8
; Both pads into their held, newly-pressed and previous-value cells, after
; the automatic read has finished.
entry fn_05_C800, M1X1, jsl
block $C800
  lda $4212
  lsr a
  bcs $C800
block $C806
  stz $4016
  lda $701FF4
  tax
  lda $4218,x
  sta $0FF8
  tay
  eor $0FFD
  and $0FF8
  sta $0FFA
  sty $0FFD
  lda $4219,x
  sta $0FF4
  tay
  eor $0FFC
  and $0FF4
  sta $0FF6
  sty $0FFC
  lda $701FF6
  tax
  lda $4218,x
  sta $0FF9
  tay
  eor $0FFE
  and $0FF9
  sta $0FFB
  sty $0FFE
  lda $4219,x
  sta $0FF5
  tay
  eor $0FFF
  and $0FF5
  sta $0FF7
  sty $0FFF
at $C85F
  rtl

; The exit at $C8F3 is this routine's own tail, reached by a branch and a
; fall-through.
carried_inline $C8F3

; Bits 7 and 6 of each pad's low held and newly-pressed bytes into the high
; bytes, by the battery-RAM merge mode.
entry fn_05_C860, M1X1, jsl
block $C860
  phb
  phk
  plb
  lda $700006
  bne $C88B
block $C869
  or_merge $0FF4, $0FF8
  or_merge $0FF6, $0FFA
  or_merge $0FF5, $0FF9
  or_merge $0FF7, $0FFB
  bra $C8F3
block $C88B
  move_merge $0FF4, $0FF8
  move_merge $0FF6, $0FFA
  move_merge $0FF5, $0FF9
  move_merge $0FF7, $0FFB
; The data bank the routine pushed, then the long return.
entry fn_05_C8F3, M1X1, jsl, pushed
block $C8F3
  plb
at $C8F4
  rtl

; ---- Audio request byte selection -------------------------------------------

; The six-byte table (stand-in bytes for the harness only).
  .byte $31, $32, $33, $34, $35, $36

; The request byte for $1602 (and the latch $0EDF) from the game cells.
entry fn_05_C8FB, M1X1, jsl
block $C8FB
  phb
  phk
  plb
  phx
  lda $0770
  beq audio_out
  blk
  lda $0752
  cmp #$02
  beq audio_index
  blk
  lda $0710
  cmp #$06
  beq audio_y5
  blk
  cmp #$07
  beq audio_y5
audio_index:
  blk
  ldy $BA
  lda $0743
  beq audio_value
  blk
  ldy #$04
  bra audio_value
audio_y5:
  blk
  ldy #$05
audio_value:
  blk
  lda $0F
  cmp #$04
  beq audio_latch
  blk
  cmp #$05
  beq audio_latch
  blk
  lda $DB
  cmp #$1B
  bne audio_table
  blk
  lda #$01
  bra audio_request
  .byte $FF, $FF
audio_table:
  blk
  lda $C8F5,y
audio_request:
  blk
  ldx $0EDF
  bne audio_latch
  blk
  sta $1602
audio_latch:
  blk
  ldx $DB
  cpx #$21
  bne audio_out
  blk
  sta $0EDF
audio_out:
  blk
  plx
  plb
at $C94F
  rtl

; ---- Reload of kept values --------------------------------------------------

; The copy loop is this routine's own tail.
carried_inline $C994

chunk $C95B
; The six bytes kept at $7F:FB00 into their live cells, then the six
; battery-RAM bytes.
entry fn_05_C95B, M1X1, jsl
block $C95B
  kept_record_head
  sta $0761
  lda $7FFB05
  sta $07FC
  sta $0781
; $70:1FE0-$70:1FE5 into $07C8-$07CD; X kept.
entry fn_05_C994, M1X1, jsl
block $C994
  phx
  ldx #$00
block $C997
  lda $701FE0,x
  sta $07C8,x
  inx
  cpx #$06
  bne $C997
  blk
  plx
at $C9A4
  rtl

; ---- Sprite high-table packing ----------------------------------------------

chunk $DD7A
sprite_extra_pack $DD7A, fn_05_DD7A, fn_05_DD87

; ---- Channel-0 VRAM upload --------------------------------------------------

chunk $E762
transfer_tables $05

; Entry number A's four fields into the transfer record, then the upload.
entry fn_05_E82A, M1X1, jsr
block $E82A
  numbered_fields $E762
at $E848
  jsr $E84C
block $E84B
  rts

; The transfer record through channel 0 to VRAM, at once.
entry fn_05_E84C, M1X1, jsr
block $E84C
  channel0_transfer
at $E878
  rts

; ---- Object sprites -----------------------------------------------------------

; Four sprites, two rows of two, for slot dp $9E at Y + 8, with carry set
; when drawn and clear when declined.
entry fn_05_E879, M1X1, jsl
block $E879
  four_sprites $E879, $E9BF, $EA28

; The 32 vertical offsets of $E95A (stand-in bytes for the harness only).
at $E93A
.repeat 32, i
  .byte (i * 11 + 3) & $FF
.endrepeat

; The common exit $E9AE is this routine's own, which it runs into.
carried_inline $E9AE
; The six entries of a kind-$35 slot moved by one of 32 offsets (not while
; $075F is 7), with fixed tiles in the first half of each cycle.
entry fn_05_E95A, M1X1, jsl
block $E95A
  offset_head $E9AE
  blk
  lda $075F
  cmp #$07
  beq $E9AE
  blk
  offset_body $E93A, $E9B1, $E97C
; The exit, an entry of its own with X and a data bank byte above a long
; return.
entry fn_05_E9AE, M1X1, jsl, pushed2
block $E9AE
  plx
  plb
  rtl

; $DD added to one entry's vertical position, and on to the next entry.
entry bank_05_E9B1, M1X1, jsr
block $E9B1
  offset_step

; Two sprites side by side at row A, tiles from $E9E8 + X.
entry bank_05_E9BF, M1X1, jsr
block $E9BF
  block_row $E9E8

; The tiles and attributes of $E879 (stand-in bytes for the harness only).
at $E9E8
.repeat 64, i
  .byte $90 + i
.endrepeat
at $EA28
.repeat 16, i
  .byte ((i * $15) & $CF) | 2
.endrepeat

; The slot's entry at $0900 + $0B46 + X from $03AE/$03B9 (hidden for
; $00BC + X of 2 or more and lines from $E8), attribute $29 or $A9, tile
; $62-$68 by $0E68, extra bits 2, or 3 off the reference's 256 columns.
entry bank_05_EA38, M1X1, jsl
block $EA38
  lda $0B46,x
  tay
  lda $03AE
  sta $0900,y
  lda a:$00BC,x
  cmp #$02
  bcs $EA50
block $EA49
  lda $03B9
  cmp #$E8
  bcc $EA52
block $EA50
  lda #$F0
block $EA52
  sta $0901,y
  lda a:$00A1,x
  bmi $EA5E
block $EA5A
  lda #$A9
  bra $EA60
block $EA5E
  lda #$29
block $EA60
  sta $0903,y
  lda $0E68
  lsr a
  lsr a
  and #$06
  clc
  adc #$62
  sta $0902,y
  position_less_origin
  sta $E6
  sep #$20
  lda #$02
  sta $0D00,y
  lda $E7
  beq $EA92
block $EA8D
  lda #$03
  sta $0D00,y
block $EA92
  rtl

; The tile pairs of $EAA0's second and third entries and the first
; entry's three tiles (stand-in bytes for the harness only).
at $EA93
  .byte $A1, $A2, $B1, $B2, $C1, $C2, $D1, $D2, $E1, $E2
at $EA9D
  .byte $71, $72, $73

; Up to three entries at $08F0, $08F4, $08F8 from the slot's position plus
; $10 minus the reference, the first tile by dp $09, the others by $010F
; while $070F is set; their extra bits.
entry bank_05_EAA0, M1X1, jsl
block $EAA0
  phb
  phk
  plb
  ldy #$F0
  lda $021A,x
  sta $E4
  lda $79,x
  sta $E5
  rep #$20
  lda $E4
  clc
  adc #$0010
  sec
  sbc $42
  sta $E4
  clc
  adc #$0004
  sta $E6
  clc
  adc #$0008
  sta $E8
  sep #$20
  lda $E4
  sta $08F0
  lda $0238,x
  sta $08F1
  lda #$2B
  sta $08F3
  lda $09
  and #$18
  lsr a
  lsr a
  lsr a
  phx
  tax
  cpx #$03
  bne $EAE8
block $EAE6
  ldx #$01
block $EAE8
  lda $EA9D,x
  sta $08F2
  plx
  lda $070F
  beq $EB29
block $EAF4
  lda $010F
  asl a
  tax
  lda $E6
  sta $08F4
  lda $E8
  sta $08F8
  lda $010D
  sta $08F5
  sta $08F9
  lda $EA93,x
  sta $08F6
  lda $EA94,x
  sta $08FA
  lda #$22
  sta $08F7
  sta $08FB
  cpx #$04
  bcs $EB29
block $EB24
  lda #$23
  sta $08FB
block $EB29
  lda #$02
  sta $DD
  lda $E5
  beq $EB33
block $EB31
  lda #$01
block $EB33
  ora $DD
  sta $0CF0
  stz $DD
  lda $E7
  beq $EB40
block $EB3E
  lda #$01
block $EB40
  ora $DD
  sta $0CF4
  cpx #$04
  bcs $EB4D
block $EB49
  lda #$02
  sta $DD
block $EB4D
  lda $E9
  beq $EB53
block $EB51
  lda #$01
block $EB53
  ora $DD
  sta $0CF8
  plb
at $EB59
  rtl

; ---- Per-frame queued VRAM transfer -----------------------------------------

chunk $E634
; On phases 0 and 4 of dp $09, one VRAM transfer queued for the next
; vertical blank.
entry fn_05_E634, M1X1, jsl
block $E634
  lda $0B76
  bne $E6AE
deferred_request $E639, $06, 0

; ---- Indexed VRAM load and handler jump -------------------------------------

; The replacement number of request 1 by [$0753] (stand-in bytes for the
; harness only).
at $E6AF
  .byte $05, $09

; The request dp $99 loaded into VRAM at once; its handler's address goes
; to direct page $00-$01 for the code at $E6D8, which the interpreter runs.
; Both entry states run the same code: its first step sets m and x.
entry fn_05_E6B1, M0X0, jsl
entry fn_05_E6B1, M1X1, jsl
block $E6B1
  sep #$30
  phb
  phk
  plb
  lda $99
  cmp #$01
  bne $E6C7
block $E6BC
  sta $02F8
  ldx $0753
  lda $E6AF,x
  sta $99
block $E6C7
  jsr $E82A
block $E6CA
  lda $99
  asl a
  tax
  lda $E6DB,x
  sta $00
  lda $E6DC,x
  sta $01
handover $E6D8
; For the harness only: the code at $E6D8 pulls the data bank pushed
; above and returns.
  plb
  rtl
  .byte $FF
at $E6DB
; The handler addresses (stand-in bytes for the harness only).
.repeat 32, i
  .word $E727 + (i & 1) * $0100
.endrepeat

; The handlers' common tail, in front of $E727: the request done, the
; caller's data bank back, the deferred transfer suppressed for a frame.
block $E71B
  stz $99
  plb
  stz $028D
  lda #$01
  sta $028C
at $E726
  rtl

; A handler of $E6B1: one more upload by dp $DB, then the common tail.
entry fn_05_E727, M1X1, jsl, pushed
block $E727
  lda $DB
  cmp #$16
  beq $E748
block $E72D
  cmp #$14
  beq $E748
block $E731
  cmp #$0D
  beq $E748
block $E735
  lda #$17
at $E737
  jsr $E82A
block $E73A
  bra $E71B
  .res $E748 - *, $FF
block $E748
  lda #$12
at $E74A
  jsr $E82A
block $E74D
  bra $E71B
  .res $E762 - *, $FF

; ---- Six-byte maximum keeper ------------------------------------------------

chunk $EE3A
; The kept number $07C8-$07CD raised to the chosen candidate when that is
; greater or equal (most significant byte first).
entry fn_05_EE3A, M1X1, jsl
block $EE3A
  phd
  lda #$07
  xba
  lda #$00
  tcd
  ldx #$05
  lda $53
  beq $EE49
block $EE47
  ldx #$0B
block $EE49
  ldy #$05
  sec
block $EE4C
  lda $CE,x
  sbc $07C8,y
  dex
  dey
  bpl $EE4C
block $EE55
  bcc $EE64
block $EE57
  inx
  iny
block $EE59
  lda $CE,x
  sta $07C8,y
  inx
  iny
  cpy #$06
  bcc $EE59
block $EE64
  pld
at $EE65
  rtl

; ---- Threshold test, countdown and palette fade step ------------------------

chunk $CBE5
fade_sequence $CBE5, bank_05_CBE5, bank_05_CC6C, 0

; ---- Single sprite entry for an object slot ---------------------------------

chunk $E2AA
sprite_tile_9f $E2AA, bank_05_E2AA

; ---- Battery-RAM copy and state reset ---------------------------------------

chunk $EB5A
; $07FC and $075F kept in battery RAM, the state cells reset, then bank
; $03's $A287.
entry bank_05_EB5A, M1X1, jsl
block $EB5A
  phb
  phk
  plb
  lda $07FC
  sta $701FF8
  lda $075F
  sta $701FF9
  lda #$01
  sta $0F0B
  sta $07FC
  sta $075D
  sta $07FB
  sta $076A
  sta $7FFB05
  lda #$80
  sta $1602
  stz $075F
  stz $0760
  stz $075C
  stz $075B
  stz $0F0B
  plb
  nop
  nop
at $EB97
  jsl $03A287
block $EB9B
  rtl

; ---- Sprite buffer transfer and effect slots --------------------------------

chunk $C9D3
; Eight entries from the upper half at [$0B46 + X] moved to the first
; eight of the lower half, then every active effect slot drawn.
entry bank_05_C9D3, M1X1, jsr
block $C9D3
  phx
  phy
  lda $0369
  beq slots
  blk
  ldy $0B46,x
  ldx #$00
move:
  blk
  lda $0900,y
  sta $0800,x
  tya
  and #$03
  cmp #$01
  bne :+
  blk
  lda $0800,x
  cmp #$F0
  bcc :+
  blk
  lda #$F0
  sta $0800,x
  lda #$00
  sta $0D00,y
: blk
  lda $0D00,y
  sta $0C00,x
  lda #$00
  sta $0D00,y
  lda #$F0
  sta $0900,y
  inx
  iny
  cpx #$20
  bne move
slots:
  blk
  stz $E7
  ldx #$00
slot:
  blk
  lda $0300,x
  beq :+
  blk
at $CA1C
  jsr $CA2E
  blk
  lda $E7
  clc
  adc #$20
  sta $E7
: blk
  inx
  cpx #$0D
  bne slot
  blk
  ply
  plx
at $CA2D
  rts

; Effect slot X drawn as two columns of four entries at dp $E7 in the upper
; half, then its countdown and frame advanced.
entry bank_05_CA2E, M1X1, jsr
block $CA2E
  lda $9E
  inc a
  sta $02FC
  phx
  ldy $030D,x
  sty $E6
  lda $CB2D,y
  clc
  adc #$A0
  sta $E4
  lda $CB2E,y
  clc
  adc #$A0
  sta $E5
  ldy $E7
  lda $031A,x
at $CA4F
  jsr $CAD3
  blk
  lda $031A,x
  clc
  adc #$08
at $CA58
  jsr $CAD3
  blk
  ldy $E7
  lda $E4
at $CA5F
  jsr $CABD
  blk
  tya
  clc
  adc #$10
  tay
  lda $E5
at $CA69
  jsr $CABD
  blk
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
at $CA7E
  jsr $CAD3
  blk
  pla
at $CA82
  jsr $CAD3
  blk
  ldy $E7
  lda $E6
  asl a
  asl a
  asl a
  tax
  lda #$08
  sta $E8
: blk
  lda $CAE5,x
  sta $0902,y
  inx
  iny
  iny
  iny
  iny
  dec $E8
  bne :-
  blk
  plx
  dec $0327,x
  bne :+
  blk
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
at $CABC
  rts

; The column writers: four vertical positions from A, one byte of four
; entries.
column_writers bank_05_CABD, bank_05_CAD3, $CABD

; The tile numbers, eight per frame, and the vertical offsets, one per
; frame (stand-in bytes for the harness only): distinct per frame and
; entry, so that a wrong index shows.
chunk $CAE5
.repeat 72, k
  .byte $40 + k
.endrepeat
  .byte $00, $08, $10, $70, $18, $28, $38, $48, $58, $68, $78

; ---- Animated sprite entry for an object slot -------------------------------

chunk $CB38
; The tile numbers by the counter's value (stand-in bytes for the harness
; only).
  .byte $A0, $A1, $A2, $A3, $A4, $A5, $A6, $A7, $A8, $A9

; The second entry of slot X's block: attributes from the slot, the tile
; from its four-call counter, position and visibility from the object at
; dp $9E.
slot_second_entry bank_05_CB42, $CB42, $CB38

; ---- Object slot set-up from a parent slot ----------------------------------

chunk $CCAB
; The four limits and the two values (stand-in bytes for the harness only).
  .byte $48, $30, $90, $F2
  .byte $5A, $A5

; Child slot [$0F4E] set up from parent slot [$0368].
entry bank_05_CCB1, M1X1, jsr
block $CCB1
  slot_from_source
  lda $CCAB,y
  cmp $0238,x
  ldy #$00
  bcc :+
  blk
  iny
: blk
  slot_start_values $CCAF
at $CD00
  rts

; ---- Five-slot sprite effect pool -------------------------------------------

chunk $D2B1
effect_pool $D2B1, bank_05_D2B1, fn_05_D300, fn_05_D330, bank_05_D339, bank_05_D374, bank_05_D3B4, bank_05_D458

; ---- Palette animation ------------------------------------------------------

; A word of a colour table to a palette shadow entry.
.macro colour src, n
  lda src,x
  sta $1000 + 2 * n
.endmacro
.macro colour_y src, n
  lda src,y
  sta $1000 + 2 * n
.endmacro

chunk $E2DF
; The colour tables of the three fixed groups, the four-call group, the
; second fixed group's partner and the selector $19/$1A records (stand-in
; words for the harness only: each word its own offset, so that a wrong
; record or entry shows).
.repeat ($E3BF - $E2DF) / 2, k
  .word $0100 + k
.endrepeat

; The palette shadow's colour groups stepped by the call counter and the
; selector dp $DB; entered after $D472 pushed its data bank.
entry fn_05_E3BF, M1X1, jsl, pushed
block $E3BF
  inc $0E74
  lda $0E74
  and #$07
  bne palette_four
  blk
  lda $0E75
  inc a
  cmp #$03
  bne :+
  blk
  lda #$00
: blk
  sta $0E75
  asl a
  asl a
  asl a
  tax
  rep #$20
  colour $E2DF, $13
  colour $E327, $05
  colour $E2F7, $16
  colour $E2E1, $14
  colour $E329, $06
  colour $E2F9, $17
  colour $E2E3, $15
  colour $E32B, $07
  colour $E2FB, $18
  sep #$20
  lda $0E20
  bne palette_four
  blk
  lda $DB
  beq palette_out
  blk
  cmp #$1B
  beq palette_out
  blk
  cmp #$21
  bne :+
  blk
  jmp palette_21
: blk
  cmp #$09
  beq palette_09
  blk
  cmp #$19
  beq palette_19
  blk
  cmp #$1A
  beq palette_19
  blk
  jmp palette_raise
; The four-call step (51 bytes) ends where the exit begins.
  .res $E475 - 51 - *, $FF
palette_four:
  blk
  lda $0E74
  and #$03
  bne palette_out
  blk
  lda $0E76
  inc a
  cmp #$03
  bne :+
  blk
  lda #$00
: blk
  sta $0E76
  asl a
  asl a
  asl a
  tax
  rep #$20
  colour $E30F, $19
  colour $E311, $1A
  colour $E313, $1B
  sep #$20
  lda #$01
  sta $1200
palette_out:
  blk
  plb
at $E476
  rtl

palette_09:
  blk
  lda $0E74
  and #$38
  lsr a
  lsr a
  tax
  rep #$20
  colour $E4D7, $73
  colour $E4E7, $74
  colour $E4F7, $7D
  colour $E507, $7E
  colour $E517, $7F
  sep #$20
  jmp palette_raise
palette_19:
  blk
  lda $0E74
  and #$38
  asl a
  tax
  rep #$20
  colour $E33F, $73
  colour $E341, $74
  colour $E343, $75
  colour $E345, $76
  colour $E347, $77
  colour $E349, $78
  sep #$20
  jmp palette_raise
  .res $E4D7 - *, $FF

; The selector $09 and $21 records (stand-in words for the harness only).
.repeat ($E587 - $E4D7) / 2, k
  .word $0200 + k
.endrepeat

palette_21:
  blk
  lda $0E74
  and #$38
  tax
  lsr a
  tay
  rep #$20
  colour $E527, $71
  colour $E529, $72
  colour $E52B, $73
  colour $E52D, $74
  colour_y $E567, $7E
  colour_y $E569, $7F
  sep #$20
  lda $1C
  cmp #$35
  beq palette_raise
  blk
  lda $0EB7
  beq palette_start
  blk
  lda $0EB8
  sec
  sbc #$02
  sta $0EB8
  cmp #$03
  bne :+
  blk
  stz $0EB7
: blk
  lda $0EB9
  sec
  sbc #$04
  sta $0EB9
  lda $0EBA
  sec
  sbc #$04
  sta $0EBA
  bra palette_colour
palette_start:
  blk
  lda $07B8
  and #$0F
  bne palette_raise
  blk
  lda $0F
  cmp #$08
  bne :+
  blk
  lda #$18
  sta $1603
: blk
  lda #$11
  sta $0EB8
  lda #$1F
  sta $0EB9
  sta $0EBA
  inc $0EB7
palette_colour:
  blk
  lda $0EB8
  asl a
  asl a
  sta $E5
  stz $E4
  rep #$20
  lda $0EB9
  and #$00FF
  asl a
  asl a
  asl a
  asl a
  asl a
  ora $E4
  ora $0EBA
  sta $E4
  sta $1000 + 2 * $71
  sep #$20
palette_raise:
  blk
  lda #$01
  sta $1200
  jmp palette_four
  .res $E634 - *, $FF

; ---- Phased sprite burst at a figure ----------------------------------------

chunk $D472
; A burst started at a low figure (or the fallback object) or kept going,
; drawn, then the palette animation.
entry fn_05_D472, M1X1, jsl
; The tail jump at $D4EE is this routine's own last block.
carried_inline $D4EE
block $D472
  burst_start $D4F2, $D4EE
; The tail jump alone, with a dispatch row of its own.
entry fn_05_D4EE, M1X1, jsl, pushed
block $D4EE
  jml $05E3BF

; One frame of the burst from offset $20 on, or its end after phase 5.
entry bank_05_D4F2, M1X1, jsr
block $D4F2
  lda $96
  sta $E4
  inc $02F9
  lda $02F9
  lsr a
  lsr a
  cmp #$06
  bcc :+
  blk
  stz $02FC
  stz $96
  rts
: blk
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
  lsr a
  lda #$00
  bcs :+
  blk
  lda #$FF
: blk
  sta $E8
  lda $D563,x
  sta $E7
  rep #$20
  lda $E7
  clc
  adc $02FA
  sec
  sbc $42
  sta $E7
  sep #$20
  sta $0800,y
; The guest tests the high byte, then loads 0 either way.
  lda $E8
  beq :+
  blk
  lda #$00
: blk
  ora $E9
  sta $0C00,y
  lda $D58B,x
  clc
  adc #$D8
  sta $0801,y
  phx
  ldx $DD
  lda $D5BC,x
  sta $0802,y
  ldx $E4
  lda $D5B3,x
  sta $0803,y
  plx
  iny
  iny
  iny
  iny
  inx
  dec $E4
  bne burst_sprite
  blk
  rts

; The offset magnitudes and vertical bytes by 8 x phase + sprite, the
; attributes by sprites still to draw, the tiles by phase (stand-in bytes
; for the harness only).
.repeat 40, k
  .byte $30 + k
.endrepeat
.repeat 40, k
  .byte $10 + k
.endrepeat
  .byte $00, $21, $22, $23, $24, $25, $26, $27, $28
  .byte $90, $91, $92, $93, $94, $95

; ---- Six-sprite figure with overlay animation -------------------------------

chunk $CF20
; The figure's tiles (unmirrored, then mirrored from $CF4A), the frame
; numbers, the two alternating frame indices and the overlay's eight step
; tables (stand-in bytes for the harness only): distinct, so that a wrong
; index shows; frame numbers below 7 keep the tile index inside the tiles.
.repeat 84, k
  .byte $10 + k
.endrepeat
  .byte $00, $01, $02, $03, $04, $05, $06, $03, $02, $01
  .byte $05, $02
.repeat 13, k
  .byte $00 + k
.endrepeat
.repeat 13, k
  .byte $40 + k
.endrepeat
.repeat 13, k
  .byte k * (k & 1)
.endrepeat
.repeat 13, k
  .byte $20 * ((k + 1) & 1)
.endrepeat
.repeat 13, k
  .byte $80 + k
.endrepeat
.repeat 13, k
  .byte $A0 + k
.endrepeat
.repeat 13, k
  .byte $30 + k
.endrepeat
.repeat 13, k
  .byte $70 + k
.endrepeat

; One step of the overlay's two sprites at $08F8 and $08FC; the count $34
; ends it.
entry bank_05_CFE8, M1X1, jsr
block $CFE8
  phx
  inc $03CA
  lda $03CA
  cmp #$34
  bcc :+
  blk
  stz $03CB
  bra overlay_out
: blk
  lsr a
  lsr a
  tax
  lda $CF80,x
  clc
  adc $03AE
  clc
  adc #$18
  sta $08F8
  lda $CF8D,x
  clc
  adc $03AE
  clc
  adc #$18
  sta $08FC
  lda $CF9A,x
  bne :+
  blk
  lda #$F0
  bra :++
: blk
  clc
  adc $03B9
  clc
  adc #$10
: blk
  sta $08F9
  lda $CFA7,x
  bne :+
  blk
  lda #$F0
  bra :++
: blk
  clc
  adc #$10
  clc
  adc $03B9
: blk
  sta $08FD
  lda $CFB4,x
  sta $08FA
  lda $CFC1,x
  sta $08FE
  lda $CFCE,x
  sta $08FB
  lda $CFDB,x
  sta $08FF
overlay_out:
  blk
  plx
  rts

; The six-sprite figure of object X: its frame from the two counters,
; mirrored or flipped as the cells ask, then the sprite buffer's move and
; effect slots.
entry bank_05_D055, M1X1, jsl
block $D055
  phb
  phk
  plb
  lda $03CB
  beq :+
  blk
  jsr $CFE8
: blk
  lda $0F4C
  beq figure_free
  blk
  lda $014B
  cmp #$08
  bne figure_frame
  blk
  lda $0F4C
  lsr a
  lsr a
  and #$01
  tay
  lda $CF7E,y
  bra figure_frame
figure_free:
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
figure_frame:
  blk
  tay
  lda $CF74,y
  sta $014C
  ldy $0B46,x
  figure_positions
  cmp #$01
  beq :+
  blk
  lda #$61
  bra :++
: blk
  lda #$21
: blk
  figure_attributes_and_row
  beq figure_tiles
  blk
  lda $DD
  clc
  adc #$2A
  sta $DD
  sec
  sbc #$06
  tax
figure_tiles:
  blk
  cpx $DD
  beq :+
  blk
  lda $CF20,x
  sta $0902,y
  lda #$02
  sta $0D00,y
  iny
  iny
  iny
  iny
  inx
  bra figure_tiles
: blk
  lda #$00
  sta $0CF0,y
  sta $0CFC,y
  object_screen_x
  clc
  adc #$0008
  sta $E6
  lda $E4
  clc
  adc #$0010
  sta $E8
  sep #$20
  ldy $0B46,x
  figure_far_columns
  lda $0F4C
  bne figure_counted
  blk
  stz $0F4C
  inc $014B
  lda $014B
  cmp #$30
  bcc figure_flip
figure_restart:
  blk
  stz $014B
  bra figure_flip
figure_counted:
  blk
  dec $0F4C
  bne figure_flip
  blk
  lda $014B
  cmp #$06
  bne figure_restart
  blk
  lda #$07
  sta $014B
  lda #$28
  sta $0F4C
  lda #$3A
  sta $1600
at $D1A5
  jsr $CCB1
  blk
  nop
  nop
  nop
  nop
  nop
figure_flip:
  blk
  figure_mirror figure_done
figure_done:
  blk
at $D1F1
  jsr $C9D3
  blk
  plb
  rtl
  .res $D2B1 - *, $FF

; ---- Four-sprite cycling animation ------------------------------------------

chunk $D795
; The placing's vertical offset, the three frames' tiles and the four
; start values (stand-in bytes for the harness only; the bytes between
; them are read by nothing here).
  .byte $04, $FF, $FF, $FF
  .byte $C1, $C2, $C3, $FF
  .byte $00, $1F, $05, $FF

; Four sprites in slots 12-15, each with its own frame counter; the group
; loaded again once sprite 0's counter has bit 5 set.
entry fn_05_D7A1, M1X1, jsl
block $D7A1
  phb
  phk
  plb
  phx
  phy
  lda $0E40
  bne $D7AE
block $D7AB
  jsr $D7C2
block $D7AE
  jsr $D7D1
block $D7B1
  lda $0E42
  and #$20
  beq $D7BE
block $D7B8
  stz $0E40
  stz $0E41
block $D7BE
  ply
  plx
  plb
at $D7C1
  rtl

; The four counters from their start values.
entry fn_05_D7C2, M1X1, jsr
block $D7C2
  ldx #$03
block $D7C4
  lda $D79D,x
  sta $0E42,x
  dex
  bpl $D7C4
block $D7CD
  inc $0E40
at $D7D0
  rts

; The four sprites drawn from their counters, sprite 3 first, and the
; counters stepped.
entry fn_05_D7D1, M1X1, jsr
block $D7D1
  ldx #$03
  ldy #$30
block $D7D5
  lda $0E42,x
  bmi $D805
block $D7DA
  bne $D7DF
block $D7DC
  jsr $D815
block $D7DF
  lsr a
  lsr a
  cmp #$03
  bcs $D805
block $D7E5
  phx
  tax
  lda $D799,x
  plx
  sta $0802,y
  lda #$38
  sta $0803,y
  lda $0E46,x
  sec
  sbc $071C
  sta $0800,y
  lda $0E4A,x
  sta $0801,y
  bra $D80A
block $D805
  lda #$F0
  sta $0801,y
block $D80A
  iny
  iny
  iny
  iny
  inc $0E42,x
  dex
  bpl $D7D5
block $D814
  rts

; Sprite X placed from the game cells; A = its vertical position.
entry fn_05_D815, M1X1, jsr
block $D815
  lda $0202
  lsr a
  bcc $D823
block $D81B
  lda $0219
  clc
  adc #$06
  bra $D829
block $D823
  lda $0219
  clc
  adc #$02
block $D829
  sta $0E46,x
  lda $06D5
  cmp #$18
  beq $D837
block $D833
  cmp #$78
  bne $D84A
block $D837
  lda $07B8
  and #$04
  sec
  sbc #$02
  clc
  adc $03B8
  adc $D795
  sta $0E4A,x
at $D849
  rts
block $D84A
  lda #$F8
  sta $0E4A,x
at $D84F
  rts

; ---- Object sprite with six-phase burst -------------------------------------

chunk $DB49
slot_sprite_effect $DB49, fn_05_DB49, fn_05_DC6F, fn_05_DC7E, fn_05_DCA0

; ---- Object sprite from four-frame tables -----------------------------------

chunk $DCEB
; The horizontal and vertical offsets, tiles and attributes by frame
; (stand-in bytes for the harness only; the bytes between the tables are
; read by nothing here).
  .byte $00, $03, $06, $09
  .byte $10, $20, $30, $40
  .res 8, $FF
  .byte $E1, $E2, $E3, $E4
  .res 4, $FF
  .byte $31, $32, $33, $34

; Object X's sprite from the four-frame tables; the state of the object at
; dp $9E cleared on the condition byte.
entry bank_05_DD07, M1X1, jsl
block $DD07
  phb
  phk
  plb
  ldy $0B62,x
  lda $0747
  bne $DD1A
block $DD12
  lda $39,x
  and #$7F
  cmp #$01
  beq $DD1E
block $DD1A
  ldx #$00
  bra $DD25
block $DD1E
  lda $09
  lsr a
  lsr a
  and #$03
  tax
block $DD25
  lda $03BE
  clc
  adc $DCEF,x
  sta $0801,y
  rep #$20
  lda $DCEB,x
  and #$00FF
  clc
  adc $0E93
  sec
  sbc #$0008
  sta $E4
  sep #$20
  lda $E4
  sta $0800,y
  lda #$02
  sta $0C00,y
  lda $E5
  beq $DD56
block $DD51
  lda #$03
  sta $0C00,y
block $DD56
  lda $DCFB,x
  sta $0802,y
  lda $DD03,x
  sta $0803,y
  lda $03D6
  and #$0F
  cmp #$0F
  beq $DD72
block $DD6B
  lda $03D6
  and #$F0
  beq $DD76
block $DD72
  ldx $9E
  stz $39,x
block $DD76
  ldx $9E
  plb
at $DD79
  rtl

; ---- Window line buffers and HDMA channel 3 set-up --------------------------

chunk $E1CE
; Buffer A at $7F:F000 cleared, HDMA channel 3 pointed at the window 1
; positions through the table at $E22A, the window shadows set for sprites.
entry bank_05_E1CE, M1X1, jsr
block $E1CE
  window_hdma_setup $05E22A

; Both line buffers filled with $00FF, the empty window line.
entry bank_05_E231, M1X1, jsr
block $E231
  window_buffers_empty

; ---- Window effect set-up sequences and VRAM transfer requests --------------

; One 2,048-byte chunk to VRAM words $7C00 on from bank:addr.
.macro vram_chunk bank, addr
  inc $0B76
  lda #bank
  sta $0287
  rep #$20
  lda #addr
  sta $0285
  lda #$0800
  sta $0288
  lda #$7C00
  sta $028A
  sep #$20
  rts
.endmacro

chunk $DDD4
; The window box's graphics from $38:B000.
entry bank_05_DDD4, M1X1, jsr
block $DDD4
  vram_chunk $38, $B000

; The graphics after the box from $07:B800.
entry bank_05_DDF3, M1X1, jsr
block $DDF3
  vram_chunk $07, $B800

; The window on the backgrounds as well as the sprites.
entry bank_05_DE12, M1X1, jsl
block $DE12
  phx
  phy
  jsr $E231
block $DE17
  jsr $E1CE
block $DE1A
  lda #$22
  sta $1204
  lda #$02
  sta $1205
  lda #$15
  sta $1207
  lda #$02
  sta $1208
  ply
  plx
at $DE30
  rtl

; The window box's window, rectangle and transfer, its cells reset.
entry bank_05_DE31, M1X1, jsl
block $DE31
  jsr $E231
block $DE34
  jsr $E1CE
block $DE37
  jsr $DE65
block $DE3A
  jsr $DDD4
block $DE3D
  lda #$01
  sta $0776
  stz $0B77
  stz $0B78
  stz $0F8A
at $DE4B
  rtl
; The bare row $DE4C and what follows it are not this window's code.
  .res $DE65 - *, $FF

; The window box's starting rectangle and step count.
entry bank_05_DE65, M1X1, jsr
block $DE65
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
  lda $1680
  beq $DE96
block $DE8C
  lda $077A
  beq $DE96
block $DE91
  lda #$0E
  sta $0B6B
block $DE96
  rts

; ---- Window box sprites -----------------------------------------------------

chunk $DFA9
; The marker's rows and tiles, then the cell table: two rows of codes,
; empty cells among them, then the end (stand-in bytes for the harness
; only).
  .byte $48, $58, $68
  .byte $E0, $E1
  .byte $00, $3F, $40, $7F, $80, $01, $02, $FE, $03, $04, $05, $06, $07
  .byte $08, $81, $09, $0A, $0B, $FF
  .res $DFFD - *, $FF

; The window box rebuilt in the sprite buffer: the cell grid from the table
; at $DFAE, the 8 x 5 panel of large sprites after it, the marker in entry 0.
; In decimal mode the panel's column never reaches $C0 ($90 + $10 wraps to
; $00) and the guest loops for ever; its callers run in binary.
entry bank_05_DFFD, M1X1, jsr, binary
block $DFFD
  rep #$10
  ldx #$0000
  ldy #$0010
  lda #$48
  sta $01
box_row:
  blk
  lda #$54
  sta $00
box_cell:
  blk
  lda $DFAE,x
  cmp #$80
  bcs box_empty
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
  bra box_next
box_empty:
  blk
  inx
  cmp #$FF
  beq box_panel
box_next:
  blk
  lda $00
  clc
  adc #$08
  sta $00
  cmp #$B8
  bcc box_cell
  blk
  lda $01
  clc
  adc #$08
  sta $01
  bra box_row
box_panel:
  blk
  lda #$40
  sta $01
box_panel_row:
  blk
  lda #$40
  sta $00
box_panel_cell:
  blk
  lda $00
  sta $0800,y
  clc
  adc #$10
  sta $00
  lda $01
  sta $0801,y
  lda #$CD
  sta $0802,y
  lda #$21
  sta $0803,y
  lda #$02
  sta $0C00,y
  iny
  iny
  iny
  iny
  lda $00
  cmp #$C0
  bcc box_panel_cell
  blk
; The row test as the shortest form that lands: bit 7 of the row ($40 to
; $80 only) for the compare with $80, and the carry the loop's last
; compare left set for one of the $10.
  lda $01
  bmi :+
  blk
  adc #$0F
  sta $01
  bra box_panel_row
: blk
  sep #$10
  lda #$4C
  sta $0800
  ldx $0B77
  lda $DFA9,x
  sta $0801
  ldx #$00
  lda $0B78
  and #$10
  beq :+
  blk
  inx
: blk
  lda $DFAC,x
  sta $0802
  lda #$21
  sta $0803
  lda #$00
  sta $0C00
  rts
  .res $E0B3 - *, $FF

; ---- Window box phases -------------------------------------------------------

; Buffer A all $00FF, then the window (right << 8 | left) on the lines from
; offset $0B71 up to $0B73; back to 8-bit registers.
.macro box_redraw
  lda #$00FF
  ldx #$007E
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

; One opening step (the rectangle two wider each side, two lines longer at
; top and bottom) while steps are left, else the phase counter on; the box
; sprites redrawn either way.
entry bank_05_E0B3, M1X1, jsr, binary
block $E0B3
  lda $0B6B
  beq :+
  blk
  bpl open_step
: blk
  inc $0B75
  bra open_sprites
open_step:
  blk
  rep #$30
.a16
.i16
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
  box_redraw
.a8
.i8
open_sprites:
  blk
at $E119
  jsr $DFFD
  blk
  rts

; One closing step while steps are left, with the sprites redrawn; with
; none left the tear-down: brightness full, the window bits toggled back,
; the transfer request, all sprites hidden, HDMA channel 3 off.
entry bank_05_E11D, M1X1, jsr, binary
block $E11D
  lda $0B6B
  beq close_done
  blk
  bmi close_done
  blk
  rep #$30
.a16
.i16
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
  box_redraw
.a8
.i8
  bra close_sprites
close_done:
  blk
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
at $E19B
  jsr $DDF3
  blk
at $E19E
  jsl $0385BF
  blk
  lda $1203
  and #$F7
  sta $1203
  rts
close_sprites:
  blk
at $E1AB
  jsr $DFFD
  blk
  rts

; The countdown $0F8A: on expiry the phase counter on and 16 closing steps
; armed, then with marker 2 the long jump out of the program; else the
; sprites redrawn.
entry bank_05_E1AF, M1X1, jsr, binary
block $E1AF
  dec $0F8A
  bne wait_sprites
  blk
  inc $0B75
  lda #$10
  sta $0B6B
  sta $0F8A
  lda $0B77
  cmp #$02
  bne wait_sprites
  blk
at $E1C6
  jml $0080DE
wait_sprites:
  blk
at $E1CA
  jsr $DFFD
  blk
  rts

; The differential harness's inputs for these routines.
.include "bank05_cells.inc"
