; Program 2, bank $03, $8800-$8FFF: the routines other routines call, the
; task steps the interpreter enters, the object step chain, the state
; dispatcher and its steps.
.include "kit.inc"
data_bank $03

; The mode cells several of these routines test: the play mode, the
; record-mode byte and the battery's demo flag.
harness_cell $7E0770, $00
harness_cell $7E0770, $01
harness_cell $7FFB06, $00
harness_cell $7FFB06, $80
harness_cell $701FF2, $00
harness_cell $701FF2, $01

chunk $883A
; Decimal split: A mod 10 in A, A div 10 added to dp $E4.
entry fn_03_883A, M1X1, jsr
block $883A, 4
  cmp #$0A
  bcc $8845
block $883E, 12
  inc $E4
  sec
  sbc #$0A
  bra $883A
block $8845, 6
  rts

; Store A at $075F and $0766, reload the cells through $05:C95B, A kept.
entry fn_03_8846, M1X1, jsr
block $8846, 19
  sta $075F
  sta $0766
  pha
  jsl $05C95B
block $8851, 10
  pla
at $8852
  rts

; The fixed 14-byte start of the VRAM update list (cartridge data; these
; bytes only stand in for it here).
at $8853
  .byte $10, $20, $30, $40, $50, $60, $70, $80, $90, $A0, $B0, $C0, $D0, $E0

; Copy it to $1700 highest word first; with [$077A] set, two words differ.
entry fn_03_8861, M1X1, jsr
block $8861, 5
  rep #$20
  ldy #$0C
block $8865, 17
  lda $8853,y
  sta $1700,y
  dey
  dey
  bpl $8865
block $886F, 6
  ldy $077A
  beq $8880
block $8874, 16
  lda #$1024
  sta $1706
  lda #$122E
  sta $170A
; $8880: back to an 8-bit accumulator.
entry fn_03_8880, M0X1, jsr
block $8880, 9
  sep #$20
at $8882
  rts

; Input-sequence player: one step tick per call, the step's value to pad 1's
; held high byte. The two NOPs are where the printed block figures count one
; instruction more than the steps described.
harness_for $8883, $8883
harness_cell $7E0718, $00, 2
harness_cell $7E0718, $01
harness_cell $7E07FB, $00
harness_cell $7E07FB, $01
harness_for_all
entry fn_03_8883, M1X1, jsr
block $8883, 10
  ldx $0717
  lda $0718
  bne $88A4
block $888B, 16
  inx
  inc $0717
  nop
  lda $07FB
  bne $889B
block $8895, 8
  lda $05EDF4,x
  bra $889F
block $889B, 5
  lda $05EE21,x
block $889F, 6
  sta $0718
  beq $88BA
block $88A4, 6
  lda $07FB
  bne $88AF
block $88A9, 8
  lda $05EDDF,x
  bra $88B3
block $88AF, 5
  lda $05EE0A,x
block $88B3, 12
  sta $0FF4
  dec $0718
  nop
block $88BA, 6
  rts

chunk $8918
harness_for $8918, $8918
harness_cell $7E0754, $00
harness_cell $7E0754, $01
harness_for_all
entry bank_03_8918, M1X1, jsr
block $8918, 6
  lda $0754
  beq $8925
block $891D, 8
  jsl $04DE2D
block $8921, 12
  inc $0772
at $8924
  rts
block $8925, 18
  inc $0772
  inc $0772
at $892B
  rts

chunk $8955
entry bank_03_8955, M1X1, jsr
block $8955, 18
  inc $0772
  inc $0F87
at $895B
  rts

chunk $896B
entry bank_03_896B, M1X1, jsr
block $896B, 14
  lda #$0E
  sta $1602
  jsl $04D860
block $8974, 8
  jsl $05DE12
block $8978, 12
  inc $0772
at $897B
  rts

; A long call, then RTS.
.macro call_step addr, target
  block addr, 8
  jsl target
  block addr + 4, 6
  rts
.endmacro
; The scene step draws the window shape first: its radius's high byte is 0
; (as a word the radius indexes the shape's step table, and past it the
; reads reach open bus, which the two runs see differently).
harness_cell $7E0B9B, $00
entry bank_03_897C, M1X1, jsr
call_step $897C, $04DE8B
entry bank_03_8981, M1X1, jsr
block $8981, 12
  inc $0772
at $8984
  rts
entry bank_03_8985, M1X1, jsr
block $8985, 12
  inc $0772
at $8988
  rts
entry bank_03_8989, M1X1, jsr
call_step $8989, $04862A
entry bank_03_898E, M1X1, jsr
call_step $898E, $048640

; Digit tally step: the tally digits all zero or not.
harness_for $8993, $8993
harness_cell $7E07B1, $00, 3
harness_cell $7E07B1, $06
harness_cell $7E07E9, $00, 3
harness_cell $7E07E9, $01
harness_cell $7E07EA, $00, 3
harness_cell $7E07EA, $01
harness_cell $7E07EB, $00, 3
harness_cell $7E07EB, $01
harness_for_all
entry bank_03_8993, M1X1, jsr
block $8993, 8
  lda $07B1
  cmp #$06
  bcs $89CB
block $899A, 10
  lda $2143
  and #$7F
  cmp #$4B
  beq $89A8
block $89A3, 6
  lda #$4B
  sta $1603
block $89A8, 6
  jsr $D809
block $89AB, 14
  lda $07E9
  ora $07EA
  ora $07EB
  bne $89CB
block $89B6, 28
  lda #$4C
  sta $1603
  sta $0E1A
  lda #$30
  sta $0788
  lda #$06
  sta $07B1
  inc $0772
block $89CB, 6
  rts

; Transfer set-up steps; both end in the code from $89DB and the tail $8F16.
entry bank_03_89CC, M1X1, jsr
block $89CC, 8
  jsl $04DE54
block $89D0, 3
  bra $89DB
harness_for $89D2, $89D2
harness_cell $7E0B76, $00
harness_cell $7E0B76, $01
harness_for_all
entry bank_03_89D2, M1X1, jsr
block $89D2, 6
  lda $0B76
  beq $89E5
block $89D7, 8
  jsl $04ED07
block $89DB, 13
  ldx $071B
  inx
  stx $0203
  jmp $8F16
block $89E5, 8
  jsl $04ECCA
block $89E9, 6
  rts

chunk $8A55
harness_for $8A55, $8A55
harness_cell $7E0F7F, $00
harness_cell $7E0F7F, $6F
harness_for_all
entry bank_03_8A55, M1X1, jsr
block $8A55, 14
  inc $0F7F
  lda $0F7F
  cmp #$70
  bne $8A6A
block $8A5F, 16
  lda #$01
  sta $0F7E
  stz $0F7F
  inc $0772
block $8A6A, 6
  rts

; The timed step. Its printed blocks $8A75-$8A9F do not fit one instruction
; sequence of the steps described (see the notes); this code keeps the
; named addresses from $8AA4 on and the return at $8AD3.
harness_for $8A6B, $8A6B
harness_seeds 96
harness_cell $7E0749, $00, 3
harness_cell $7E0749, $FC
harness_cell $7E0719, $00, 2
harness_cell $7E0719, $02
harness_cell $7E0719, $03
harness_cell $7E0719, $04
harness_cell $7E0719, $05
harness_cell $7E0719, $06
harness_cell $7E0719, $09
harness_cell $7E0753, $00
harness_cell $7E0753, $01
harness_cell $7E075F, $00
harness_cell $7E075F, $07
harness_for_all
entry bank_03_8A6B, M1X1, jsr
block $8A6B, 6
  lda $0749
  bne $8AB3
block $8A70, 6
  lda $0719
  bne $8A80
block $8A75
  ldy #$00
  lda $0753
  beq $8AAC
blk
  ldy #$01
  bra $8AAC
block $8A80, 4
  cmp #$09
  bcs $8AB3
block $8A84
  ldx $075F
  cpx #$07
  bne $8A94
blk
  cmp #$03
  bcc $8AB3
block $8A8F
  dec a
  tay
  iny
  bra $8AAC
block $8A94
  cmp #$02
  bcc $8AB3
blk
  tay
  bra $8AA4
  .res $8AA4 - *, $EA
block $8AA4, 4
  cpy #$04
  bcs $8AC8
block $8AA8, 4
  cpy #$03
  beq $8AB3
block $8AAC, 10
  tya
  clc
  adc #$0C
  sta $0773
block $8AB3, 24
  clc
  lda $0749
  adc #$04
  sta $0749
  lda $0719
  adc #$00
  sta $0719
  cmp #$07
block $8AC6, 2
  bcc $8AD3
block $8AC8, 16
  lda #$06
  sta $07B1
  sta $0E67
  inc $0772
block $8AD3, 6
  rts

chunk $8AD4
; The end of the task; the second path runs through the code at $A204.
harness_for $8AD4, $8AD4
harness_seeds 64
harness_cell $7E07B1, $00, 2
harness_cell $7E07B1, $01
harness_cell $7E1680, $00, 2
harness_cell $7E1680, $01
harness_cell $7E075F, $00, 2
harness_cell $7E075F, $07
harness_cell $7E077A, $00
harness_cell $7E077A, $01
harness_for_all
entry bank_03_8AD4, M1X1, jsr
block $8AD4, 6
  lda $07B1
  bne $8B07
block $8AD9, 6
  lda $1680
  bne $8B08
block $8ADE, 8
  lda $075F
  cmp #$07
  bcs $8B08
block $8AE5, 32
  lda #$00
  sta $0760
  sta $075C
  sta $0772
  inc $075F
  lda #$01
  sta $0BA5
  jsr $A22B
block $8AFB, 8
  jsl $04C00B
block $8AFF, 12
  inc $0757
  lda #$01
  sta $0770
; A lone RTS, also the last instruction of $8AD4.
entry fn_03_8B07, M1X1, jsr
block $8B07, 6
  rts
block $8B08, 3
  jmp $A204
  .byte $EA
; Cartridge tables of the object step (these bytes only stand in for them):
; two tiles per kind, then the award byte per kind (digit index, value).
at $8B0C
  .byte $20, $22, $24, $26, $28, $0E, $2C, $2E, $30, $0E, $34, $36
  .byte $38, $3A, $3C, $0E, $40, $42, $44, $46, $48, $0E, $4C, $4E
at $8B24
  .byte $01, $12, $23, $34, $45, $05, $16, $27, $38, $49, $03, $15

; The object step chain: $8B30 falls into $8B45, which falls into $8B91.
; The scan's two ends branch to $8B91 and so enter it as a tail call. The
; NOPs are where the named addresses lie further on than the steps reach.
; The scan ends only at a free entry or at Y = $90, so the harness keeps
; $0B58 a multiple of 8 and the adds binary.
harness_cell $7E0B58, $00
harness_cell $7E0B58, $48
harness_cell $7E0B58, $88
harness_cell $7E0B58, $98
; Slots 1 and 9 (the last), with the kinds and timers their tests name.
harness_for $8B30, $8B45
harness_seeds 64
harness_x $01
harness_x $09
harness_cell $7E0111, $00
harness_cell $7E0111, $05
harness_cell $7E0111, $0B
harness_cell $7E0111, $0C
harness_cell $7E011A, $00
harness_cell $7E011A, $05
harness_cell $7E011A, $0B
harness_cell $7E011A, $0C
harness_cell $7E0139, $00
harness_cell $7E0139, $2B
harness_cell $7E0139, $10
harness_cell $7E0142, $00
harness_cell $7E0142, $2B
harness_cell $7E0142, $10
; $8B45 entered at its own row takes the kind in A.
harness_for $8B45, $8B45
harness_a $0B, 2
harness_a $05
harness_for_all
entry fn_03_8B30, M1X1, jsr, binary
block $8B30
  lda $0110,x
  beq $8B07
blk
  cmp #$0B
  bcc $8B45
blk
  lda #$0B
  sta $0110,x
  cpx #$09
  beq $8B45
blk
  sta $0284
entry fn_03_8B45, M1X1, jsr, binary
block $8B45
  tay
  lda $0138,x
  bne :+
blk
  sta $0110,x
at $8B4E
  rts
: blk
  dec $0138,x
  cmp #$2B
  bne $8B76
blk
  cpy #$0B
  bne :+
block $8B5A
  jsl $048596
blk
  lda #$05
  sta $1603
: blk
  lda $8B24,y
  pha
  lsr a
  lsr a
  lsr a
  lsr a
  tax
  pla
  and #$0F
  sta $0145,x
  nop
at $8B73
  jsr $BD55
block $8B76
  ldx $9E
  ldy $0B58
block $8B7B
  lda $0801,y
  cmp #$F0
  beq $8B91
blk
  tya
  clc
  adc #$08
  tay
  cmp #$90
  bne $8B7B
blk
  ldy $0B58
  bra $8B91
  .byte $EA
entry fn_03_8B91, M1X1, jsr
block $8B91
  lda $0124,x
  cmp #$18
  bcc :+
blk
  sbc #$01
  sta $0124,x
: blk
  lda $0124,x
at $8BA0
  jsr $EC42
blk
  stx $E0
  txa
  asl a
  tax
  rep #$20
  lda $0E50,x
  sta $E2
  clc
  adc #$0008
  sta $DE
  sep #$20
  ldx $E0
  stz $DD
  lda $E3
  beq :+
blk
  inc $DD
: blk
  lda $DD
  sta $0C00,y
  lda $0110,x
  cmp #$06
  bcc :+
blk
  cmp #$0B
  beq :+
blk
  lda #$02
  bra :++
: blk
  lda #$00
: blk
  sta $DD
  lda $DF
  beq :+
blk
  inc $DD
: blk
  lda $DD
  sta $0C04,y
  lda $E2
  sta $0800,y
  lda $DE
  sta $0804,y
  lda $0110,x
  asl a
  tax
  lda $8B0C,x
  sta $0802,y
  lda #$32
  sta $0803,y
  lda $8B0D,x
  sta $0806,y
  cmp #$0E
  beq :+
blk
  lda #$32
  bra :++
: blk
  lda #$33
: blk
  sta $0807,y
  ldx $9E
  bra $8C17
  .res $8C17 - *, $FF
at $8C17
  rts

chunk $8C18
; The state dispatcher: the step of state byte $073C through the table.
harness_cell $7E073C, $00
harness_cell $7E073C, $01
harness_cell $7E073C, $02
harness_cell $7E073C, $03
harness_cell $7E073C, $04
harness_cell $7E073C, $05
harness_cell $7E073C, $06
harness_cell $7E073C, $07
harness_cell $7E073C, $08
harness_cell $7E073C, $09
harness_cell $7E073C, $0A
harness_cell $7E073C, $0B
harness_cell $7E073C, $0C
harness_cell $7E073C, $0D
harness_cell $7E073C, $0E
harness_cell $7E073C, $80
harness_cell $7E073C, $8E
; The update list's length stays below 256 bytes.
harness_cell $7E1701, $00
entry fn_03_8C18, M1X1, jsr
block $8C18, 14
  lda $073C
  asl a
  tax
at $8C1D
  jmp ($8C20,x)
jump_table $8C20, 15
  .word $8C3E, $8C50, $8C83, $8C8B, $8CFF, $9213, $8D7B, $9213
  .word $8E37, $8C6F, $8C7A, $8C7F, $8E65, $8EF1, $8F11

; State 0.
entry fn_03_8C3E, M1X1, jsr
block $8C3E
  lda $0770
  beq :+
blk
  ldx #$03
  stz $0773
  lda #$01
  sta $1200
: blk
  jmp $8F0D

; State 1: $0744 and $0756 forced to 2 and 0 around the call.
entry fn_03_8C50, M1X1, jsr
block $8C50
  lda $0744
  pha
  lda $0756
  pha
  stz $0756
  lda #$02
  sta $0744
at $8C60
  jsl $049A88
blk
  pla
  sta $0756
  pla
  sta $0744
  jmp $8F0D
at $8C6F
interpreted fn_03_8C6F, $8C6F

chunk $8C7A
; State 10.
entry fn_03_8C7A, M1X1, jsr
block $8C7A
  jsl $049A7D
block $8C7E
  rts
; State 11: the $8F0D tail at its own address.
entry fn_03_8C7F, M1X1, jsr
block $8C7F
  inc $073C
at $8C82
  rts
; State 2.
entry fn_03_8C83, M1X1, jsr
block $8C83
  lda #$00
at $8C85
  jsr $90FC
blk
  jmp $8F0D
; State 3: the 12-byte record.
entry fn_03_8C8B, M1X1, jsr
block $8C8B
  jsr $BD5E
blk
  rep #$30
  ldx $1700
  lda #$7258
  sta $1702,x
  lda #$0700
  sta $1704,x
  lda #$2028
  sta $1706,x
  sep #$20
  lda $075F
  inc a
  sta $1708,x
  lda #$20
  sta $1709,x
  sta $170B,x
  sta $170D,x
  lda #$24
  sta $170A,x
  lda $075C
  inc a
  sta $170C,x
  lda #$FF
  sta $170E,x
  lda $0770
  bne :+
blk
  lda $701FF2
  bne :+
blk
  lda $7FFB06
  bmi :+
blk
  lda $7FFB00
  inc a
  sta $1708,x
: blk
  rep #$20
  txa
  clc
  adc #$000C
  sta $1700
  tax
  sep #$20
  lda $07FC
  beq :+
blk
  lda #$2A
  sta $16FA,x
: blk
  sep #$10
  jmp $8F0D
at $8CFF
interpreted fn_03_8CFF, $8CFF
interpreted fn_03_8D7B, $8D7B
interpreted fn_03_8E37, $8E37

chunk $8E65
; State 12: the ready-made records from $05:D850 with the data bank $05,
; then the optional $8EB0 record. The harness's records: two words, then
; the end mark.
harness_rom $05D850, $34, $12, $78, $56, $FF, $FF
entry fn_03_8E65, M1X1, jsr
block $8E65
  lda $0770
  beq :+
blk
  jmp $8F16
: blk
  inc a
  sta $0EC8
  phb
  lda #$05
  pha
  plb
  ldy #$00
  rep #$30
  ldx $1700
: blk
  lda $D850,y
  sta $1702,x
  cmp #$FFFF
  beq :+
blk
  inx
  inx
  iny
  iny
  bra :-
: blk
  stx $1700
  sep #$30
  plb
  stz $0E20
  lda #$80
  sta $1602
  sta $0ED6
  lda #$05
  sta $0773
  lda $7FFB06
  bmi :+
block $8EAA
  jsr $8EB0
: blk
  jmp $8F0D

; The 6-byte record: a repeated blank tile word across one row. Printed as
; one block of 109 cycles; the steps described come to 102, the three NOPs
; that put the RTS at $8EEC make it 108 (see the notes).
entry bank_03_8EB0, M1X1, jsr
block $8EB0
  phx
  phy
  rep #$30
  lda $7FFB06
  and #$0001
  asl a
  tay
  ldx $1700
  lda $8EED,y
  clc
  adc #$024A
  xba
  sta $1702,x
  lda #$1840
  sta $1704,x
  lda #$0024
  sta $1706,x
  lda #$FFFF
  sta $1708,x
  txa
  clc
  adc #$0006
  sta $1700
  sep #$30
  ply
  plx
  nop
  nop
  nop
at $8EEC
  rts
; The two words the record's address is made from (stand-ins).
at $8EED
  .word $0000, $0200

chunk $8EF1
; State 13 and its fill loop.
entry fn_03_8EF1, M1X1, jsr
block $8EF1
  lda $0770
  bne $8F16
blk
  ldx #$00
entry fn_03_8EF8, M1X1, jsr
block $8EF8
  sta $0300,x
  sta $0400,x
  dex
  bne $8EF8
blk
  lda $7FFB06
  bmi :+
blk
  sta $077A
: blk
at $8F0A
  jsr $8861
; The shared tails: the state byte on, or the task byte on; return.
block $8F0D
  inc $073C
  rts
; State 14.
entry fn_03_8F11, M1X1, jsr
block $8F11
  lda #$FA
at $8F13
  jsr $BD64
block $8F16, 12
  inc $0772
at $8F19
  rts

.include "bank03_handover_tail.inc"

; $04:8640, which $898E calls, reads the sound CPU's port 0: named values,
; so that no run depends on what the sound program did in the runs before.
harness_for $898E, $898E
harness_apu_port 0, $00
harness_apu_port 0, $43
harness_for_all
