; Bank $05: program 2's joypad reading, sprite high-table packing, VRAM
; uploads and the maximum keeper. Rows of the bank not written here keep
; their null slots, and the interpreter runs them.
.include "kit.inc"
.include "sprite_entries.inc"
.include "button_merge.inc"
.include "fade_sequence.inc"
.include "vram_transfer.inc"
.include "kept_record.inc"
data_bank $05

; ---- Block code selection ---------------------------------------------------

; The map byte the six codes read (X indexes $7E:D000; $3000 on reaches
; bank $7F): zero, every listed value and one other.
harness_for $8874, $8949
harness_cell $7ED000, $00
harness_cell $7ED000, $18
harness_cell $7ED000, $06
harness_cell $7ED000, $16
harness_cell $7ED000, $05
harness_cell $7ED000, $12
harness_cell $7ED000, $13
harness_cell $7ED000, $04
harness_cell $7ED000, $0B
harness_cell $7ED000, $77
; The six codes and three others.
harness_a $12, 2
harness_a $03
harness_a $04
harness_a $05
harness_a $18, 2
harness_a $07, 2
harness_a $00
harness_a $08
harness_a $FF
harness_seeds 256
harness_for_all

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

; The group-set selector (its word below 2 shifts the run one map row
; down), the group entry number plus $10 (below $10 wraps) and the count
; minus one (a short run; negative writes one group).
harness_for $8E85, $8E85
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01
harness_dp_cell $5C, $02
harness_dp_cell $5C, $03
harness_dp_cell $5D, $00, 3
harness_dp_cell $5D, $01
harness_dp_cell $EF, $10
harness_dp_cell $EF, $11
harness_dp_cell $EF, $13
harness_dp_cell $EF, $0F
harness_dp_cell $F0, $00
harness_dp_cell $F1, $00
harness_dp_cell $F1, $01
harness_dp_cell $F1, $05
harness_dp_cell $F1, $FF
harness_dp_cell $F2, $00
harness_dp_cell $F2, $FF
harness_seeds 48
harness_for_all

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
groups:
  blk
  lda $EF
  sec
  sbc #$0010
  asl a
  asl a
  tay
  sep #$20
  lda [$D8],y
  sta $7ED020,x
  iny
  lda [$D8],y
  sta $7ED021,x
  iny
  lda [$D8],y
  sta $7ED030,x
  iny
  lda [$D8],y
  sta $7ED031,x
  rep #$20
  inx
  inx
  dec $F1
  lda $F1
  bpl groups
  blk
  rts
  .res $8F19 - *, $FF

; ---- Table word fetch, cell copy, counter and HDMA effect selection ----------

; The table index word: small, and with its high byte $80 (the doubled
; index wraps) or $40 (the read stays in bank $05's low mirror).
harness_for $8F19, $8F19
harness_dp_cell $F0, $00, 2
harness_dp_cell $F0, $80
harness_dp_cell $F0, $40
harness_for_all
; The effect number: 1 marks $0ED1, 2 becomes $FF, others go unchanged.
harness_for $90BA, $90BA
harness_dp_cell $F1, $00
harness_dp_cell $F1, $01
harness_dp_cell $F1, $02
harness_dp_cell $F1, $03
harness_dp_cell $F1, $FF
harness_for_all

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
  sep #$20
  lda $F1
  sta $0EDC
  rep #$20
  rts

chunk $90B6
.a16
.i16
; The 16-bit counter $0EC0 counted up.
entry fn_05_90B6, M0X0, jsr
block $90B6
  inc $0EC0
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
harness_for $9166, $9166
harness_dp_cell $DB, $00
harness_dp_cell $DB, $03
harness_dp_cell $DB, $07
harness_dp_cell $DC, $00
; An early end now and then, and a lone $FF that is block $FF.
harness_cell $7ED006, $FF
harness_cell $7ED006, $12
harness_cell $7ED007, $FF
harness_cell $7ED007, $00
harness_for_all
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
map:
  blk
  stx $E4
  tyx
  lda $7ED000,x
  cmp #$FFFF
  beq done
  blk
  phy
  ldx $E4
  and #$00FF
  asl a
  asl a
  asl a
  tay
  lda [$00],y
  sta $7E2000,x
  iny
  iny
  lda [$00],y
  sta $7E2002,x
  iny
  iny
  lda [$00],y
  sta $7E2040,x
  iny
  iny
  lda [$00],y
  sta $7E2042,x
  ply
  iny
  tya
  and #$000F
  bne :+
  blk
  txa
  clc
  adc #$0040
  tax
: blk
  inx
  inx
  inx
  inx
  cpy #$1000
  bne map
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

; The register index of each logical pad: the four ports, and $FF, which
; reads $4317/$4318 (X is 8-bit, so no bank change).
harness_cell $701FF4, $00
harness_cell $701FF4, $02
harness_cell $701FF4, $06
harness_cell $701FF4, $FF
harness_cell $701FF6, $00
harness_cell $701FF6, $04
harness_cell $701FF6, $06
; The merge mode: zero ORs, anything else moves.
harness_cell $700006, $00
harness_cell $700006, $01
harness_cell $700006, $80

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

; The decision tree's cells: each branch both ways.
harness_for $C8FB, $C8FB
harness_cell $7E0770, $00
harness_cell $7E0770, $01, 4
harness_cell $7E0752, $02
harness_cell $7E0752, $00
harness_cell $7E0710, $06
harness_cell $7E0710, $07
harness_cell $7E0710, $00
harness_cell $7E0743, $00
harness_cell $7E0743, $01
harness_cell $7E0EDF, $00, 2
harness_cell $7E0EDF, $01
harness_dp_cell $BA, $00
harness_dp_cell $BA, $03
harness_dp_cell $BA, $05
harness_dp_cell $BA, $07
harness_dp_cell $0F, $04
harness_dp_cell $0F, $05
harness_dp_cell $0F, $00, 3
harness_dp_cell $DB, $1B
harness_dp_cell $DB, $21
harness_dp_cell $DB, $00
harness_seeds 64
harness_for_all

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

harness_for $E82A, $E82A
transfer_number_cells
harness_for_all
; The request number: entry 0, request 1 (replaced by [$0753]), others
; and the wrap at $80; the handler's selector dp $DB.
harness_for $E6B1, $E6B1
harness_dp_cell $99, $00
harness_dp_cell $99, $01, 2
harness_dp_cell $99, $07
harness_dp_cell $99, $18
harness_dp_cell $99, $81
harness_for_all
harness_for $E727, $E727
harness_dp_cell $DB, $16
harness_dp_cell $DB, $14
harness_dp_cell $DB, $0D
harness_dp_cell $DB, $00
harness_dp_cell $DB, $15
harness_dp_cell $DB, $FF
harness_for_all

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

; ---- Per-frame queued VRAM transfer -----------------------------------------

; A transfer in chunks under way (non-zero) leaves everything alone.
harness_cell $7E0B76, $00, 3
harness_cell $7E0B76, $01
; The counter byte: both queueing phases, the wraps and the other phases.
harness_dp_cell $09, $00
harness_dp_cell $09, $38
harness_dp_cell $09, $04
harness_dp_cell $09, $3C
harness_dp_cell $09, $FC
harness_dp_cell $09, $01
harness_dp_cell $09, $2B
harness_dp_cell $09, $18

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

; The selector: 0 the first candidate, any other value the second.
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E0753, $80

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

; The three phases and each branch: the test flag, the countdown around its
; step boundary $28, the step lowering, the second counter and its latch.
harness_for $CBE5, $CBE5
harness_cell $7E03FA, $00
harness_cell $7E03FA, $01
harness_cell $7E03CF, $00
harness_cell $7E03CF, $01
harness_cell $7E03CF, $27
harness_cell $7E03CF, $28
harness_cell $7E0754, $00
harness_cell $7E0754, $01
harness_cell $7E03FB, $00
harness_cell $7E03FB, $02
harness_cell $7E0746, $00
harness_cell $7E0746, $01
harness_seeds 64
harness_for_all

chunk $CBE5
fade_sequence $CBE5, bank_05_CBE5, bank_05_CC6C, 0

; ---- Single sprite entry for an object slot ---------------------------------

; Each of the three conditions both ways; the attribute's selector.
sprite_tile_9f_cells $E2AA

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
