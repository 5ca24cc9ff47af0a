; Program 2, bank $03, $F800-$FFFF: the sprite group's refresh $F804 and
; row hiding $F834, the object placement $F922 with its marker $FB36 and
; the fixed sprite set $FA6E, the two-table look-up with the horizontal
; scroll reset $F98F, the sprite group drawing $FB58 (its row loop $FB7E
; and lone RTS $FBA1) and hand-over $FCB6, the picture selectors
; $FBA2-$FC99, the slot offset records $FD12-$FDC4, the slot zone codes
; $FD9C-$FE97, the column offset flags $FEAC-$FF3B and the record pair
; writer $FF4E with its second half $FF62.
.include "kit.inc"
.include "sprite_sets.inc"
data_bank $03

; ---- Sprite group refresh $F804 and row hiding $F834 -----------------------------

chunk $F804
SPRITE_GROUP_F804_ENTRIES = 1
.include "sprite_group_f804.inc"

; ---- Object placement $F922 -----------------------------------------------------

chunk $F922
; The kind of place Y from table B ($07FC set) or A; an empty place only
; moves the row position on; else the slot's fields, its vertical position
; by kind, the row position, and the marker when table A holds kind 5.
entry fn_03_F922, M1X1, jsr, ysel16
block $F922
  stz $0E85
  lda $07FC
  bne $F933
block $F92A
  phx
  tyx
  lda $05EB9C,x
  plx
  bra $F93A
block $F933
  phx
  tyx
  lda $05EC41,x
  plx
block $F93A
  cmp #$FF
  bne $F948
block $F93E
  lda $E2
  clc
  adc #$18
  sta $E2
  jmp $F98E
block $F948
  stz a:$00BC,x
  sta $1C,x
  cmp #$0E
  beq $F965
block $F951
  cmp #$0F
  beq $F965
block $F955
  cmp #$10
  beq $F965
block $F959
  cmp #$14
  beq $F965
block $F95D
  cmp #$08
  beq $F965
block $F961
  lda #$98
  bra $F967
block $F965
  lda #$88
block $F967
placed_slot_fields
  phx
  tyx
  lda $05EB9C,x
  plx
  cmp #$05
  bne $F98A
block $F984
  sta $0E85
at $F987
  jsr $FB36
block $F98A
  lda #$02
  sta $47,x
block $F98E
  rts

; ---- Two-table look-up and horizontal scroll reset $F98F ---------------------------

; I = 5 [$075F] + [$0760]; the tables' bytes at I into $0E22 and $0E21,
; five times the second in Y, the reference $071C/$071A into dp $9C-$9D
; with its high byte cleared, dp $9B counted, five cells cleared and the
; horizontal scroll of BG1-BG3 set to 0.
entry fn_03_F98F, M1X1, jsr
block $F98F
  lda $075F
  asl a
  asl a
  clc
  adc $075F
  clc
  adc $0760
  tax
  lda $05ECE6,x
  sta $0E22
  lda $05ED13,x
  sta $0E21
  lda $0E21
  asl a
  asl a
  clc
  adc $0E21
  tay
reference_save_scroll_reset
at $F9E5
  rts

; ---- Fixed sprite set $FA6E and the marker $FB36 ------------------------------------

chunk $FA6E
; Entries 100-105 around the object of slot X (its vertical position less
; 8, $03AE less $10), entries 124 and 125 at a fixed place, and their
; extra-bits bytes.
entry bank_03_FA6E, M1X1, jsr
block $FA6E
fixed_set_head
  ldx #$00
  ldy #$90
fixed_set_positions
  txa
  sta $0C10,y
  sta $0C14,y
  lda #$02
  sta $0D00,y
  sta $0D04,y
  sta $0D08,y
  sta $0D0C,y
fixed_set_attributes
  lda #$C5
  sta $0912,y
  lda #$C4
  sta $0916,y
  lda #$EE
  sta $0902,y
  lda #$C0
  sta $0906,y
  lda #$E2
  sta $090A,y
  lda #$E0
  sta $090E,y
fixed_set_far_pair
  plx
  ply
  bra $FB35
  .byte $FF, $FF
at $FB35
  rts

; Entry 32 as a marker beside the object of slot X, large.
entry bank_03_FB36, M1X1, jsr
marker_sprite $FB36

; ---- Sprite group drawing $FB58, its row loop $FB7E and RTS $FBA1 ----------------------

; The group's graphics queued, then rows of two sprites from the tile pairs
; at $F63E + X ([$06D5] & 7 on), one per $F30E call; at horizontal
; position $F8 or more the four left-hand extra-bits bytes get bit 8.
carried_inline $FB7E
carried_inline $FBA1
entry fn_03_FB58, M1X1, jsr
block $FB58
  sta $07
  lda $03AD
  sta $0755
  sta $05
  lda $03B8
  sta $02
  lda $0202
  sta $03
at $FB6C
  jsl $04D800
block $FB70
  lda $06D5
  and #$07
  tax
  lda $0256
  sta $04
  ldy $0B45
entry fn_03_FB7E, M1X1, jsr
block $FB7E
  lda $F63E,x
  sta $00
  lda $F63F,x
at $FB86
  jsr $F30E
block $FB89
  dec $07
  bne $FB7E
block $FB8D
  lda $05
  cmp #$F8
  bcc $FBA1
block $FB93
  lda #$01
  sta $0CD0
  sta $0CD8
  sta $0CE0
  sta $0CE8
entry fn_03_FBA1, M1X1, jsr
block $FBA1
  rts

; ---- Picture selectors $FBA2-$FC99 ---------------------------------------------------

; The table index by the mode byte dp $28 and the state cells: a still
; picture (step 0), the current step's picture, or an animated one that
; steps through 2 or 3 pictures each time the countdown $0789 runs out.
carried_inline $FC13
entry fn_03_FBA2, M1X1, jsr
block $FBA2
  lda $28
  cmp #$03
  beq $FBF6
block $FBA8
  cmp #$02
  beq $FBE8
block $FBAC
  cmp #$01
  bne $FBC0
block $FBB0
  lda $0704
  bne $FC01
block $FBB5
  ldy #$06
  lda $0714
  bne $FBDE
block $FBBC
  ldy #$00
  bra $FBDE
block $FBC0
  ldy #$06
  lda $0714
  bne $FBDE
block $FBC7
  ldy #$02
  lda $5D
  ora $0C
  beq $FBDE
block $FBCF
  lda $0700
  cmp #$09
  bcc $FBEF
block $FBD6
  lda $46
  and $0202
  bne $FBEF
block $FBDD
  iny
; The still picture.
block $FBDE
  jsr $FC41
block $FBE1
  stz $070D
  lda $F62E,y
  rts
block $FBE8
  ldy #$04
at $FBEA
  jsr $FC41
block $FBED
  bra $FC13
block $FBEF
  ldy #$04
at $FBF1
  jsr $FC41
block $FBF4
  bra $FC1D
block $FBF6
  ldy #$05
  lda $A0
  beq $FBDE
block $FBFC
  jsr $FC41
block $FBFF
  bra $FC19
block $FC01
  ldy #$01
at $FC03
  jsr $FC41
block $FC06
  lda $078A
  ora $070D
  bne $FC1D
block $FC0E
  lda $0A
  asl a
  bcs $FC1D
; The current step's picture: [$070D] x 8 plus the table's byte at Y.
entry fn_03_FC13, M1X1, jsr
block $FC13
  lda $070D
  jmp $FC80
; Animated with the limit 2 or 3: the current picture, then the next step
; when the countdown has run out.
block $FC19
  lda #$02
  bra $FC1F
block $FC1D
  lda #$03
block $FC1F
  sta $00
at $FC21
  jsr $FC13
block $FC24
  pha
  lda $0789
  bne $FC3F
block $FC2A
  lda $070C
  sta $0789
  lda $070D
  clc
  adc #$01
  cmp $00
  bcc $FC3C
block $FC3A
  lda #$00
block $FC3C
  sta $070D
block $FC3F
  pla
at $FC40
  rts

; The second half of the tables when $0754 is set.
entry fn_03_FC41, M1X1, jsr
block $FC41
  lda $0754
  beq $FC4B
block $FC46
  tya
  clc
  adc #$08
  tay
block $FC4B
  rts
; The step table of $FC60 (stand-in bytes for the harness only): steps
; 0-9 for $0754 clear, then the ten zero or non-zero bytes for it set.
at $FC4C
  .byte $03, $01, $02, $05, $04, $07, $06, $09, $08, $1F
  .byte $00, $11, $12, $00, $14, $15, $16, $00, $18, $19

; The ten-step cycle in $070D (one step in four values of dp $09), then
; the step's picture from the step table ($0754 clear) or one of two
; fixed pictures ($0754 set).
entry fn_03_FC60, M1X1, jsr
block $FC60
  ldy $070D
  lda $09
  and #$03
  bne $FC76
block $FC69
  iny
  cpy #$0A
  bcc $FC73
block $FC6E
  ldy #$00
  stz $070B
block $FC73
  sty $070D
block $FC76
  lda $0754
  bne $FC87
block $FC7B
  lda $FC4C,y
  ldy #$0F
; The tail $FC13 jumps to; $FC60's step-table path runs on into it.
block $FC80
  asl a
  asl a
  asl a
  adc $F62E,y
at $FC86
  rts
block $FC87
  tya
  clc
  adc #$0A
  tax
  ldy #$09
  lda $FC4C,x
  bne $FC95
block $FC93
  ldy #$01
block $FC95
  lda $F62E,y
at $FC98
  rts

; dp $0F against $0B and $06D5 against $50, $B8, $C0 and $C8; no cell
; written.
entry fn_03_FC99, M1X1, jsr
block $FC99
  ldy $0B45
  lda $0F
  cmp #$0B
  beq $FCB5
block $FCA2
  lda $06D5
  cmp #$50
  beq $FCB5
block $FCA9
  cmp #$B8
  beq $FCB5
block $FCAD
  cmp #$C0
  beq $FCB5
block $FCB1
  cmp #$C8
; The guest's branch lands on the RTS right behind it either way.
  bne $FCB5
block $FCB5
  rts

; ---- Sprite group hand-over $FCB6 and the lone RTS $FD12 -----------------------------

; Entries 52-59 copied to 120-127 with their extra-bits bytes, the sources
; hidden.
carried_inline $FD12
entry fn_03_FCB6, M1X1, jsr
group_handover $FCB6
entry fn_03_FD12, M1X1, jsr
block $FD12
  rts

; ---- Slot offset records $FD13-$FDC4 ---------------------------------------------------

; Record 0 from slot 0.
entry fn_03_FD13, M1X1, jsr
block $FD13
  ldx #$00
  ldy #$00
  jmp $FD2A
; Record 3 from slot X + [$FDC2].
entry bank_03_FD1A, M1X1, jsr
block $FD1A
  ldy #$01
at $FD1C
  jsr $FDC4
block $FD1F
  ldy #$03
  bra $FD2A
; Record 2 from slot X + [$FDC1]; the code of $FD2A follows.
entry bank_03_FD23, M1X1, jsr
block $FD23
  ldy #$00
at $FD25
  jsr $FDC4
block $FD28
  ldy #$02
; Record Y from slot X, then X from dp $9E.
entry fn_03_FD2A, M1X1, jsr
block $FD2A
  jsr $FD58
block $FD2D
  ldx $9E
at $FD2F
  rts
; Record 6 from slot X + [$FDC3].
entry fn_03_FD30, M1X1, jsr
block $FD30
  ldy #$02
at $FD32
  jsr $FDC4
block $FD35
  ldy #$06
  bra $FD2A
; Record 1 from slot X + 1.
entry fn_03_FD39, M1X1, jsr
block $FD39
  lda #$01
  ldy #$01
  jmp $FD4C
; Record 4 from slot X + $0D and record 5 from slot [$9E] + $0F; the code
; of $FD4C follows.
entry fn_03_FD40, M1X1, jsr
block $FD40
  lda #$0D
  ldy #$04
at $FD44
  jsr $FD4C
block $FD47
  inx
  inx
  lda #$0D
  iny
; Record Y from slot X + A, then X from dp $9E.
entry fn_03_FD4C, M1X1, jsr
block $FD4C
  stx $00
  clc
  adc $00
  tax
at $FD52
  jsr $FD58
block $FD55
  ldx $9E
at $FD57
  rts
; The slot's byte $0237,X into the record; the full computation unless
; dp $0E is set and $0219 is 0, which sets $0219 to $28 and skips the
; byte-wise differences.
entry fn_03_FD58, M1X1, jsr
block $FD58
  lda $0237,x
  sta $03B8,y
  lda $0E
  beq $FD6E
block $FD62
  lda $0219
  bne $FD6E
block $FD67
  lda #$28
  sta $0219
  bra $FD80
; The slot's first value less the reference $071A/$071C, byte by byte;
; then the word of it less dp $42 at $0E87 + 2Y.
entry fn_03_FD6E, M1X1, jsr
block $FD6E
  sec
  lda $0219,x
  sbc $071C
  sta $03AD,y
  lda $78,x
  sbc $071A
  sta $03C1,y
block $FD80
record_word
at $FD9B
  rts

; ---- Slot zone codes $FD9C-$FE97 ---------------------------------------------------------

; Record 0's zone code from slot 0.
entry fn_03_FD9C, M1X1, jsr
block $FD9C
  ldx #$00
  ldy #$00
  jmp $FDDB
; Record 2's from slot X + [$FDC1].
entry bank_03_FDA3, M1X1, jsr
block $FDA3
  ldy #$00
at $FDA5
  jsr $FDC4
block $FDA8
  ldy #$02
  jmp $FDDB
; Record 3's from slot X + [$FDC2].
entry bank_03_FDAD, M1X1, jsr
block $FDAD
  ldy #$01
at $FDAF
  jsr $FDC4
block $FDB2
  ldy #$03
  jmp $FDDB
; Record 6's from slot X + [$FDC3].
entry fn_03_FDB7, M1X1, jsr
block $FDB7
  ldy #$02
at $FDB9
  jsr $FDC4
block $FDBC
  ldy #$06
  jmp $FDDB
; The slot offsets of records 2, 3 and 6 (stand-in bytes for the harness
; only).
at $FDC1
  .byte $03, $05, $0B
; X plus the offset Y picks, in A and X.
entry fn_03_FDC4, M1X1, jsr, ysel3
block $FDC4
  txa
  clc
  adc $FDC1,y
  tax
at $FDCA
  rts
; Record 1's zone code from slot X + 1.
entry fn_03_FDCB, M1X1, jsr
block $FDCB
  lda #$01
  ldy #$01
  bra $FDD5
; Record 4's from slot X + $0D.
entry fn_03_FDD1, M1X1, jsr
block $FDD1
  lda #$0D
  ldy #$04
block $FDD5
  stx $00
  clc
  adc $00
  tax
; The zone code of slot X into record Y: the second search's nibble over
; the first's, bit 2 and the code >> 3 beside it.
zone_code_store $FDDB, $FDFF

; Both searches: the first's byte >> 4 in dp $00, the second's in A.
entry fn_03_FDFF, M1X1, jsr
block $FDFF
  jsr $FE1E
block $FE02
  lsr a
  lsr a
  lsr a
  lsr a
  sta $00
  jmp $FE62
; The first search's result bytes and out-of-window indexes (stand-in
; bytes for the harness only): in-window 0-6 and 8-14, a zero at 3 and 7;
; a point below the value goes on from the first pass (index 7) and ends
; on $F8 at the second, a point above ends on $60.
at $FE0B
  .byte $10, $20, $30, $00, $50, $60, $70, $00, $81, $92, $A3, $B4, $C5, $D6, $E7, $F8
at $FE1B
  .byte $0F, $07, $05
; The slot's first value against the reference points $071B/$071D, then
; $071A/$071C: the first non-zero result byte.
entry fn_03_FE1E, M1X1, jsr
block $FE1E
  stx $04
  ldy #$01
block $FE22
  sec
  lda $071C,y
  sbc $0219,x
  sta $07
  lda $071A,y
  sbc $78,x
  ldx $FE1B,y
  cmp #$00
  bmi $FE47
block $FE37
  ldx $FE1C,y
  cmp #$01
  bpl $FE47
block $FE3E
  lda #$38
  sta $06
  lda #$08
at $FE44
  jsr $FE97
block $FE47
  lda $FE0B,x
  ldx $04
  cmp #$00
  bne $FE53
block $FE50
  dey
  bpl $FE22
block $FE53
  rts
; The second search's result bytes, out-of-window indexes and reference
; low bytes (stand-in bytes for the harness only): points below the value
; find nothing, a point above ends on $2C.
at $FE54
  .byte $01, $00, $00, $04, $05, $06, $07, $08, $2C
at $FE5D
  .byte $01, $02, $08
at $FE60
  .byte $40, $80
; The slot's second value against $01:[$FE61], then $01:[$FE60].
entry fn_03_FE62, M1X1, jsr
block $FE62
  stx $04
  ldy #$01
block $FE66
  sec
  lda $FE60,y
  sbc $0237,x
  sta $07
  lda #$01
  sbc $BB,x
  ldx $FE5D,y
  cmp #$00
  bmi $FE8A
block $FE7A
  ldx $FE5E,y
  cmp #$01
  bpl $FE8A
block $FE81
  lda #$20
  sta $06
  lda #$04
at $FE87
  jsr $FE97
block $FE8A
  lda $FE54,x
  ldx $04
  cmp #$00
  bne $FE96
block $FE93
  dey
  bpl $FE66
block $FE96
  rts
; The in-window index: one per 8 below the width dp $06, plus the base A
; at reference point 0.
entry fn_03_FE97, M1X1, jsr, ysel2
block $FE97
  sta $05
  lda $07
  cmp $06
  bcs $FEAB
block $FE9F
  lsr a
  lsr a
  lsr a
  and #$07
  cpy #$01
  bcs $FEAA
; The compare left the carry clear for the add.
block $FEA8
  adc $05
block $FEAA
  tax
block $FEAB
  rts

; ---- Column offset flags $FEAC-$FF3B -------------------------------------------------------

; Slot X + 1's first value into the work word $0E14.
entry fn_03_FEAC, M1X1, jsr
block $FEAC, 22
  lda $79,x
  sta $0E15
  lda $021A,x
  sta $0E14
at $FEB7
  rts
; $FEB8-$FEE4: code of no routine of this window.
  .res $FEE5 - *, $FF
; The work word less dp $42 into $0E12; 1 or 0 by its high byte into the
; three flag tables at Y.
entry fn_03_FEE5, M1X1, jsr
block $FEE5
  rep #$20
  lda $0E14
  sec
  sbc $42
  sta $0E12
  sep #$20
  lda $0E13
  bne $FEFB
block $FEF7
  lda #$00
  bra $FEFD
block $FEFB
  lda #$01
block $FEFD
  sta $0D10,y
  sta $0D08,y
  sta $0D00,y
at $FF06
  rts
; $FF07-$FF3A: code of no routine of this window.
  .res $FF3B - *, $FF
; The work word 8 on, Y 4 on.
entry fn_03_FF3B, M1X1, jsr
block $FF3B, 35
work_word_step
at $FF4D
  rts

; ---- Record pair writer $FF4E and its second half $FF62 ----------------------------------

; One row of two sprites at $0800 + Y from dp $00-$05, the tiles traded and
; bit 6 set in both attribute bytes when bit 1 of dp $03 is set.
carried_inline $FF62
entry fn_03_FF4E, M1X1, jsr
block $FF4E
  lda $03
  lsr a
  lsr a
  lda $00
  bcc $FF62
block $FF56
  sta $0806,y
  lda $01
  sta $0802,y
  lda #$40
  bra $FF6C
; The unmirrored row with A as the first tile.
entry fn_03_FF62, M1X1, jsr
block $FF62
  sta $0802,y
  lda $01
  sta $0806,y
  lda #$00
block $FF6C
pair_row_tail
at $FF95
  rts

; ---- Interpreter-only rows -------------------------------------------------------------------

interpreted fn_03_F861, $F861
interpreted fn_03_F885, $F885

; The differential harness's inputs for these routines.
.include "bank03_part0f_cells.inc"
