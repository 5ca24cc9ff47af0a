; Program 4, bank $0D, $F800-$FFFF: the sprite pair hiding $F832, the
; object set-up $F920 with its record $FB4C and the sprite group $FA84, the
; two-table look-up $F999, the sprite column $FB94, the phase-stepped value
; selector $FBB8-$FC57 with the phase step $FC76-$FCAF, the sprite record
; move $FCCC, the slot fill and zone-code entries $FD29-$FDE7, the zone
; look-up $FE15-$FEAD, the coordinate word and column flags $FEC2-$FF51 and
; the sprite pair writers $FF78 and $FFCA.
.include "kit.inc"
.include "sprite_rows.inc"
.include "sprite_sets.inc"
data_bank $0D

; ---- Sprite pair hiding ---------------------------------------------------------

harness_for $F832, $F832
harness_cell $7E03D0, $A5
harness_cell $7E03D0, $0F
harness_cell $7E03D0, $F0
harness_cell $7E0B45, $40
harness_cell $7E0B45, $F0
harness_cell $7E0E4E, $00
harness_cell $7E0E4E, $80
harness_for_all

chunk $F832
; The pairs bits 4-7 of $03D0 select, from $0B45 + $18 down in steps of 8,
; moved to vertical position $F0; then the record move.
entry fn_0D_F832, M1X1, jsr
block $F832
  lda $03D0
  lsr a
  lsr a
  lsr a
  lsr a
  sta $00
  ldx #$03
  lda $0B45
  clc
  adc #$18
  tay
block $F844
  lda #$F0
  lsr $00
  bcc $F84D
block $F84A
  jsr $EB8A
block $F84D
  tya
  sec
  sbc #$08
  tay
  dex
  bpl $F844
block $F855
  jsr $FCCC
block $F858
  rts

; ---- Object set-up and fixed sprite groups ------------------------------------------

harness_for $F920, $FB4C
harness_x $03
harness_x $05
harness_cell $7E075F, $07
harness_cell $7E075F, $08
harness_cell $7E075F, $80
harness_dp_cell $E2, $20
harness_dp_cell $E2, $F0
harness_cell $7E0238 + 3, $04
harness_cell $7E0238 + 3, $98
harness_cell $7E0238 + 5, $88
harness_cell $7E03AE, $08
harness_cell $7E03AE, $38
harness_seeds 48
harness_for_all
; The two row tables (stand-in bytes for the harness only): rows of kind
; 5, the five kinds of vertical position $88, another kind and empty rows.
harness_rom $0FF80A, $05, $0E, $FF, $11, $14, $08, $05, $10
harness_rom $0FF812, $0F, $FF, $05, $22, $14, $05, $FF, $0E
harness_rom $0FF8AF, $FF, $05, $10, $05, $0F, $FF, $11, $08
harness_rom $0FF8B7, $05, $14, $0E, $FF, $05, $33, $10, $05

chunk $F920
; The object's kind from the row table, its vertical position by kind,
; the running cursor; kind 5 adds one record.
.macro row_byte
  phx
  tyx
  lda $075F
  cmp #$08
  bcc :+
  blk
  lda $0FF8AF,x
  bra :++
: blk
  lda $0FF80A,x
: blk
  plx
.endmacro
entry fn_0D_F920, M1X1, jsr, ysel16
block $F920
  stz $0E85
  row_byte
  cmp #$FF
  bne :+
blk
  lda $E2
  clc
  adc #$18
  sta $E2
  jmp $F998
: blk
  stz a:$00BC,x
  sta $1C,x
  cmp #$0E
  beq :+
blk
  cmp #$0F
  beq :+
blk
  cmp #$10
  beq :+
blk
  cmp #$14
  beq :+
blk
  cmp #$08
  beq :+
blk
  lda #$98
  bra :++
: blk
  lda #$88
: blk
placed_slot_fields
  row_byte
  cmp #$05
  bne :+
blk
  sta $0E85
at $F991
  jsr $FB4C
: blk
  lda #$02
  sta $47,x
block $F998
  rts

; ---- Two-table look-up and horizontal scroll reset -------------------------------------

harness_for $F999, $F999
harness_cell $7E075F, $01
harness_cell $7E075F, $34
harness_cell $7E075F, $03
harness_cell $7E0760, $02
harness_cell $7E0760, $00
harness_dp_cell $9B, $FF
harness_dp_cell $9B, $10
harness_for_all
; The two tables (stand-in bytes for the harness only): second bytes
; below, at and above $21 and $42.
harness_rom $0E8EB3, $11, $12, $13, $14, $15, $16, $17, $18
harness_rom $0E8EBB, $19, $1A, $1B, $1C, $1D, $1E, $1F, $20
harness_rom $0E8EF4, $20, $21, $60, $05, $42, $00, $33, $1F
harness_rom $0E8EFC, $22, $7F, $41, $10, $FF, $21, $20, $01

; The selector tables' bytes into $0E22 and $0E21, Y five times the second
; (less $21 from $21 on), the first reference saved, six cells cleared and
; the horizontal scroll of BG1-BG3 reset.
entry fn_0D_F999, M1X1, jsr
block $F999
  lda $075F
  asl a
  asl a
  clc
  adc $075F
  clc
  adc $0760
  tax
  lda $0E8EB3,x
  sta $0E22
  lda $0E8EF4,x
  sta $0E21
  pha
  cmp #$21
  bcc $F9C0
block $F9BA
  sec
  sbc #$21
  sta $0E21
block $F9C0
  asl a
  asl a
  clc
  adc $0E21
  tay
  pla
  sta $0E21
reference_save_scroll_reset
at $F9FB
  rts

; ---- The fixed sprite group and the kind-5 record ---------------------------------------

chunk $FA84
; Eight records around the object's position (the first six from slot 1's
; position, lowered by $10) and their companion bytes.
entry bank_0D_FA84, M1X1, jsr
block $FA84
fixed_set_head
  ldy #$90
  ldx #$00
fixed_set_positions
  lda #$EE
  sta $0902,y
  lda #$C0
  sta $0906,y
  lda #$E2
  sta $090A,y
  lda #$E0
  sta $090E,y
  lda #$C5
  sta $0912,y
  lda #$C4
  sta $0916,y
fixed_set_attributes
  lda #$02
  sta $0D00,y
  sta $0D04,y
  sta $0D08,y
  sta $0D0C,y
  txa
  sta $0C10,y
  sta $0C14,y
fixed_set_far_pair
  plx
  ply
  bra $FB4B
  .byte $FF, $FF
at $FB4B
  rts

; The record at $0880 of the object's position, companion 2.
entry bank_0D_FB4C, M1X1, jsr
marker_sprite $FB4C

; ---- Sprite column ------------------------------------------------------------------------

harness_for $FB94, $FB94
harness_x $00
harness_x $04
harness_dp_cell $07, $03
harness_dp_cell $07, $01
harness_dp_cell $05, $F8
harness_dp_cell $05, $F7
harness_dp_cell $05, $10
harness_for_all
; The tile pairs (stand-in bytes for the harness only).
harness_rom $0DF62E, $A0, $A1, $B0, $B1, $C0, $C1, $D0, $D1
harness_rom $0DF636, $E0, $E1, $F0, $F1, $80, $81, $90, $91

chunk $FB94
; Rows of two sprites from the tile pairs at $F62E + X, one per $F2FE
; call; the four companion bytes marked from horizontal position $F8 on.
carried_inline $FBB7
entry fn_0D_FB94, M1X1, jsr, xsel16
block $FB94
  lda $F62E,x
  sta $00
  lda $F62F,x
at $FB9C
  jsr $F2FE
block $FB9F
  dec $07
  bne $FB94
block $FBA3
  lda $05
  cmp #$F8
  bcc $FBB7
block $FBA9
  lda #$01
  sta $0CD0
  sta $0CD8
  sta $0CE0
  sta $0CE8
; A row of its own on the same byte.
entry fn_0D_FBB7, M1X1, jsr
block $FBB7
  rts

; ---- Phase-stepped value selector ---------------------------------------------------------

picture_selector_cells $FBB8, $FC96
harness_for $FC96, $FC96
harness_a $25
harness_a $03
harness_for_all
; The value table (stand-in bytes for the harness only).
harness_rom $0DF61E, $11, $23, $35, $47, $59, $6B, $7D, $8F
harness_rom $0DF626, $91, $A3, $B5, $C7, $D9, $EB, $FD, $0F

chunk $FBB8
; The row and the way of the pick by the mode byte dp $28 and the
; condition cells: a fixed value, the phase value, or a stepped one.
carried_inline $FC29
entry fn_0D_FBB8, M1X1, jsr
block $FBB8
  lda $28
  cmp #$03
  beq $FC0C
block $FBBE
  cmp #$02
  beq $FBFE
block $FBC2
  cmp #$01
  bne $FBD6
block $FBC6
  lda $0704
  bne $FC17
block $FBCB
  ldy #$06
  lda $0714
  bne $FBF4
block $FBD2
  ldy #$00
  bra $FBF4
block $FBD6
  ldy #$06
  lda $0714
  bne $FBF4
block $FBDD
  ldy #$02
  lda $5D
  ora $0C
  beq $FBF4
block $FBE5
  lda $0700
  cmp #$09
  bcc $FC05
block $FBEC
  lda $46
  and $0202
  bne $FC05
block $FBF3
  iny
; The fixed pick.
block $FBF4
  jsr $FC57
block $FBF7
  stz $070D
  lda $F61E,y
at $FBFD
  rts
block $FBFE
  ldy #$04
at $FC00
  jsr $FC57
block $FC03
  bra $FC29
block $FC05
  ldy #$04
at $FC07
  jsr $FC57
block $FC0A
  bra $FC33
block $FC0C
  ldy #$05
  lda $A0
  beq $FBF4
block $FC12
  jsr $FC57
block $FC15
  bra $FC2F
block $FC17
  ldy #$01
at $FC19
  jsr $FC57
block $FC1C
  lda $078A
  ora $070D
  bne $FC33
block $FC24
  lda $0A
  asl a
  bcs $FC33
; The phase value of the row; the guest jumps on into $FC96.
entry fn_0D_FC29, M1X1, jsr
block $FC29
  lda $070D
at $FC2C
  jmp $FC96
; The stepped pick of two or three phases: the value of the current
; phase, then the next phase when the hold timer has run out.
block $FC2F
  lda #$02
  bra $FC35
block $FC33
  lda #$03
block $FC35
  sta $00
at $FC37
  jsr $FC29
block $FC3A
  pha
  lda $0789
  bne $FC55
block $FC40
  lda $070C
  sta $0789
  lda $070D
  clc
  adc #$01
  cmp $00
  bcc $FC52
block $FC50
  lda #$00
block $FC52
  sta $070D
block $FC55
  pla
at $FC56
  rts

; Eight rows on when $0754 is set.
entry fn_0D_FC57, M1X1, jsr
block $FC57
  lda $0754
  beq $FC61
block $FC5C
  tya
  clc
  adc #$08
  tay
block $FC61
  rts
; The two pick rows of $FC76 (stand-in bytes for the harness only).
at $FC62
  .byte $25, $01, $02, $03, $04, $05, $06, $07, $08, $09
  .byte $00, $11, $12, $00, $14, $15, $16, $00, $18, $19

; ---- Phase counter step, row pick and value test --------------------------------------------

; The ten-step phase counter (paced by dp $09), then the byte of the row
; $0754 picks, as a phase value (row 0) or a table byte (row 1).
entry bank_0D_FC76, M1X1, jsr
block $FC76
  ldy $070D
  lda $09
  and #$03
  bne $FC8C
block $FC7F
  iny
  cpy #$0A
  bcc $FC89
block $FC84
  ldy #$00
  stz $070B
block $FC89
  sty $070D
block $FC8C
  lda $0754
  bne $FC9D
block $FC91
  lda $FC62,y
  ldy #$0F
; The phase value: A times 8 plus the value table's byte at Y. Row 0 of
; $FC76 runs on into it within its block.
entry fn_0D_FC96, M1X1, jsr
quiet_block $FC96
  asl a
  asl a
  asl a
  adc $F61E,y
at $FC9C
  rts
block $FC9D
  tya
  clc
  adc #$0A
  tax
  ldy #$09
  lda $FC62,x
  bne $FCAB
block $FCA9
  ldy #$01
block $FCAB
  lda $F61E,y
at $FCAE
  rts

picture_compare_cells $FCAF
; Z set when dp $0F is $0B or $06D5 one of $50, $B8, $C0 and $C8.
entry fn_0D_FCAF, M1X1, jsr
block $FCAF
  ldy $0B45
  lda $0F
  cmp #$0B
  beq $FCCB
block $FCB8
  lda $06D5
  cmp #$50
  beq $FCCB
block $FCBF
  cmp #$B8
  beq $FCCB
block $FCC3
  cmp #$C0
  beq $FCCB
block $FCC7
  cmp #$C8
; The guest's branch lands on the RTS right behind it either way.
  bne $FCCB
block $FCCB
  rts

; ---- Sprite record move ------------------------------------------------------------------------

; Records 52-59 to 120-127 with their companion bytes, the sources hidden.
carried_inline $FD28
entry fn_0D_FCCC, M1X1, jsr
group_handover $FCCC
; A row of its own on $FCCC's RTS.
entry fn_0D_FD28, M1X1, jsr
block $FD28
  rts

; ---- Slot fill entries -----------------------------------------------------------------------

slot_record_cells $FD29, $FEAD

chunk $FD29
; Slot 0 from object 0.
entry fn_0D_FD29, M1X1, jsr
block $FD29
  ldx #$00
  ldy #$00
  jmp $FD40
; Slot 3 from object X + [$FDD8].
entry bank_0D_FD30, M1X1, jsr
block $FD30
  ldy #$01
at $FD32
  jsr $FDDA
block $FD35
  ldy #$03
  bra $FD40
; Slot 2 from object X + [$FDD7]; the code of $FD40 follows.
entry bank_0D_FD39, M1X1, jsr
block $FD39
  ldy #$00
at $FD3B
  jsr $FDDA
block $FD3E
  ldy #$02
; Slot Y from object X, then X from dp $9E.
entry fn_0D_FD40, M1X1, jsr
block $FD40
  jsr $FD6E
block $FD43
  ldx $9E
at $FD45
  rts
; Slot 6 from object X + [$FDD9].
entry bank_0D_FD46, M1X1, jsr
block $FD46
  ldy #$02
at $FD48
  jsr $FDDA
block $FD4B
  ldy #$06
  bra $FD40
; Slot 1 from object X + 1.
entry fn_0D_FD4F, M1X1, jsr
block $FD4F
  lda #$01
  ldy #$01
  jmp $FD62
; Slot 4 from object X + $0D and slot 5 from object dp $9E + $0F; the
; code of $FD62 follows.
entry bank_0D_FD56, M1X1, jsr
block $FD56
  lda #$0D
  ldy #$04
at $FD5A
  jsr $FD62
block $FD5D
  inx
  inx
  lda #$0D
  iny
; Slot Y from object A + X, then X from dp $9E.
entry fn_0D_FD62, M1X1, jsr
block $FD62
  stx $00
  clc
  adc $00
  tax
at $FD68
  jsr $FD6E
block $FD6B
  ldx $9E
at $FD6D
  rts
; The slot's second-axis byte; the full store path unless dp $0E is set
; and $0219 is 0, which sets $0219 to $28 and skips the first difference.
entry fn_0D_FD6E, M1X1, jsr
block $FD6E
  lda $0237,x
  sta $03B8,y
  lda $0E
  beq $FD84
block $FD78
  lda $0219
  bne $FD84
block $FD7D
  lda #$28
  sta $0219
  bra $FD96
; The first difference (object minus the first reference), then the tail.
entry fn_0D_FD84, M1X1, jsr
block $FD84
  sec
  lda $0219,x
  sbc $071C
  sta $03AD,y
  lda $78,x
  sbc $071A
  sta $03C1,y
; The word of the object minus the second reference at $0E87 + 2Y: the
; block $FD6E's short path branches to, a resume point there. The block
; starts here in $FD84's body too, which runs on into it.
block $FD96
record_word
at $FDB1
  rts

; ---- Zone-code slot entries --------------------------------------------------------------------

; Slot 0's zone code from object 0.
entry fn_0D_FDB2, M1X1, jsr
block $FDB2
  ldx #$00
  ldy #$00
  jmp $FDF1
; Slot 2's zone code from object X + [$FDD7].
entry bank_0D_FDB9, M1X1, jsr
block $FDB9
  ldy #$00
at $FDBB
  jsr $FDDA
block $FDBE
  ldy #$02
  jmp $FDF1
; Slot 3's from object X + [$FDD8].
entry bank_0D_FDC3, M1X1, jsr
block $FDC3
  ldy #$01
at $FDC5
  jsr $FDDA
block $FDC8
  ldy #$03
  jmp $FDF1
; Slot 6's from object X + [$FDD9].
entry bank_0D_FDCD, M1X1, jsr
block $FDCD
  ldy #$02
at $FDCF
  jsr $FDDA
block $FDD2
  ldy #$06
  jmp $FDF1
; The per-slot object offsets (stand-in bytes for the harness only).
at $FDD7
  .byte $03, $05, $0B
; X plus the offset of slot Y, in A and X.
entry bank_0D_FDDA, M1X1, jsr, ysel3
block $FDDA
  txa
  clc
  adc $FDD7,y
  tax
at $FDE0
  rts
; Slot 1's zone code from object X + 1.
entry fn_0D_FDE1, M1X1, jsr
block $FDE1
  lda #$01
  ldy #$01
  bra $FDEB
; Slot 4's from object X + $0D.
entry bank_0D_FDE7, M1X1, jsr
block $FDE7
  lda #$0D
  ldy #$04
block $FDEB
  stx $00
  clc
  adc $00
  tax
; The zone code of object X into slot Y's three cells.
zone_code_store $FDF1, $FE15

; ---- Two-axis zone look-up ------------------------------------------------------------------------

; Both axes: the first axis's byte >> 4 in $00, the second's in A.
entry fn_0D_FE15, M1X1, jsr
block $FE15
  jsr $FE34
block $FE18
  lsr a
  lsr a
  lsr a
  lsr a
  sta $00
at $FE1E
  jmp $FE78
; The first axis's result bytes and fall-back indexes (stand-in bytes for
; the harness only).
at $FE21
  .byte $10, $20, $30, $40, $50, $60, $70, $00, $81, $92, $A3, $B4, $C5, $D6, $E7, $F8
at $FE31
  .byte $07, $0F, $07
; The first axis against the two references $071A/$071C and $071B/$071D.
entry fn_0D_FE34, M1X1, jsr
block $FE34
  stx $04
  ldy #$01
block $FE38
  sec
  lda $071C,y
  sbc $0219,x
  sta $07
  lda $071A,y
  sbc $78,x
  ldx $FE31,y
  cmp #$00
  bmi $FE5D
block $FE4D
  ldx $FE32,y
  cmp #$00
  bne $FE5D
block $FE54
  lda #$38
  sta $06
  lda #$08
at $FE5A
  jsr $FEAD
block $FE5D
  lda $FE21,x
  ldx $04
  cmp #$00
  bne $FE69
block $FE66
  dey
  bpl $FE38
block $FE69
  rts
; The second axis's result bytes, fall-back indexes and reference low
; bytes (stand-in bytes for the harness only).
at $FE6A
  .byte $01, $02, $03, $00, $05, $06, $07, $08, $FF, $03, $03, $03, $40, $80
; The second axis against $01:[$FE76 + pass].
entry fn_0D_FE78, M1X1, jsr
block $FE78
  stx $04
  ldy #$01
block $FE7C
  sec
  lda $FE76,y
  sbc $0237,x
  sta $07
  lda #$01
  sbc $BB,x
  ldx $FE73,y
  cmp #$00
  bmi $FEA0
block $FE90
  ldx $FE74,y
  cmp #$00
  bne $FEA0
block $FE97
  lda #$20
  sta $06
  lda #$04
at $FE9D
  jsr $FEAD
block $FEA0
  lda $FE6A,x
  ldx $04
  cmp #$00
  bne $FEAC
block $FEA9
  dey
  bpl $FE7C
block $FEAC
  rts
; The fine zone, one per 8 units below the limit dp $06; pass 0 adds the
; base.
entry fn_0D_FEAD, M1X1, jsr
block $FEAD
  sta $05
  lda $07
  cmp $06
  bcs $FEAC
block $FEB5
  lsr a
  lsr a
  lsr a
  and #$07
  cpy #$01
  bcs $FEC0
; The compare left the carry clear for the add.
block $FEBE
  adc $05
block $FEC0
  tax
at $FEC1
  rts

; ---- Coordinate word and column flags ---------------------------------------------------------

column_flag_cells $FEC2, $FF51, $02, $05

; The object's coordinate (one index above X) into the work word $0E14.
entry fn_0D_FEC2, M1X1, jsr
block $FEC2
  lda $79,x
  sta $0E15
  lda $021A,x
  sta $0E14
  rts
; $FECE-$FEFA: code of no routine of this window.
  .res $FEFB - *, $FF
; The work word minus dp $42 into $0E12; the flag of its high byte at Y
; in the three arrays.
entry fn_0D_FEFB, M1X1, jsr
block $FEFB
  rep #$20
  lda $0E14
  sec
  sbc $42
  sta $0E12
  sep #$20
  lda $0E13
  beq :+
blk
  lda #$01
: blk
  sta $0D10,y
  sta $0D08,y
  sta $0D00,y
  rts
; $FF19-$FF50: code of no routine of this window.
  .res $FF51 - *, $FF
; The work word 8 on, Y 4 on.
entry fn_0D_FF51, M1X1, jsr
block $FF51
work_word_step
  rts

; ---- Sprite pair record writers ----------------------------------------------------------------

harness_for $FF78, $FFCA
harness_a $20
harness_a $40
harness_dp_cell $01, $21
harness_dp_cell $02, $40
harness_dp_cell $02, $F8
harness_dp_cell $04, $31
harness_dp_cell $05, $F8
harness_dp_cell $05, $10
harness_for_all

chunk $FF78
; One pair of the first half from A, dp $01, $02, $04 and $05; one block.
entry fn_0D_FF78, M1X1, jsr
block $FF78
  row_normal $0800
.include "sprite_pair_tail.inc"

chunk $FFCA
; The same for the second half, A's bits added to the attributes, the
; tiles left.
entry fn_0D_FFCA, M1X1, jsr
block $FFCA
  row_tail $0900, $FFF3

; ---- Interpreter-only rows ------------------------------------------------------------------------

interpreted fn_0D_F802, $F802
interpreted fn_0D_F85F, $F85F
interpreted fn_0D_F883, $F883
interpreted fn_0D_FB6E, $FB6E
