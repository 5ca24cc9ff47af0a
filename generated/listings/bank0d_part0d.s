; Program 4, bank $0D, $E800-$EFFF: the position difference $E828 and the
; slot byte leaves $E836, $E844 and $E878, the block-map probes ($E898,
; $E89F, $EA96, $EAAA, $EAB3 and the run $EAF6-$EB54), the box builder
; $E9A9, the box overlap test $EA30-$EA95, the sprite-buffer column stores
; $EB84-$EBA5, the kind dispatch $EE40/$EE5D, the sprite parameter set-up
; $EE91-$EF7C with the selector choice $EF7D/$EF98 and the selector test
; $EFDF. The rows of this range not
; listed here stay on the interpreter.
.include "kit.inc"
.include "bank0d.inc"
data_bank $0D

; ---- Slot reaction ------------------------------------------------------------

; The restart's table $CDA9 (stand-in byte; the tables $CD67 and $CD6B of
; $CE10's code are the $C800 window's).
harness_rom $0DCDA9, $5A
.macro reaction_slot sl
  harness_dp_cell $29 + sl, $80, 2
  harness_dp_cell $29 + sl, $00
  harness_dp_cell $29 + sl, $40
  harness_dp_cell $29 + sl, $20
  harness_dp_cell $29 + sl, $02
  harness_dp_cell $29 + sl, $42
  harness_dp_cell $29 + sl, $03
  harness_dp_cell $29 + sl, $C5
  harness_dp_cell $1C + sl, $05, 4
  harness_dp_cell $1C + sl, $07
  harness_dp_cell $1C + sl, $2E
  harness_dp_cell $1C + sl, $06, 2
  harness_dp_cell $5E + sl, $80
  harness_dp_cell $5E + sl, $10
  harness_cell $7E07A2 + sl, $00, 2
  harness_cell $7E07A2 + sl, $01
.endmacro
harness_for $E800, $E800
harness_seeds 160
harness_x $03, 2
harness_x $09
harness_x $0E
harness_x $05
; The callers keep dp $9E equal to X (the code of $CE10 reloads X from it).
harness_dp_x $9E
reaction_slot $03
reaction_slot $09
reaction_slot $0E
reaction_slot $05
harness_dp_cell $09, $40
harness_dp_cell $09, $01
harness_dp_cell $09, $00
harness_cell $7E06CC, $00
harness_cell $7E06CC, $01
harness_cell $7E076A, $00
harness_cell $7E076A, $01
harness_for_all

chunk $E800
; The marker request (not for slot 9, with bit 7 of the state), then the
; restart of a kind-5 slot or the reversal; both continuations are this
; body's own code.
carried_inline $CE10
carried_inline $CE4D
entry bank_0D_E800, M1X1, jsr
block $E800
  cpx #$09
  beq $E816
block $E804
  lda $29,x
  asl a
  bcc $E816
block $E809
  cpx #$09
  beq $E816
block $E80D
  lda #$01
  sta $1600
at $E812
  jsl $0FE0AC
block $E816
  lda $1C,x
  cmp #$05
  bne $E825
block $E81C
  lda #$00
  sta $00
  ldy #$FA
at $E822
  jmp $CDCF
block $E825
  jmp $E128

chunk $CDCF
.include "slot_restart.inc"

chunk $E128
.include "slot_reversal_step.inc"

; ---- Position difference and slot byte leaves ---------------------------------

chunk $E828
; Slot X's position minus object 0's, as one 16-bit subtraction.
entry fn_0D_E828, M1X1, jsr
block $E828
  lda $021A,x
  sec
  sbc $0219
  sta $00
  lda $79,x
  sbc $78
at $E835
  rts

; The slot's bytes after $C5E1: the low nibble of $0238,X becomes 8.
entry fn_0D_E836, M1X1, jsr
block $E836
  jsr $C5E1
block $E839
  lda $0238,x
  and #$F0
  ora #$08
  sta $0238,x
at $E843
  rts

; Carry clear when $0238,X lies in $C2-$05 (wrapping through $00).
entry fn_0D_E844, M1X1, jsr
block $E844
  lda $0238,x
  clc
  adc #$3E
  cmp #$44
at $E84C
  rts

chunk $E878
entry bank_0D_E878, M1X1, jsr
.include "slot_leaf_e878.inc"

; ---- Block-map probes ----------------------------------------------------------

chunk $E898
entry fn_0D_E898, M1X1, jsr
block $E898
  lda #$00
  ldy #$15
  jmp $EA96

; Z set when A is one of the nine block values; the first equal one
; returns at once.
entry fn_0D_E89F, M1X1, jsr
harness_for $E89F, $E89F
harness_a $2F
harness_a $EA
harness_a $EB
harness_a $5C
harness_a $5D
harness_a $5E
harness_a $60
harness_a $61
harness_a $5F
harness_a $62
harness_a $00
harness_for_all
value_test $E89F, $2F, $E8C1
value_test $E8A3, $EA, $E8C1
value_test $E8A7, $EB, $E8C1
value_test $E8AB, $5C, $E8C1
value_test $E8AF, $5D, $E8C1
value_test $E8B3, $5E, $E8C1
value_test $E8B7, $60, $E8C1
value_test $E8BB, $61, $E8C1
block $E8BF
  cmp #$5F
; The equal compares branch here: the return is a block of its own.
block $E8C1
  rts

; ---- Slot block check ----------------------------------------------------------

harness_for $E8C2, $E8C2
harness_seeds 64
harness_x $03
harness_dp_cell $9E, $03
harness_cell $7E0245, $17
harness_cell $7E0245, $18
harness_cell $7E0245, $1F, 3
harness_cell $7E0245, $40, 2
harness_dp_cell $AB + 3, $80
harness_dp_cell $AB + 3, $00, 2
harness_cell $7E0210, $00, 2
harness_cell $7E0210, $01
harness_for_all
; The block under entry X + $0B: a value of 0 or one of the nine clears the
; flag, an unarmed slot is armed, an armed one raises the request.
entry bank_0D_E8C2, M1X1, jsr
block $E8C2
  lda $0242,x
  cmp #$18
  bcc $E8EE
block $E8C9
  jsr $EAAA
block $E8CC
  beq $E8EE
block $E8CE
  jsr $E89F
block $E8D1
  beq $E8EE
block $E8D3
  lda $AB,x
  bmi $E8F4
block $E8D7
  lda $020D,x
  bne $E8F4
block $E8DC
  lda #$FD
  sta $AB,x
  lda #$01
  sta $020D,x
  lda $0242,x
  and #$F8
  sta $0242,x
at $E8ED
  rts
block $E8EE
  lda #$00
  sta $020D,x
at $E8F3
  rts
block $E8F4
  lda #$80
  sta $33,x
  lda #$01
  sta $1600
at $E8FD
  rts

; The shape table: four offsets per shape (these bytes stand in for the
; cartridge's; every byte differs, so a wrong index shows).
at $E8FE
.repeat 52, k
  .byte $10 + k * 3
.endrepeat

; ---- Box placement -------------------------------------------------------------

harness_for $E932, $E989
harness_seeds 64
harness_x $03
harness_x $08
harness_x $09
harness_x $00
harness_cell $7E071A, $01
harness_cell $7E071A, $00
harness_cell $7E071A, $FF
harness_cell $7E071C, $00
harness_cell $7E071C, $80
harness_cell $7E071C, $F0
harness_cell $7E03D1, $00
harness_cell $7E03D1, $FF
harness_cell $7E03D1, $04
harness_for_all
; Entry X + $0B from coordinate pair 2, clamped against the base point.
entry bank_0D_E932, M1X1, jsr
block $E932
  txa
  clc
  adc #$0B
  tax
  ldy #$02
at $E939
  bne $E942
; Entry X + $0D from coordinate pair 6.
entry bank_0D_E93B, M1X1, jsr
block $E93B
  txa
  clc
  adc #$0D
  tax
  ldy #$06
block $E942
  jsr $E9A9
block $E945
  jmp $E9EB

; The side code of slot X ($48 past the base point, else $44) under the
; mask $03D1; slot 9, or a code of 0, gets its box built, any other slot's
; box is filled with $FF.
entry fn_0D_E948, M1X1, jsr
block $E948
  ldy #$48
  sty $00
  ldy #$44
at $E94E
  jmp $E957
  .res 6, $FF
block $E957
  lda $021A,x
  sec
  sbc $071C
  sta $01
  lda $79,x
  sbc $071A
  bmi $E96D
block $E967
  ora $01
  beq $E96D
block $E96B
  ldy $00
block $E96D
  tya
  and $03D1
  sta $03D9,x
  cpx #$09
  beq $E989
block $E978
  lda $03D9,x
  bne $E996
block $E97D
  jmp $E989
  .res 9, $FF
; Slot X's own box from coordinate pair 1.
entry fn_0D_E989, M1X1, jsr
block $E989
  txa
  clc
  adc #$01
  tax
  ldy #$01
at $E990
  jsr $E9A9
block $E993
  jmp $E9EB
block $E996
  txa
  asl a
  asl a
  tay
  lda #$FF
  sta $0FA0,y
  sta $0FA1,y
  sta $0FA2,y
  sta $0FA3,y
at $E9A8
  rts

; ---- Box builder ---------------------------------------------------------------

; Coordinate pair Y plus the four offsets of entry X's shape into the box
; of entry X.
entry fn_0D_E9A9, M1X1, jsr
block $E9A9
  stx $00
  lda $03B8,y
  sta $02
  lda $03AD,y
  sta $01
  txa
  asl a
  asl a
  pha
  tay
  lda $048F,x
  asl a
  asl a
  tax
  lda $01
  clc
  adc $E8FE,x
  sta $0F9C,y
  lda $01
  clc
  adc $E900,x
  sta $0F9E,y
  inx
  iny
  lda $02
  clc
  adc $E8FE,x
  sta $0F9C,y
  lda $02
  clc
  adc $E900,x
  sta $0F9E,y
  pla
  tay
  ldx $00
at $E9EA
  rts

; The clamp the three placement entries share: past base point + $80 a
; high bound below $80 (and a low one with it) becomes $FF; before it a
; low bound of $A0 or more (and a high one of $80 or more) becomes $00.
; The ends run $EA30's code as their own.
carried_inline $EA30
block $E9EB
  lda $071C
  clc
  adc #$80
  sta $02
  lda $071A
  adc #$00
  sta $01
  lda $0219,x
  cmp $02
  lda $78,x
  sbc $01
  bcc $EA1A
block $EA05
  lda $0F9E,y
  bmi $EA17
block $EA0A
  lda #$FF
  ldx $0F9C,y
  bmi $EA14
block $EA11
  sta $0F9C,y
block $EA14
  sta $0F9E,y
block $EA17
  ldx $9E
at $EA19
  rts
block $EA1A
  lda $0F9C,y
  bpl $EA30
block $EA1F
  cmp #$A0
  bcc $EA30
block $EA23
  lda #$00
  ldx $0F9E,y
  bpl $EA2D
block $EA2A
  sta $0F9E,y
block $EA2D
  sta $0F9C,y

; ---- Box overlap test ----------------------------------------------------------

harness_for $EA30, $EA5A
harness_seeds 64
harness_for_all
entry fn_0D_EA30, M1X1, jsr
block $EA30
  ldx $9E
at $EA32
  rts
entry fn_0D_EA33, M1X1, jsr
block $EA33
  ldx #$00
; The guest runs on from $EA33 into $EA35 in one block: no deadline test
; there on that path (the entry's own test covers a call of $EA35).
entry fn_0D_EA35, M1X1, jsr
quiet_block $EA35
  sty $06
  lda #$01
  sta $07
block $EA3B
  lda $0F9C,y
  cmp $0F9C,x
  bcs $EA6D
block $EA43
  cmp $0F9E,x
  bcc $EA5A
block $EA48
  beq $EA8C
block $EA4A
  lda $0F9E,y
  cmp $0F9C,y
  bcc $EA8C
block $EA52
  cmp $0F9C,x
  bcs $EA8C
block $EA57
  ldy $06
at $EA59
  rts
entry fn_0D_EA5A, M1X1, jsr
block $EA5A
  lda $0F9E,x
  cmp $0F9C,x
  bcc $EA8C
block $EA62
  lda $0F9E,y
  cmp $0F9C,x
  bcs $EA8C
block $EA6A
  ldy $06
at $EA6C
  rts
block $EA6D
  cmp $0F9C,x
  beq $EA8C
block $EA72
  cmp $0F9E,x
  bcc $EA8C
block $EA77
  beq $EA8C
block $EA79
  cmp $0F9E,y
  bcc $EA88
block $EA7E
  beq $EA88
block $EA80
  lda $0F9E,y
  cmp $0F9C,x
  bcs $EA8C
block $EA88
  clc
  ldy $06
at $EA8B
  rts
block $EA8C
  inx
  iny
  dec $07
  bpl $EA3B
block $EA92
  sec
  ldy $06
at $EA95
  rts

; ---- Probes at the next coordinate entry ----------------------------------------

entry fn_0D_EA96, M1X1, jsr
block $EA96
  pha
  txa
  clc
  adc #$01
  tax
  pla
  jmp $EAB3

chunk $EAAA
entry bank_0D_EAAA, M1X1, jsr
block $EAAA
  ldy #$1A
  txa
  clc
  adc #$0B
  tax
  lda #$00
entry fn_0D_EAB3, M1X1, jsr
block $EAB3
  jsr $EAFF
block $EAB6
  ldx $9E
  cmp #$00
at $EABA
  rts
; The probe table indexes of object 0's check, by its state (stand-in
; bytes, far enough apart that a wrong one shows).
at $EABB
  .byte $02, $08, $0E

; The probe's offset tables, horizontal then vertical (stand-in bytes:
; every entry differs, so an index one off shows).
chunk $EABE
at $EABE
.repeat 28, k
  .byte $05 + k * 9
.endrepeat
at $EADA
.repeat 28, k
  .byte $03 + k * 7
.endrepeat

; ---- The probe run -------------------------------------------------------------

; The column address $AA8F leaves is the harness's dp $06/$07 (its stand-in
; keeps them): work RAM $0500-$05FF, whose row bytes take the values the
; probe tells apart.
harness_dp_cell $07, $05
harness_dp_cell $06, $00
harness_dp_cell $06, $08
harness_dp_cell $E4, $00, 3
harness_dp_cell $E4, $01
.repeat 16, r
  harness_cell $7E0500 + r * 16, $5C
  harness_cell $7E0500 + r * 16, $61
  harness_cell $7E0500 + r * 16, $62
  harness_cell $7E0500 + r * 16, $5B
  harness_cell $7E0508 + r * 16, $5E
  harness_cell $7E0508 + r * 16, $62
  harness_cell $7E0508 + r * 16, $20
.endrepeat
entry fn_0D_EAF6, M1X1, jsr
block $EAF6
  iny
entry fn_0D_EAF7, M1X1, jsr
block $EAF7
  lda #$00
  bra $EAFD
entry fn_0D_EAFB, M1X1, jsr
block $EAFB
  lda #$01
block $EAFD
  ldx #$00
entry fn_0D_EAFF, M1X1, jsr
block $EAFF
  pha
  sty $04
  lda $EABE,y
  clc
  adc $0219,x
  sta $05
  lda $78,x
  adc #$00
  and #$01
  lsr a
  ora $05
  ror a
  lsr a
  lsr a
  lsr a
at $EB18
  jsr $AA8F
block $EB1B
  ldy $04
  lda $0237,x
  clc
  adc $EADA,y
  and #$F0
  sec
  sbc #$20
  sta $02
  tay
  lda ($06),y
  sta $03
  ldy $04
  pla
  bne $EB3B
block $EB35
  lda $0237,x
  jmp $EB3E
block $EB3B
  lda $0219,x
block $EB3E
  and #$0F
  sta $04
  lda $E4
  bne $EB52
block $EB46
  lda $03
  cmp #$5C
  bcc $EB52
block $EB4C
  cmp #$62
  bcs $EB52
block $EB50
  stz $03
block $EB52
  lda $03
at $EB54
  rts

; ---- Sprite buffer column stores ---------------------------------------------

chunk $EB84
; A into one byte of four consecutive sprite-buffer entries: one block.
entry bank_0D_EB84, M1X1, jsr
block $EB84
  sta $080D,y
  sta $0809,y
; The guest runs on into the second entry inside the block: no deadline
; test here on that path.
entry fn_0D_EB8A, M1X1, jsr
quiet_block $EB8A
  sta $0805,y
  sta $0801,y
at $EB90
  rts
  .byte $FF, $FF
; Six entries, highest address first: one block.
entry bank_0D_EB93, M1X1, jsr
block $EB93
  sta $0915,y
  sta $0911,y
  sta $090D,y
  sta $0909,y
at $EB9F
.include "sprite_column_tail.inc"
at $EBA6

; ---- Slot kind dispatch --------------------------------------------------------

chunk $EE40
harness_for $EE40, $EE5D
harness_seeds 48
harness_x $04
harness_dp_cell $1C + 4, $0C
harness_dp_cell $1C + 4, $08, 2
harness_dp_cell $1C + 4, $33, 2
harness_dp_cell $1C + 4, $00
harness_dp_cell $BC + 4, $02
harness_dp_cell $BC + 4, $03
harness_a $33, 2
harness_a $08
harness_for_all
; Kind $0C: $0F:F913; kind $08, here, and $33, in $EE5D: $CCEA while dp
; $BC,X is 2, then $0F:D22A; any other kind goes on on the interpreter.
interpreted fn_0D_EE6F, $EE6F
entry fn_0D_EE40, M1X1, jsr
block $EE40
  lda $1C,x
  cmp #$0C
  bne $EE4B
block $EE46
  jsl $0FF913
block $EE4A
  rts
block $EE4B
  cmp #$08
  bne $EE5D
block $EE4F
  lda $BC,x
  cmp #$02
  bne $EE58
block $EE55
  jsr $CCEA
block $EE58
  jsl $0FD22A
block $EE5C
  rts
entry fn_0D_EE5D, M1X1, jsr
block $EE5D
  cmp #$33
  bne $EE6F
block $EE61
  lda $BC,x
  cmp #$02
  bne $EE6A
block $EE67
  jsr $CCEA
block $EE6A
  jsl $0FD22A
block $EE6E
  rts

; ---- Sprite parameters, selector choice and the $24 test ----------------------

; The selector table by Y, the values for A by the mode byte, and the mode
; bytes of kind $32 by $070E (stand-in bytes, each its own).
chunk $EDDF
at $EDDF
.repeat 27, k
  .byte $20 + k * 5
.endrepeat
at $EDFA
.repeat 29, k
  .byte $01 + k * 3
.endrepeat
at $EE17
  .byte $06, $0C, $0D, $14, $16

chunk $EE91
harness_seeds 96
harness_for $EE91, $EF98
harness_x $02
harness_dp_cell $9E, $02
harness_dp_cell $1C + 2, $0D, 3
harness_dp_cell $1C + 2, $35
harness_dp_cell $1C + 2, $33
harness_dp_cell $1C + 2, $32
harness_dp_cell $1C + 2, $06, 2
harness_dp_cell $1C + 2, $0C
harness_dp_cell $1C + 2, $14
harness_dp_cell $1C + 2, $16
harness_dp_cell $5E + 2, $80
harness_dp_cell $5E + 2, $00, 2
harness_dp_cell $29 + 2, $01
harness_dp_cell $29 + 2, $02
harness_dp_cell $29 + 2, $22
harness_dp_cell $A1 + 2, $80
harness_dp_cell $A1 + 2, $10
harness_dp_cell $09, $00
harness_dp_cell $09, $08
harness_dp_cell $ED, $20
harness_dp_cell $ED, $00
harness_cell $7E0794, $00
harness_cell $7E0794, $01
harness_cell $7E075F, $01
harness_cell $7E075F, $02
harness_cell $7E075F, $06
harness_cell $7E075F, $0B
harness_cell $7E075F, $07
harness_cell $7E075F, $0C
harness_cell $7E075F, $03
harness_cell $7E036A, $00, 2
harness_cell $7E036A, $01
harness_cell $7E036A, $02
harness_cell $7E0747, $00, 2
harness_cell $7E0747, $01
harness_cell $7E0201, $00
harness_cell $7E0201, $01
harness_cell $7E070E, $00
harness_cell $7E070E, $02
harness_cell $7E070E, $04
harness_cell $7E0363, $80
harness_cell $7E0363, $7F
harness_cell $7E0363, $01
harness_cell $7E0E85, $00
harness_cell $7E0E85, $01
harness_a $32
harness_a $0C
harness_a $06, 2
harness_a $0D
harness_a $14
harness_a $16
harness_a $05
harness_a $15, 2
harness_for_all
; The slot's sprite parameters; kind $0D standing still with $0792,X set
; returns before drawing. The rest of the run is the code of $EEDC on.
carried_inline $EF08
carried_inline $EF7D
carried_inline $EF98
entry fn_0D_EE91, M1X1, jsr
block $EE91
  lda #$02
  ldy $075F
  cpy #$01
  beq $EEA6
block $EE9A
  cpy #$02
  beq $EEA6
block $EE9E
  cpy #$06
  beq $EEA6
block $EEA2
  cpy #$0B
  bne $EEA7
block $EEA6
  lsr a
block $EEA7
  sta $0F30
  sta $0F31
  sta $0F32
  lda $0238,x
  sta $02
  lda $03AE
  sta $05
  ldy $0B46,x
  sty $EB
  lda #$00
  sta $F0
  lda $47,x
  sta $03
  lda $0257,x
  sta $04
  lda $1C,x
  cmp #$0D
  bne $EEDC
block $EED2
  ldy $5E,x
  bmi $EEDC
block $EED6
  ldy $0792,x
  beq $EEDC
block $EEDB
  rts
; The mode byte by kind ($35, $33, or the kind itself) and the state copy.
entry fn_0D_EEDC, M1X1, jsr
block $EEDC
  lda $29,x
  sta $ED
  and #$1F
  tay
  lda $1C,x
  cmp #$35
  bne $EEF1
block $EEE9
  ldy #$00
  lda #$01
  sta $03
  lda #$15
block $EEF1
  cmp #$33
  bne $EF08
block $EEF5
  dec $02
  lda #$20
  ldy $0792,x
  beq $EF00
block $EEFE
  eor #$30
block $EF00
  sta $04
  ldy #$00
  sty $ED
  lda #$08
; The mode byte (kind $32 by $070E, $16/$17 by $036A), the secondary value,
; and the value for the attribute fold.
entry fn_0D_EF08, M1X1, jsr
block $EF08
  cmp #$32
  bne $EF14
block $EF0C
  ldy #$03
  ldx $070E
  lda $EE17,x
block $EF14
  sta $EF
  sty $EC
  ldx $9E
  cmp #$0C
  bne $EF24
block $EF1E
  lda $A1,x
  bmi $EF24
block $EF22
  inc $F0
block $EF24
  lda $036A
  beq $EF32
block $EF29
  ldy #$16
  cmp #$01
  beq $EF30
block $EF2F
  iny
block $EF30
  sty $EF
block $EF32
  ldy $EF
  cpy #$06
  bne $EF55
block $EF38
  lda $29,x
  cmp #$02
  bcc $EF42
block $EF3E
  ldx #$04
  stx $EC
block $EF42
  and #$20
  ora $0747
  bne $EF55
block $EF49
  lda $09
  and #$08
  bne $EF55
block $EF4F
  lda $03
  eor #$03
  sta $03
block $EF55
  cpy #$0D
  bne $EF5E
block $EF59
  lda $0F24
  bra $EF7D
block $EF5E
  lda $EDFA,y
  cpy #$14
  bne $EF69
block $EF65
  lda #$3C
  bra $EF7F
block $EF69
  cpy #$16
  beq $EF71
block $EF6D
  cpy #$17
  bne $EF7D
block $EF71
  lda $0201
  lsr a
  bcc $EF7B
block $EF77
  lda #$06
  bra $EF7D
block $EF7B
  lda #$00
; A folded into dp $04 (the low nibble forced to 4 for Y = $15 with $075F
; at 7 or $0C), then the selector choice of $EF98.
entry fn_0D_EF7D, M1X1, jsr, ysel24
block $EF7D
  eor $04
; Mode $14 branches past the fold: a block of its own.
block $EF7F
  sta $04
  cpy #$15
  bne $EF98
block $EF85
  lda $075F
  cmp #$07
  beq $EF90
block $EF8C
  cmp #$0C
  bne $EF98
block $EF90
  lda $04
  and #$F0
  ora #$04
  sta $04
; The selector from $EDDF (plus 6 with $0E85 set): to the selector tests
; while $036A is 0, else $DE/$E4 by $0363 into the frame code at $F0CD.
entry fn_0D_EF98, M1X1, jsr, ysel24
block $EF98
  lda $0E85
  beq $EFA6
block $EF9D
  lda $EDDF,y
  clc
  adc #$06
  tax
  bra $EFAA
block $EFA6
  lda $EDDF,y
  tax
block $EFAA
  ldy $EC
  lda $036A
  beq $EFDF
block $EFB1
  cmp #$01
  bne $EFC7
block $EFB5
  lda $0363
  bpl $EFBC
block $EFBA
  ldx #$DE
block $EFBC
  lda $ED
  and #$20
  beq $EFC4
block $EFC2
  stx $F0
; A tail call of $F0CD, whose code $EFF3's body carries inline.
block $EFC4
tail_site $EFC4
  jmp $F0CD
block $EFC7
  lda $0363
  and #$01
  beq $EFD0
block $EFCE
  ldx #$E4
block $EFD0
  lda $ED
  and #$20
  beq $EFC4
block $EFD6
  lda $02
  sec
  sbc #$10
  sta $02
  bra $EFC2
; Selector $24 (Y = 5: X = $30, dp $03 = 2, dp $EC = 5) to $F043; any
; other to the $90 test.
harness_for $EFDF, $EFDF
harness_x $24, 3
harness_x $90
harness_x $30
harness_for_all
entry fn_0D_EFDF, M1X1, jsr, ysel8
block $EFDF
  cpx #$24
  bne $EFF3
block $EFE3
  cpy #$05
  bne $EFF1
block $EFE7
  ldx #$30
  lda #$02
  sta $03
  lda #$05
  sta $EC
block $EFF1
  bra $F043

; Selector $90: $96 in place of it while dp $ED bit 5 is clear and $079B
; is below $10, then the chain at $F0B3; any other selector to $F009.
harness_for $EFF3, $EFF3
harness_seeds 400
harness_x $90, 6
harness_x $24
harness_dp_page $00
harness_dp_cell $ED, $00
harness_dp_cell $ED, $20
harness_cell $7E079B, $0F
harness_cell $7E079B, $10
sprite_chain_cells
harness_for_all
entry fn_0D_EFF3, M1X1, jsr
block $EFF3
  cpx #$90
  bne $F009
block $EFF7
  lda $ED
  and #$20
  bne $F006
block $EFFD
  lda $079B
  cmp #$10
  bcs $F006
block $F004
  ldx #$96
block $F006
  jmp $F0B3
; The frame and tile tables of the chain's animation (stand-in bytes: the
; three frames the 18 bytes up to $EE40 hold, in a pattern that shows a
; counter one off, every tile number its own).
chunk $EE1C
at $EE1C
.repeat 18, k
  .byte (k .mod 3) * 6
.endrepeat
at $EE2E
.repeat 18, k
  .byte $40 + k
.endrepeat
; The chain's rows are the $F000 listing's (it declares their entries).
.include "sprite_chain.inc"
