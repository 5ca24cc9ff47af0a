; Program 2, bank $03, $F000-$F7FF: the long chain $F003-$F2F6 with its
; shared short routines, the pair $F358/$F3AC and the second chain
; $F710-$F7DC.
.include "kit.inc"
data_bank $03

; ---- Long chain head $F003 --------------------------------------------------------
; $EF94's code runs on to $F002 (its window's); $F003 starts the chain.

chunk $F003
CHAIN_F003_ENTRIES = 1
CHAIN_F003_LO = $F003
CHAIN_F003_HI = $F003
.include "chain_f003.inc"

; ---- Long chain $F04A-$F2F6 ------------------------------------------------------
; Each entry runs its own region and the later ones as its own code, down to
; the RTS at $F2F6, except where it tail-calls: $F04A to $F05E, $F05E to
; $F074, and $F074, $F08A, $F0C2 (and the copies of $F08A's and $F0C2's
; code) to $F0DD. The selector dp $EF picks most paths.

carried_inline $F08A
carried_inline $F0C2
carried_inline $F105
carried_inline $F12D
carried_inline $F188
carried_inline $F1D2
carried_inline $F275
carried_inline $F295
carried_inline $F2AF
carried_inline $F2F6

; $F04A: X against $24; with Y = 5 also X = $30, dp $03 = 2, dp $EC = 5;
; then on at $F0AE of $F08A's region.
entry fn_03_F04A, M1X1, jsr, ysel8
block $F04A
  cpx #$24
  bne $F05E
block $F04E
  cpy #$05
  bne $F05C
block $F052, 12
  ldx #$30
  lda #$02
  sta $03
  lda #$05
  sta $EC
block $F05C
  bra $F0AE

; $F05E: X against $90; $96 when bit 5 of dp $ED is clear and $079B is
; below $10; then on at $F11A of $F105's region.
entry fn_03_F05E, M1X1, jsr
block $F05E
  cpx #$90
  bne $F074
block $F062
  lda $ED
  and #$20
  bne $F071
block $F068
  lda $079B
  cmp #$10
  bcs $F071
block $F06F
  ldx #$96
block $F071
  jmp $F11A

; $F074: with dp $EF below 4 and Y 2 or more, X = $5A ($7E and dp $02 one
; up for dp $EF = 2) and Y = dp $EF.
entry fn_03_F074, M1X1, jsr, ysel4
block $F074
  lda $EF
  cmp #$04
  bcs $F08A
block $F07A
  cpy #$02
  bcc $F08A
block $F07E
  ldy $EF
  ldx #$5A
  cpy #$02
  bne $F08A
block $F086
  ldx #$7E
  inc $02

; $F08A: with dp $EC = 4, X and dp $02 by dp $EF and bit 5 of dp $ED; then
; Y = dp $9E and dp $EF = 5 picks $F0DD (dp $ED zero or bit 3 set) or
; $F11A, any other value $F0C2's code.
entry fn_03_F08A, M1X1, jsr
block $F08A
  lda $EC
  cmp #$04
  bne $F0AE
block $F090, 14
  inc $02
  ldy $EF
  ldx #$72
  cpy #$02
  beq $F09E
block $F09A
  inc $02
  ldx #$66
block $F09E
  cpy #$06
  bne $F0AE
block $F0A2
  ldx #$54
  lda $ED
  and #$20
  bne $F0AE
block $F0AA
  dec $02
  ldx #$8A
block $F0AE, 10
  ldy $9E
  lda $EF
  cmp #$05
  bne $F0C2
block $F0B6
  lda $ED
  beq $F0DD
block $F0BA
  and #$08
  beq $F11A
; The guest charges this block 4 cycles in all: LDX and the two-byte
; transfer to $F0DD, with no cycle for taking it.
block $F0BE, 4
  ldx #$B4
uncounted_taken $F0C0
  bra $F0DD

; $F0C2: X = $48 to $F0DD; else the byte at $07A2 + Y: 5 or more to $F11A;
; X = $3C with 1 to $F11A, with 0, 2-4 dp $02 three up and on at $F10C;
; any other X to $F0DD.
entry fn_03_F0C2, M1X1, jsr, ysel4
block $F0C2
  cpx #$48
  beq $F0DD
block $F0C6
  lda $07A2,y
  cmp #$05
  bcs $F11A
block $F0CD
  cpx #$3C
  bne $F0DD
block $F0D1
  cmp #$01
  beq $F11A
block $F0D5
  inc $02
  inc $02
  inc $02
  bra $F10C

; $F0DD: dp $EF 6, 8, 12 or $18 and above to $F11A; $15 with Y = 1 and,
; for $075F below 7, X = $A2, A = 3 and dp $EC = 3, to $F11A; any other
; value with Y = 0 to $F105.
entry fn_03_F0DD, M1X1, jsr
block $F0DD
  lda $EF
  cmp #$18
  bcs $F11A
block $F0E3
  cmp #$06
  beq $F11A
block $F0E7
  cmp #$08
  beq $F11A
block $F0EB
  cmp #$0C
  beq $F11A
block $F0EF
  ldy #$00
  cmp #$15
  bne $F105
block $F0F5
  iny
  lda $075F
  cmp #$07
  bcs $F11A
; The load of 3 has cleared Z: the guest's branch is always taken.
block $F0FD
  ldx #$A2
  lda #$03
  sta $EC
  bne $F11A

; $F105: X six up when dp $09 AND the byte at $EEC4 + Y and (dp $ED AND
; $A0) OR $0747 are both zero; with bit 5 of dp $ED set and dp $EF 4 or
; more, dp $F0 = 1, dp $EC = 0 and Y = 0.
entry fn_03_F105, M1X1, jsr
block $F105
  lda $09
  and $EEC4,y
  bne $F11A
block $F10C
  lda $ED
  and #$A0
  ora $0747
  bne $F11A
block $F115
  txa
  clc
  adc #$06
  tax
block $F11A
  lda $ED
  and #$20
  beq $F12D
block $F120
  lda $EF
  cmp #$04
  bcc $F12D
block $F126
  ldy #$01
  sty $F0
  dey
  sty $EC

; $F12D: $05:E879 with Y = dp $EB; with the carry clear three pairs by
; $F2F7 and $05:E95A; then, for the slot dp $9E in state $0C, its counter
; $0E1B + X one up (0 after $11) and the six bytes of its group from $EEDD
; to $0902 + Y at a stride of four.
entry fn_03_F12D, M1X1, jsr
block $F12D
  ldy $EB
at $F12F
  jsl $05E879
block $F133
  bcs $F142
block $F135
  jsr $F2F7
block $F138
  jsr $F2F7
block $F13B
  jsr $F2F7
block $F13E
  jsl $05E95A
block $F142
  ldx $9E
  ldy $0B46,x
  lda $1C,x
  cmp #$0C
  bne $F188
block $F14D
  inc $0E1B,x
  lda $0E1B,x
  cmp #$12
  bcc $F15D
block $F157
  stz $0E1B,x
  lda $0E1B,x
block $F15D
  tax
  lda $EECB,x
  tax
  .repeat 6, k
    lda $EEDD + k,x
    sta $0902 + 4 * k,y
  .endrepeat
  ldx $9E

; $F188: selector 8 straight to $F295; with dp $F0 set the six bytes
; $0903 + Y ... $0917 + Y take the first with bit 7 set (through $EC4B)
; and two byte pairs change places between X and Y.
entry fn_03_F188, M1X1, jsr
block $F188
  lda $EF
  cmp #$08
  bne $F191
block $F18E
  jmp $F295
block $F191
  lda $F0
  beq $F1D2
block $F195
  lda $0903,y
  ora #$80
  iny
  iny
at $F19C
  jsr $EC4B
block $F19F
  dey
  dey
  tya
  tax
  lda $EF
  cmp #$05
  beq $F1B6
block $F1A9
  cmp #$11
  beq $F1B6
block $F1AD
  cmp #$15
  bcs $F1B6
block $F1B1
  txa
  clc
  adc #$08
  tax
block $F1B6
  lda $0902,x
  pha
  lda $0906,x
  pha
  lda $0916,y
  sta $0906,x
  lda $0912,y
  sta $0902,x
  pla
  sta $0916,y
  pla
  sta $0912,y

; $F1D2: with $036A and $0F49 zero the bit patterns of the six bytes by
; dp $EC and the selector; selector $11 then by dp $F0 either rewrites
; $0913/$0917 (and $090B/$090F for $079B below $10) and goes to $F295, or
; bit 6 of $0903/$0907 and on at $F275.
entry fn_03_F1D2, M1X1, jsr
block $F1D2
  lda $036A
  bne $F18E
block $F1D7
  ldx $EC
  lda $EF
  cmp #$05
  bne $F1E2
block $F1DF
  jmp $F295
block $F1E2
  cmp #$07
  beq $F1FA
block $F1E6
  cmp #$0D
  beq $F1FA
block $F1EA
  cmp #$0C
  beq $F1FA
block $F1EE
  cmp #$12
  bne $F1F6
block $F1F2
  cpx #$05
  bne $F23A
block $F1F6
  cpx #$02
  bcc $F23A
; $036A again: zero on every path here (the test at $F1D2), so the guest's
; branch is never taken.
block $F1FA
  lda $036A
  bne $F18E
block $F1FF
  lda $0F49
  bne $F23A
block $F204
  lda $0903,y
  and #$BE
  sta $0903,y
  sta $090B,y
  sta $0913,y
  ora #$40
  cpx #$05
  bne $F21A
block $F218
  ora #$80
block $F21A
  sta $0907,y
  sta $090F,y
  sta $0917,y
  cpx #$04
  bne $F23A
block $F227
  lda $0903,y
  ora #$80
  sta $090B,y
  sta $0913,y
  ora #$40
  sta $090F,y
  sta $0917,y
block $F23A
  lda $EF
  cmp #$11
  bne $F275
block $F240
  lda $F0
  bne $F265
block $F244
  lda $0913,y
  and #$BF
  sta $0913,y
  lda $0917,y
  ora #$40
  sta $0917,y
  ldx $079B
  cpx #$10
  bcs $F295
; The compare with $10 has left the carry clear: the guest's branch is
; always taken.
block $F25B
  sta $090F,y
  and #$BF
  sta $090B,y
  bcc $F295
block $F265
  lda $0903,y
  and #$BF
  sta $0903,y
  lda $0907,y
  ora #$40
  sta $0907,y

; $F275: selector $18 and above: the six bytes $2C, $6C, $AC, $EC, $AC, $EC.
entry fn_03_F275, M1X1, jsr
block $F275
  lda $EF
  cmp #$18
  bcc $F295
block $F27B
  lda #$2C
  sta $0903,y
  lda #$AC
  sta $090B,y
  sta $0913,y
  lda #$EC
  sta $090F,y
  sta $0917,y
  lda #$6C
  sta $0907,y

; $F295: selector $0D: the low nibbles of $0913 + Y and $0917 + Y become 8.
entry fn_03_F295, M1X1, jsr
block $F295
  lda $EF
  cmp #$0D
  bne $F2AF
block $F29B
  .repeat 2, k
    lda $0913 + 4 * k,y
    and #$F0
    ora #$08
    sta $0913 + 4 * k,y
  .endrepeat

; $F2AF: $0E12-$0E15 and the two sets of $0D00 + Y cells by the four calls
; of the next window, then $F313 for each of bits 5, 6 and 7 of $03D1
; (the bits not yet tested ride on the stack), and with bit 7 $CDE2 for
; the slot dp $9E when dp $1C + X is not $0C and dp $BC + X is 2.
entry fn_03_F2AF, M1X1, jsr
block $F2AF
  ldx $9E
at $F2B1
  jsr $FEAC
block $F2B4
  stz $04
at $F2B6
  jsr $FEE5
block $F2B9
  jsr $FF3B
block $F2BC
  stz $04
at $F2BE
  jsr $FEE5
block $F2C1
  dey
  dey
  dey
  dey
  lda $03D1
  .repeat 6
    lsr a
  .endrepeat
  pha
  bcc $F2D6
block $F2D1
  lda #$10
at $F2D3
  jsr $F313
block $F2D6
  pla
  lsr a
  pha
  bcc $F2E0
block $F2DB
  lda #$08
at $F2DD
  jsr $F313
block $F2E0
  pla
  lsr a
  bcc $F2F6
block $F2E4
  jsr $F313
block $F2E7
  lda $1C,x
  cmp #$0C
  beq $F2F6
block $F2ED
  lda $BC,x
  cmp #$02
  bne $F2F6
block $F2F3
  jsr $CDE2

; $F2F6: the chain's return.
entry fn_03_F2F6, M1X1, jsr
block $F2F6, 6
  rts

; ---- Short shared routines $F2F7, $F2FF, $F30E and $F313 ---------------------------
; $F2F7 and $F2FF write a pair of entries at $0900 + Y from dp $00-$05
; ($F2F7 takes dp $00/$01 from the pairs at $ED8C + X, $F2FF dp $01 from
; A) in the code at $FF96; $F30E stores A to dp $01 for $FF4E's pair at
; $0800 + Y; $F313 marks bytes 1 and 5 of the entry at A + $0B46 + X.

entry fn_03_F2F7, M1X1, jsr
block $F2F7
  lda $ED8C,x
  sta $00
  lda $ED8D,x
entry fn_03_F2FF, M1X1, jsr
block $F2FF
  sta $01
  lda $02
  cmp #$F9
  bne $F30B
block $F307
  lda #$F0
  sta $02
block $F30B
  jmp $FF96

entry fn_03_F30E, M1X1, jsr
block $F30E, 6
  sta $01
  jmp $FF4E

entry bank_03_F313, M1X1, jsr
block $F313
  stx $9E
  cpx #$0A
  bne $F31A
block $F319
  dex
block $F31A
  clc
  adc $0B46,x
  tay
  lda #$F0
  ldx $9E
  jmp $EC57
; The rest of $F313's region holds no code any entry reaches.
  .res $F358 - *, $FF

; ---- The pair $F358 and $F3AC ----------------------------------------------------
; Entries from $0800 + Y, Y = $0B51 + X, with companions from $0C00 + Y:
; $F358 one entry and the 16-bit difference at dp $E4; $F3AC four entries.

entry fn_03_F358, M1X1, jsr
block $F358
  ldy $0B51,x
  lda $03B1
  sta $0800,y
  lda $03BC
  sta $0801,y
  lda #$2B
  sta $0803,y
  lda #$02
  sta $0C00,y
  lda $03EA,x
  cmp #$FC
  bne $F37C
block $F378
  lda #$00
  bra $F37E
block $F37C
  lda #$02
block $F37E
  sta $0802,y
  lda $0226,x
  sta $E4
  lda $85,x
  sta $E5
  rep #$20
  lda $E4
  sec
  sbc $42
  sta $E4
  sep #$20
  lda $E5
  beq $F39E
block $F399
  lda #$03
  sta $0C00,y
block $F39E
  rts
  .res $F3AC - *, $FF

entry bank_03_F3AC, M1X1, jsr
block $F3AC
  lda #$2A
  sta $00
  ldy $0F
  lda #$84
  cpy #$05
  bne $F3BE
block $F3B8
  lda #$2C
  sta $00
  lda #$75
block $F3BE
  ldy $0B51,x
  iny
at $F3C2
  jsr $EC3C
block $F3C5
  lda $09
  and #$0C
  asl a
  asl a
  asl a
  asl a
  ora $00
  iny
at $F3D0
  jsr $EC3C
block $F3D3
  dey
  dey
  lda $03BC
  cmp #$F0
  bcc $F3DE
block $F3DC
  lda #$F0
block $F3DE
  jsr $EC42
block $F3E1
  lda $03B1
  sta $0800,y
  lda $03F3,x
  sec
  sbc $071C
  sta $00
  sec
  sbc $03B1
  adc $00
  adc #$06
  sta $0804,y
  lda $03BD
  cmp #$F0
  bcc $F404
block $F402
  lda #$F0
block $F404
  sta $0809,y
  sta $080D,y
  lda $03B2
  sta $0808,y
  lda $00
  sec
  sbc $03B2
  adc $00
  adc #$06
  sta $080C,y
  lda $03D4
  asl a
  bcc $F428
block $F423
  lda #$F0
at $F425
  jsr $EC42
block $F428
  lda $03D4
  beq $F435
block $F42D
  lda #$01
  sta $0C00,y
  sta $0C08,y
block $F435
  lda $03D5
  beq $F442
block $F43A
  lda #$01
  sta $0C04,y
  sta $0C0C,y
block $F442
  rts

; $F443-$F53A: the draw and the ending of $03:B6E6 (its window's routine),
; which no routine here reaches.
.include "paired_draw_f443.inc"

; The two bytes the second chain reads from the data bank (stand-ins for
; the harness only).
chunk $F635
at $F635
  .byte $5A
chunk $F63C
at $F63C
  .byte $C3

; ---- Code of the neighbouring windows that bodies here carry -------------------
; $EC57-$EC5D, the end of $EC4B's stores, is $F313's last block.
chunk $EC57
block $EC57
.include "mark_tail_ec57.inc"
; $FF96-$FFDD, the pair writer $F2F7 and $F2FF run on into.
chunk $FF96
.include "pair_entries_ff96.inc"

; ---- Second chain $F710-$F7DC ----------------------------------------------------
; $F710 starts or runs $05:D7A1 by $0E41 and $06D5; $F72F clears $0E40
; first; $F736 returns early, hands over to $F7AF (a tail call or a call
; followed by the entry update at $0810 + Y), or runs $FC60 or the byte at
; $F63C on into $F7BE, which picks $06D5 and runs on into $F7DC: the group
; drawn by $FB58, the four marks when the difference does not fit a byte,
; and the code of $F804 and $F834 down to the RTS at $F85A.

carried_inline $F736
chunk $F710
; $F710: $0E41 set: $05:D7A1 at once; zero with $06D5 = $18 or $78: $0E41
; one up and $F72F; otherwise $F736's code.
entry fn_03_F710, M1X1, jsr
block $F710
  lda $0E41
  bne $F732
block $F715
  lda $06D5
  cmp #$18
  beq $F720
block $F71C
  cmp #$78
  bne $F736
block $F720
  inc $0E41
  bra $F72F
  .res $F72F - *, $FF

; $F72F: $0E40 cleared, then $05:D7A1.
entry fn_03_F72F, M1X1, jsr
block $F72F
  stz $0E40
block $F732
  jsl $05D7A1

; $F736: the early return on an odd dp $09; dp $0F = $0B: the byte at
; $F63C; $070B set: $FC60; $0704 or dp $28 zero: on at $F7AF; otherwise
; $F7AF called, then the entry at $0B45 (+ 4 for bit 0 of $0202 clear):
; $0810 - 8 unless $0202 is 2, $0C10 = 2 (3 on a borrow), $0812 from
; $06D5, $0811/$0819 = $F0.
entry fn_03_F736, M1X1, jsr
block $F736
  lda $0F
  cmp #$03
  beq $F746
block $F73C
  lda $07AE
  beq $F746
block $F741
  lda $09
  lsr a
  bcs $F7AE
block $F746
  lda $0F
  cmp #$0B
  beq $F7B9
block $F74C
  lda $070B
  bne $F7B4
block $F751
  ldy $0704
  beq $F7AF
block $F756
  lda $28
  cmp #$00
  beq $F7AF
block $F75C
  jsr $F7AF
block $F75F
  tax
  ldy $0B45
  lda $0202
  lsr a
  bcs $F76D
block $F769
  iny
  iny
  iny
  iny
block $F76D
  lda $0754
  bne $F7AE
block $F772
  phx
  lda $0202
  cmp #$02
  beq $F789
block $F77A
  lda $0810,y
  sec
  sbc #$08
  sta $0810,y
  bcs $F789
block $F785
  lda #$03
  bra $F78B
block $F789
  lda #$02
block $F78B
  sta $0C10,y
  lda $06D5
  sec
  sbc #$28
  lsr a
  lsr a
  clc
  adc #$08
  sta $0812,y
  lda $0819,y
  cmp #$F0
  bcc $F7A8
block $F7A3
  lda #$F0
  sta $0811,y
block $F7A8
  lda #$F0
  sta $0819,y
  plx
block $F7AE
  rts

; $F7AF: $FBA2's byte, then $F7BE by a tail call. $F7B4-$F7BD are
; $F736's: $FC60 or the byte at $F63C, on into $F7BE.
entry fn_03_F7AF, M1X1, jsr
tail_site $F7B2
block $F7AF
  jsr $FBA2
block $F7B2
  bra $F7BE
block $F7B4
  jsr $FC60
block $F7B7
  bra $F7BE
block $F7B9
  ldy #$0E
  lda $F63C

; $F7BE: A to $06D5, or $03CE when set, or with $0218 set $D8 ($E0 for
; $0754 set).
carried_inline $F7BE
entry fn_03_F7BE, M1X1, jsr
block $F7BE
  sta $06D5
  lda $03CE
  bne $F7D9
block $F7C6
  lda $0218
  beq $F7DC
block $F7CB
  lda $0754
  bne $F7D7
block $F7D0
  lda #$D8
  sta $06D5
  bra $F7DC
block $F7D7
  lda #$E0
block $F7D9
  sta $06D5

; $F7DC: the group by $FB58 (4 rows) and $FC99; with dp $02 = 3 the four
; marks when ($0219, dp $78) - (dp $42, dp $43) has a high byte; then the
; code of $F804 and $F834.
carried_inline $F7DC
entry fn_03_F7DC, M1X1, jsr
block $F7DC
  lda #$04
at $F7DE
  jsr $FB58
block $F7E1
  jsr $FC99
block $F7E4
  lda $02
  cmp #$03
  bne $F804
block $F7EA
  lda $0219
  sec
  sbc $42
  lda $78
  sbc $43
  beq $F804
block $F7F6
  lda #$01
  sta $0CD0
  sta $0CD8
  sta $0CE0
  sta $0CE8
.include "sprite_group_f804.inc"

; The differential harness's inputs for these routines.
.include "bank03_part0e_cells.inc"
