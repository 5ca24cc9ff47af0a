; Program 4, bank $0D, $A800-$AFFF: the column-buffer cell writers
; $A835-$AA5B, the long-call entries $AAB4/$AABC/$AAC4 with the nibble
; routines $AA79 and $AA8F, the mode dispatcher $AB70, the horizontal
; scroll step $AC76 (its last step $AD34, the right-edge sum $AD3E), the
; sub-state dispatcher $AD50 with its states (state 7 $AD71 and its finish
; $ADFB, the shared state-handler path $AE12-$AF28, states 1-3 and the
; shared finish $AF0C-$AFC1, the $0747 states $AFC2-$AFF8). The RTS at
; $B05A and the code at $B0B0-$B0E4 lie in the next window's range; the
; latter is the fragment area_count_tail.inc.
.include "kit.inc"
data_bank $0D

interpreted fn_0D_AB80, $AB80
interpreted fn_0D_AB99, $AB99
interpreted fn_0D_AC26, $AC26

; ---- the column-buffer cell writers --------------------------------------------

chunk $A835
; $E7 in cell 7, after the slot byte test of the slot's record.
entry fn_0D_A835, M1X1, jsr
block $A835
  lda #$07
  pha
at $A838
  jsr $AA4C
blk
  pla
  tax
  lda #$E7
  sta $06A1,x
at $A842
  rts

chunk $A8ED
at $A8ED
  .byte $41, $42, $48, $44
at $A8F1
  .byte $E7, $52, $53, $00, $4E
; One cell of the table at $A8F1 (entry 4 when $0743 is set) at the slot's
; first cell, through the fill loop.
entry fn_0D_A8F6, M1X1, jsr
block $A8F6
  ldy $5C
  lda $0743
  beq :+
blk
  ldy #$04
: blk
  lda $A8F1,y
  pha
  bra $A90A
  .res $A90A - *, $FF
at $A90A
  jsr $AA4C
blk
  ldx $07
  ldy #$00
  pla
  jmp $AA15

chunk $A91C
; A run of the slot's count + 1 cells with the code of the table at $A8ED.
entry fn_0D_A91C, M1X1, jsr
block $A91C
  ldy $5C
  lda $A8ED,y
  pha
at $A922
  jsr $AA5B
blk
  pla
  ldx $07
  jmp $AA15

chunk $A9B5
; One cell of the table at $BD6E (by dp $00, plus 6 unless dp $5C is 1)
; at the slot's first cell, untested.
entry fn_0D_A9B5, M1X1, jsr
block $A9B5
  jsr $A9D5
blk
  sty $07
  lda #$00
  ldy $5C
  dey
  beq :+
blk
  lda #$06
: blk
  clc
  adc $07
  tay
  lda $BD6E,y
  pha
at $A9CB
  jsr $AA5B
blk
  ldx $07
  pla
  sta $06A1,x
at $A9D4
  rts
; Y = dp $00 (carry set).
entry fn_0D_A9D5, M1X1, jsr
block $A9D5
  lda $00
  sec
  sbc #$00
  tay
at $A9DB
  rts

chunk $AA15
; The fill loop: the code in A into the cells from X on, count Y + 1 at
; most, up to cell 12, passing over the protected codes.
carried_inline $AA3D
entry fn_0D_AA15, M1X1, jsr
block $AA15
  sty $0735
  ldy $06A1,x
  beq $AA3D
blk
  cpy #$1F
  beq $AA40
blk
  cpy #$22
  beq $AA40
blk
  cpy #$E7
  beq $AA3D
blk
  cpy #$0F
  beq $AA40
blk
  cpy #$13
  beq $AA40
blk
  cpy #$E8
  bcs $AA40
blk
  cpy #$4E
  bne $AA3D
blk
  cmp #$48
  beq $AA40
; The store step (an entry of its own: the cell written untested).
entry fn_0D_AA3D, M1X1, jsr
block $AA3D
  sta $06A1,x
block $AA40
  inx
  cpx #$0D
  bcs $AA4B
blk
  ldy $0735
  dey
  bpl $AA15
block $AA4B
  rts
; The slot's record, then the slot byte test with its count nibble.
entry fn_0D_AA4C, M1X1, jsr
block $AA4C
  jsr $AA5B
; The slot byte at $1300 + X: bit 7 set, replaced by Y (carry set).
entry fn_0D_AA4F, M1X1, jsr
block $AA4F
  lda $1300,x
  clc
  bpl $AA5A
blk
  tya
  sta $1300,x
  sec
block $AA5A
  rts
; The slot's two-byte record through dp $FA: the low nibbles, the first in
; dp $07, the second in A and Y.
entry fn_0D_AA5B, M1X1, jsr
block $AA5B
  phx
  rep #$30
  txa
  asl a
  tax
  ldy $1305,x
  sep #$20
  lda [$FA],y
  and #$0F
  sta $07
  iny
  lda [$FA],y
  and #$0F
  sep #$10
  tay
  plx
  bra $AA78
  .res $AA78 - *, $FF
at $AA78
  rts

; ---- long-call entries, nibble routines, the $0772 dispatch ----------------------

chunk $AA79
entry bank_0D_AA79, M1X1, jsr
block $AA79
  lda $0726
  asl a
  asl a
  asl a
  asl a
at $AA80
  rts

chunk $AA8B
; The base addresses' low and high bytes by the high nibble (stand-in
; bytes: columns of the map rows in page $05 that the harness of the
; probes of bank $0D part 0C fills).
at $AA8B
  .byte $00, $08
at $AA8D
  .byte $05, $05
; An address in dp $06-$07: the base of the high nibble plus the low one.
entry fn_0D_AA8F, M1X1, jsr
block $AA8F
  pha
  lsr a
  lsr a
  lsr a
  lsr a
  tay
  lda $AA8D,y
  sta $07
  pla
  and #$0F
  clc
  adc $AA8B,y
  sta $06
at $AAA3
  rts

chunk $AAB4
; The long-call entries of bank $0E: the data bank $0D around one JSR
; (call site at +3), the caller's again for the RTL (at +7).
.macro long_call_entry name, addr, callee
entry name, M1X1, jsl
block addr
  phb
  phk
  plb
at addr + 3
  jsr callee
blk
  plb
at addr + 7
  rtl
.endmacro
long_call_entry fn_0D_AAB4, $AAB4, $AA4F
long_call_entry bank_0D_AABC, $AABC, $AA79
long_call_entry bank_0D_AAC4, $AAC4, $A7F1

chunk $AB70
; The second mode dispatcher on $0772.
entry fn_0D_AB70, M1X1, jsr
block $AB70
  lda $0772
  asl a
  tax
at $AB75
  jmp ($AB78,x)
; ($AB80, an interpreter-only row, falls on the table's last word.)
jump_table $AB78, 5
  .word $9D90, $89BD, $9E5A, $AB99, $F2AF

chunk $AC76
; The horizontal scroll step: the accumulated amount decides the step,
; the wait on $0F01, the new position and the values derived from it,
; then slot 0 placed at an edge by the code $0D:FE34 returns.
entry fn_0D_AC76, M1X1, jsr, sched
block $AC76
  clc
  lda $03A1
  adc $06FF
  sta $06FF
  lda $0723
  bne $AD02
blk
  lda $0755
  cmp #$50
  bcc $AD02
blk
  lda $078D
  bne $AD02
blk
  lda $06FF
  dec a
  bmi $AD02
blk
  tay
  bne :+
blk
  iny
: blk
  lda $0755
  cmp #$70
  bcc :+
blk
  ldy $06FF
: blk
  bra $ACAA
  .res $ACAA - *, $FF
; The wait: only other code clears $0F01.
block $ACAA
  lda $0F01
  bne $ACAA
interrupt_wait $ACAA
blk
  sty $0775
  tya
  clc
  adc $073D
  sta $073D
  lda $071C
  sta $00
  lda $071A
  sta $01
  rep #$30
  tya
  clc
  adc $00
  sta $00
  lsr a
  sta $0EFD
  lsr a
  sta $0EEE
  sep #$30
  lda $00
  sta $071C
  sta $073F
  sta $42
  lda $01
  sta $071A
  sta $43
  and #$01
  sta $00
  lda $0778
  and #$FE
  ora $00
  sta $0778
  bra $ACF8
  .res $ACF8 - *, $FF
at $ACF8
  jsr $AD3E
blk
  lda #$08
  sta $07A1
  bra $AD07
block $AD02
  lda #$00
  sta $0775
block $AD07
  ldx #$00
at $AD09
  jsr $FE34
blk
  sta $00
  ldy #$00
  lda $00
  bmi :+
blk
  ldy #$01
  and #$20
  beq $AD34
: blk
  sec
  lda $071C,y
  sbc $AD3A,y
  sta $0219
  lda $071A,y
  sbc #$00
  sta $78
  lda $0C
  cmp $AD3C,y
  beq $AD34
blk
  stz $5D
; The last step, also a routine of its own.
entry fn_0D_AD34, M1X1, jsr
block $AD34
  lda #$00
  sta $03A1
at $AD39
  rts
; The edge offsets and the dp $0C values that keep dp $5D (stand-in bytes).
at $AD3A
  .byte $10, $20
at $AD3C
  .byte $01, $02
; P + $FF: the right edge.
entry fn_0D_AD3E, M1X1, jsr
block $AD3E
  clc
  lda $071C
  adc #$FF
  sta $071D
  lda $071A
  adc #$00
  sta $071B
at $AD4F
  rts

; ---- the sub-state dispatcher and its states ---------------------------------------

chunk $AD50
; The state routine of dp $0F through the table at $AD57.
entry fn_0D_AD50, M1X1, jsr
block $AD50
  lda $0F
  asl a
  tax
at $AD54
  jmp ($AD57,x)
jump_table $AD57, 13
  .word $9ED1, $AF29, $AF7A, $AF4B, $B05B, $B07D, $9F7E, $AD71
  .word $AE1C, $AFC2, $AFD4, $AFF8, $B00E
carried_inline $ADFB
; State 7: by the step value $0752 and the cells of slot 0, the shared
; path, the countdown with the area count, or the finish.
entry fn_0D_AD71, M1X1, jsr
block $AD71
  lda $0752
  cmp #$02
  beq $ADB1
blk
  lda #$00
  ldy $0237
  cpy #$30
  bcs :+
at $AD81
blk
  jmp $AE12
: blk
  lda $0710
  cmp #$06
  beq :+
blk
  cmp #$07
  bne $ADFB
: blk
  lda $0256
  and #$F0
  beq :+
blk
  lda #$01
at $AD98
  jmp $AE12
at $AD9B
: blk
  jsr $AFAD
blk
  dec $06DE
  bne $AE11
blk
  lda #$01
  sta $0E7F
  sta $0E4F
  inc $0769
  jmp $B0B0
; Step value 2.
block $ADB1
  lda $0758
  bne $ADD2
blk
  lda $0237
  cmp #$B0
  bne :+
blk
  lda #$04
  sta $1600
: blk
  sta $0E4E
  lda #$FF
at $ADC7
  jsr $AF72
blk
  lda $0237
  cmp #$91
  bcc $ADFB
at $ADD1
blk
  rts
block $ADD2
  lda $0399
  cmp #$60
  bne $AE11
blk
  ldy #$00
  lda $0237
  cmp #$99
  lda #$01
  bcc :+
blk
  lda #$03
  sta $28
  iny
  lda #$08
  sta $05B4
: blk
  sty $0716
at $ADF1
  jsr $AE12
blk
  lda $0219
  cmp #$48
  bcc $AE11
; The finish: sub-state 8 and its cells cleared.
entry fn_0D_ADFB, M1X1, jsr
block $ADFB
  stz $0E4E
  lda #$08
  sta $0F
  lda #$01
  sta $0202
  lsr a
  sta $0752
  sta $0716
  sta $0758
block $AE11
  rts

; The shared state-handler path: the pad bits split (or cleared), the
; pad tests or $B0E5, $048F and dp $46, the scroll step and the object
; routines, $0256 in the later states, then the thresholds on dp $BB.
carried_inline $AE38
carried_inline $AE5F
carried_inline $AE8F
carried_inline $AF0C
entry bank_0D_AE12, M1X1, jsr
block $AE12
  sta $0FF4
  lda #$01
  sta $0B7A
  bra $AE1F
entry fn_0D_AE1C, M1X1, jsr
block $AE1C
  stz $0B7A
block $AE1F
  lda $0F
  cmp #$0B
  beq $AE5F
blk
  lda $5C
  bne $AE38
blk
  ldy $BB
  dey
  bne :+
blk
  lda $0237
  cmp #$D0
  bcc $AE38
: blk
  stz $0FF4
entry fn_0D_AE38, M1X1, jsr
block $AE38
  lda $0FF4
  and #$C0
  sta $0A
  lda $0FF4
  and #$03
  sta $0C
  lda $0FF4
  and #$0C
  sta $0B
  and #$04
  beq $AE5F
blk
  lda $28
  bne $AE5F
blk
  ldy $0C
  beq $AE5F
blk
  lda #$00
  sta $0C
  sta $0B
entry fn_0D_AE5F, M1X1, jsr
block $AE5F
  lda $700007
  beq $AE6B
at $AE65
blk
  jsl $0FDEFE
blk
  bcc $AE6E
block $AE6B
  jsr $B0E5
block $AE6E
  ldy #$01
  lda $0754
  bne :+
blk
  ldy #$02
  lda $0714
  bne :+
blk
  ldy #$00
: blk
  sty $048F
  lda #$01
  ldy $5D
  beq $AE8C
blk
  bpl :+
blk
  asl a
: blk
  sta $46
block $AE8C
  jsr $AC76
entry fn_0D_AE8F, M1X1, jsr
block $AE8F
  jsr $FDB2
at $AE92
blk
  jsr $FD29
at $AE95
blk
  ldx #$00
at $AE97
  jsr $E9A9
at $AE9A
blk
  jsr $E263
at $AE9D
blk
  lda $0237
  cmp #$40
  bcc $AECE
blk
  lda $0F
  cmp #$05
  beq $AECE
blk
  cmp #$07
  beq $AECE
blk
  cmp #$04
  bcc $AECE
blk
  cmp #$0B
  bne :+
blk
  stz $0F04
  lda $0256
  and #$CE
  ora #$30
  bra :++
: blk
  lda $0256
  and #$CE
  ora #$20
: blk
  sta $0256
  nop
  nop
block $AECE
  lda $BB
  cmp #$02
  bmi $AF1C
blk
  ldx #$01
  stx $0723
  ldy #$04
  sty $07
  ldx #$00
  ldy $0759
  bne $AEE9
blk
  ldy $0743
  bne $AF0C
block $AEE9
  inx
  ldy $0F
  cpy #$0B
  beq $AF0C
block $AEF0
  ldy $0712
  bne :+
blk
  iny
  sty $0712
  ldy #$09
  sty $1602
  pha
  lda #$20
  tsb $1601
  pla
  sta $0E67
: blk
  ldy #$06
  sty $07
; Also a routine of its own: A against dp $07, X counted down; the state
; byte to 6, or $AF43 and $0752 + 1.
entry fn_0D_AF0C, M1X1, jsr
block $AF0C
  cmp $07
  bmi $AF1C
block $AF10
  dex
  bmi $AF1D
block $AF13
  ldy $07B1
  bne $AF1C
blk
  lda #$06
  sta $0F
block $AF1C
  rts
block $AF1D
  lda #$00
  sta $0758
at $AF22
  jsr $AF43
blk
  inc $0752
at $AF28
  rts

; State 1: the shared path with $0758 and $0E67 at 8 and dp $28 = 3, or
; $AF43 while $0237 is below $E4.
entry bank_0D_AF29, M1X1, jsr
block $AF29
  lda $BB
  bne :+
blk
  lda $0237
  cmp #$E4
  bcc $AF43
: blk
  lda #$08
  sta $0758
  sta $0E67
  ldy #$03
  sty $28
at $AF40
  jmp $AE12
; Step value 2, then the shared finish.
entry bank_0D_AF43, M1X1, jsr
block $AF43
  lda #$02
  sta $0752
at $AF48
  jmp $AF8F
; State 3: $0237 one on with dp $09's bit 0, the scroll step, the step
; value by $06D6 and dp $5C, the countdown.
entry bank_0D_AF4B, M1X1, jsr
block $AF4B
  lda #$01
  sta $0E4F
  sta $0218
  lda $09
  lsr a
  bcc $AF5D
blk
  lda #$01
at $AF5A
  jsr $AF72
block $AF5D
  jsr $AC76
blk
  ldy #$00
  lda $06D6
  bne $AF87
blk
  iny
  lda $5C
  cmp #$03
  bne $AF87
blk
  iny
  jmp $AF87
; A added to $0237.
entry bank_0D_AF72, M1X1, jsr
block $AF72
  clc
  adc $0237
  sta $0237
at $AF79
  rts
; State 2: the shared path by $0219's low nibble, the countdown.
entry bank_0D_AF7A, M1X1, jsr
block $AF7A
  lda #$01
  sta $0E4F
  sta $0E67
at $AF82
  jsr $AFAD
blk
  ldy #$02
block $AF87
  dec $06DE
  bne $AFAC
blk
  sty $0752
; The shared finish.
entry bank_0D_AF8F, M1X1, jsr
block $AF8F
  lda #$01
  sta $0E7F
  sta $0E67
  lda $02FF
  beq :+
blk
  ldx #$00
at $AF9E
  jsl $0FD4D3
blk
  ldx $9E
: blk
  lda #$00
  sta $0772
  sta $0722
block $AFAC
  rts
; The shared path with A = Y = 1 and dp $5D = 8, or with 0 and 0 when
; $0219's low nibble is 0.
entry bank_0D_AFAD, M1X1, jsr
block $AFAD
  lda #$08
  sta $5D
  ldy #$01
  lda $0219
  and #$0F
  bne :+
blk
  sta $5D
  tay
: blk
  tya
at $AFBE
  jsr $AE12
block $AFC1
  rts

; State 9: $B002 at $0747 = $C4, the toggle at $F8.
entry bank_0D_AFC2, M1X1, jsr
block $AFC2
  lda $0747
  cmp #$F8
  bne :+
blk
  jmp $AFE4
: blk
  cmp #$C4
  bne $AFD3
at $AFD0
blk
  jsr $B002
block $AFD3
  rts
; State 10: below $F0 $B002 at $C8, else the shared path; the toggle at
; $F0.
entry bank_0D_AFD4, M1X1, jsr
block $AFD4
  lda $0747
  cmp #$F0
  bcs :+
blk
  cmp #$C8
  beq $B002
at $AFDF
blk
  jmp $AE1C
: blk
  bne $AFF7
; The one-time toggle of $0754's bit 0.
block $AFE4
  ldy $070B
  bne $AFF7
blk
  sty $070D
  inc $070B
  lda $0754
  eor #$01
  sta $0754
block $AFF7
  rts
; State 11: below $F0 the shared path.
entry fn_0D_AFF8, M1X1, jsr
block $AFF8
  lda $0747
  cmp #$F0
  bcs $B05A
at $AFFF
blk
  jmp $AE1C

chunk $B05A
; The last byte of $B00E's code, which state 11 returns by.
block $B05A
  rts

chunk $B0B0
.include "area_count_tail.inc"

; The differential harness's inputs for these routines.
.include "bank0d_part05_v2_cells.inc"
