; Program 2, bank $03, $9000-$97FF: the template writer, the state step
; $9213, the column record builder of the second update list, two lone
; returns and the 2x2 block writers of the update list at $1700.
.include "kit.inc"
data_bank $03

; The list offsets the harness starts from: the start of the list, one
; record in, and the last offset an 8-bit index reaches.
harness_cell $7E1700, $00
harness_cell $7E1700, $10
harness_cell $7E1700, $FF
harness_cell $7E1701, $00
harness_cell $7E1A00, $00
harness_cell $7E1A00, $42
harness_cell $7E1A01, $00
; The write offset into the second list that $9271 and $92E6 start from.
harness_dp_cell $00, $00
harness_dp_cell $00, $34
harness_dp_cell $01, $00
; Row codes, the tile word 4 cases and the $04:8D71 conditions.
harness_cell $7E0743, $00
harness_cell $7E0743, $01
harness_cell $7E07B0, $00
harness_cell $7E07B0, $01
harness_cell $7E0770, $00
harness_cell $7E0770, $03
harness_cell $7E0EC9, $00
harness_cell $7E0EC9, $01
harness_cell $7E0721, $05
harness_cell $7E0721, $1F
harness_cell $7E077A, $00
harness_cell $7E077A, $01
harness_cell $7E0EC3, $00
harness_cell $7E0EC3, $01
harness_cell $7E07FC, $00
harness_cell $7E07FC, $01
harness_cell $7E075A, $08
harness_cell $7E075A, $09
harness_cell $7E075A, $63
harness_cell $7E075A, $FF
; The rows' tile codes pick the first entries of the first tile table (its
; stand-in words below hold the codes the record's close tests for), and
; the column mode takes each value its test tells apart.
harness_cell $7E06A1, $00, 2
harness_cell $7E06A1, $01
harness_cell $7E06A1, $41
harness_cell $7E06A2, $00
harness_cell $7E06A2, $01
harness_cell $7E06AC, $00
harness_cell $7E06AC, $01
harness_cell $7E06AC, $02, 2
harness_cell $7E06AD, $00
harness_cell $7E06AD, $01
harness_cell $7E071F, $00
harness_cell $7E071F, $01
harness_dp_cell $5C, $00
harness_dp_cell $5C, $01, 2
harness_dp_cell $5C, $03

; ---- template writer ----

; The template byte stream (cartridge data; stand-in bytes for the harness
; only): ten short templates, each ended by $FF.
chunk $8F1A
at $8F1A
  .repeat 10, ti
    .repeat 4 + ti, tk
      .byte $10 * ti + tk
    .endrepeat
    .byte $FF
  .endrepeat

chunk $90BA
; Patch sources, the rows for A >= 4 and the template offsets (stand-ins).
at $90BA
  .byte $A0, $A1, $A2, $A3, $A4, $A5, $A6, $A7, $A8, $A9
at $90C4
  .byte $B0, $B1, $B2, $B3, $B4, $B5, $B6, $B7, $B8, $B9
at $90CE
  .byte $C0, $C1, $C2, $C3, $C4, $C5, $C6, $C7, $C8, $C9
at $90D8
  .byte $D0, $D1, $D2, $D3, $D4, $D5, $D6, $D7, $D8, $D9, $DA, $DB
at $90E4
  .repeat 10, ti
    .word ti * 5 + ti * (ti - 1) / 2
  .endrepeat
  .res 4, $FF

; Template A to the update list: the selector from A, then on at $910F.
; The harness's A: each case the routine tells apart (1, the patch cases
; 0, 2 and 3, the rows from 4 on).
harness_for $90FC, $90FC
harness_a $00
harness_a $01, 3
harness_a $02
harness_a $03
harness_a $04
harness_a $05
harness_for_all
entry fn_03_90FC, M1X1, jsr
block $90FC
  pha
  asl a
  tay
  cpy #$04
  bcc $910F
blk
  cpy #$08
  bcc :+
blk
  ldy #$08
: blk
  lda $077A
  bne $910F
blk
  iny
; Template Y, completed by the byte pushed above the return. Y starts below
; 10 in the harness: the ten templates are all the offset table holds.
entry fn_03_910F, M1X1, jsr, pushed_ysel10
block $910F
  sty $F3
  rep #$30
  tya
  asl a
  tax
  lda $90E4,x
  tax
  ldy $1700
  sep #$20
l_copy:
blk
  lda $8F1A,x
  cmp #$FF
  beq l_copied
blk
  sta $1702,y
  inx
  iny
  bra l_copy
  .res 5, $FF
l_copied:
blk
  sta $1702,y
  sty $E4
  sep #$10
  pla
  tax
  cmp #$04
  bcc :+
blk
  jmp l_rows
: blk
  cpx #$01
  bne l_patch
; p = 1: the bank-$04 template behind it and three numbers.
block $9146
  jsl $048895
blk
  phx
  ldx $1700
  lda $075A
  inc a
  cmp #$0A
  bcc l_ones
blk
  stz $E4
  stz $E5
l_hundreds:
blk
  cmp #100
  bcc l_tens
blk
  sbc #100
  inc $E4
  bra l_hundreds
  .res 7, $FF
l_tens:
blk
  cmp #10
  bcc l_units
blk
  sbc #10
  inc $E5
  bra l_tens
l_units:
blk
  sta $E6
  lda $E4
  beq :+
blk
  sta $170E,x
: blk
  lda $E5
  sta $1710,x
  lda $E6
l_ones:
blk
  sta $1712,x
  lda $075F
  inc a
  sta $172E,x
  lda $075C
  inc a
  sta $1732,x
  lda $07FC
  beq :+
blk
  lda #$2A
  sta $172C,x
: blk
  plx
at $91A1
  rts
; p = 0, 2, 3: with both $077A and $0EC3 set, a run of bytes patched.
l_patch:
blk
  lda $077A
  beq $91D9
blk
  lda $0EC3
  beq $91D9
blk
  phy
  lda $1700
  clc
  adc #$09
  tay
  lda $F3
  cmp #$04
  beq l_two
blk
  cmp #$06
  beq l_two
l_one:
blk
  lda $90CE,y
  sta $1706,y
  dey
  bpl l_one
blk
  bra l_patched
l_two:
blk
  lda $90BA,y
  sta $1706,y
  lda $90C4,y
  sta $1714,y
  dey
  bpl l_two
l_patched:
blk
  ply
block $91D9
  rts
  .res 10, $FF
; p >= 4: three bytes from the row p - 4, the list advanced by $40.
l_rows:
blk
  txa
  sec
  sbc #$04
  asl a
  asl a
  tax
  ldy $1700
  tya
  clc
  adc #$12
  sta $E6
: blk
  lda $90D8,x
  sta $1734,y
  inx
  tya
  clc
  adc #$06
  tay
  cpy $E6
  bcc :-
blk
  rep #$20
  lda $1700
  clc
  adc #$0040
  sta $1700
  sep #$20
at $9212
  rts

; ---- state step ----

entry fn_03_9213, M1X1, jsr
block $9213
  lda $07B0
  bne $922C
blk
  lda $0770
  cmp #$03
  beq $9224
blk
  lda #$01
  sta $0E7F
entry fn_03_9224, M1X1, jsr
block $9224
  lda #$07
  sta $07B0
  inc $073C
block $922C
  rts

; ---- column record builder ----

harness_for $922D, $92E6
harness_seeds 64
harness_for_all
; $92E6 entered at its own row: the record at $1A02 + 0, the flag and the
; selector tests both ways, and the word ten bytes before the end each
; value the bit-8 test names.
harness_for $92E6, $92E6
harness_dp_cell $00, $00
harness_dp_cell $01, $00
harness_cell $7E0743, $00, 3
harness_cell $7E0743, $01
harness_cell $7E1A06, $24
harness_cell $7E1A06, $A4
harness_cell $7E1A06, $08
harness_cell $7E1A07, $00
harness_cell $7E1A07, $10
harness_cell $7E1A07, $0A
harness_for_all
entry fn_03_922D, M1X1, jsr
block $922D
  lda $0EC9
  bne $922C
blk
  rep #$30
  ldy $1A00
  sty $00
  lda $0720
  sta $1A02,y
  xba
  sta $0ECC
  lda #$3D80
  sta $1A04,y
  lda #$0024
  sta $1A06,y
  sta $1A08,y
  sta $1A0A,y
  sta $1A0C,y
  sep #$30
  ldx #$00
  lda $0EE7
  beq $9271
blk
  sta $0EE6
  lda $0720
  sta $0EF5
  lda $0721
  inc a
  sta $0EF4
; Rows X to 12, then the record's check and close.
entry fn_03_9271, M1X1, jsr
block $9271
  stx $02
  lda $06A1,x
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  lsr a
  tay
  lda $9438,y
  sta $06
  lda $943C,y
  sta $07
  rep #$30
  lda $06A1,x
  and #$003F
  asl a
  asl a
  asl a
  sta $03
  lda $071F
  lsr a
  bcs l_first
blk
  lda $03
  clc
  adc #$0004
  bra l_pair
  .res 4, $FF
l_first:
blk
  lda $03
l_pair:
blk
  tay
  ldx $00
  lda ($06),y
  sta $1A0E,x
  iny
  iny
  lda ($06),y
  sta $1A10,x
  lda $00
  clc
  adc #$0004
  sta $00
  sep #$30
  ldx $02
  inx
  cpx #$0D
  bcc $9271
blk
  rep #$30
  ldy $1A00
  lda $1A0E,y
  cmp #$18A2
  beq l_step
blk
  cmp #$18A3
  bne $92E6
blk
  sta $1A06,y
  sta $1A08,y
  sta $1A0A,y
  sta $1A0C,y
; Close the record at dp $00 + $0E; maybe let $04:8D71 add its record.
entry fn_03_92E6, M0X0, jsr
block $92E6
  lda $00
  clc
  adc #$000E
  tay
  lda #$FFFF
  sta $1A02,y
  sty $1A00
  lda $0743
  and #$00FF
  bne l_step
blk
  lda $5C
  and #$00FF
  beq l_step
blk
  cmp #$0003
  beq l_step
blk
  lda $19F8,y
  cmp #$0024
  beq l_bit8
blk
  cmp #$10A4
  beq l_bit8
blk
  cmp #$0A08
  bne l_call
blk
  lda $0ECE
  and #$FF00
  sta $0ECE
  bra l_call
l_bit8:
blk
  lda $0ECE
  ora #$0100
  sta $0ECE
l_call:
block $9330
  jsl $048D71
; Step the column address; the selector for the vertical blank.
l_step:
blk
  sep #$30
  inc $0721
  lda $0721
  and #$1F
  bne :+
blk
  stz $0721
  lda $0720
  eor #$04
  sta $0720
: blk
  lda #$06
  sta $0773
at $9350
  rts

; ---- lone returns ----

entry fn_03_9351, M1X1, jsr
block $9351
  rts
entry fn_03_9352, M1X1, jsr
block $9352
  rts

; ---- 2x2 blocks in the update list at $1700 ----

; Four rows of four tile words (cartridge data; stand-in bytes).
at $9353
  .repeat 16, tk
    .word $0100 + tk
  .endrepeat

; The block of row 3 at the list's end; the list advanced by $10.
entry bank_03_9373, M1X1, jsr
block $9373
  ldy $1700
  iny
  lda #$03
at $9379
  jsr $93C1
blk
  lda #$06
  sta $0773
  jmp $93B2

entry fn_03_9384, M1X1, jsr
block $9384
  jsr $9390
blk
  inc $03F2
  dec $03EE,x
  rts

entry fn_03_938E, M1X1, jsr
block $938E
  lda #$00
; Block code to table row: 0 is row 3, $5B and $51 row 0, $60 and $52
; row 1, every other code row 2.
entry fn_03_9390, M1X1, jsr
block $9390
  ldy #$03
  cmp #$00
  beq l_row
blk
  ldy #$00
  cmp #$5B
  beq l_row
blk
  cmp #$51
  beq l_row
blk
  iny
  cmp #$60
  beq l_row
blk
  cmp #$52
  beq l_row
blk
  iny
l_row:
blk
  tya
  ldy $1700
  iny
at $93AF
  jsr $93C1
entry bank_03_93B2, M1X1, jsr
block $93B2
  rep #$20
  lda $1700
  clc
  adc #$0010
  sta $1700
  sep #$20
  rts

; The block's VRAM word address from dp $02 and dp $06, then its records.
; The carry is clear before both additions of the address (the doubled
; nibble and the second ROL never carry out).
entry fn_03_93C1, M1X1, jsr
block $93C1
  stx $00
  sty $01
  asl a
  asl a
  asl a
  tax
  lda $06
  cmp #$D0
  lda #$00
  rol a
  asl a
  asl a
  sta $03
  lda $06
  and #$0F
  asl a
  sta $04
  stz $05
  lda $02
  adc #$20
  asl a
  rol $05
  asl a
  rol $05
  adc $04
  sta $04
  lda $05
  adc $03
  sta $05
  ldy $01
; The two records from the address in dp $04-$05, row X, list offset Y.
entry bank_03_93F3, M1X1, jsr
block $93F3
  rep #$30
  lda $04
  xba
  sta $1701,y
  clc
  adc #$2000
  sta $1709,y
  lda #$0300
  sta $1703,y
  sta $170B,y
  lda $9353,x
  sta $1705,y
  lda $9355,x
  sta $1707,y
  lda $9357,x
  sta $170D,y
  lda $9359,x
  sta $170F,y
  lda #$FFFF
  sta $1711,y
  sep #$30
  ldx $00
  rts
  .res $9438 - *, $FF

; Tile table addresses, low then high bytes (cartridge data; stand-ins).
at $9438
  .byte $40, $00, $C0, $80
at $943C
  .byte $94, $95, $95, $96
; The first three entries of the first tile table (stand-ins): the
; record's end codes $18A2 and $18A3 and the three words the close tests
; for, each where a row's first word is read.
at $9440
  .word $18A3, $2222, $18A2, $2222
  .word $0024, $2222, $10A4, $2222
  .word $0A08, $2222, $1111, $2222
