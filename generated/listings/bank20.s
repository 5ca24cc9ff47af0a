; Bank $20: program 8's scene-driven raster-split interrupt handler. D is
; $2100 inside, so direct-page operands reach the PPU registers.
.include "kit.inc"
data_bank $00

; LDA $4211 (acknowledge), then the next interrupt line from A.
.macro next_line
  lda $4211
  lda #$C0
  sta $4209
  stz $420A
  stz $4207
  stz $4208
.endmacro

; BG1 vertical scroll $EF, $00 and horizontal scroll [$0210], [$0211]; the
; next interrupt at line $C0.
.macro upper_split
  lda #$EF
  sta $0E
  lda #$00
  sta $0E
  lda $0210
  sta $0D
  lda $0211
  sta $0D
  next_line
.endmacro

; The lower part's BG mode and main-screen layers from $020E-$020F.
.macro lower_mode
  lda $020E
  sta $05
  lda $020F
  sta $2C
.endmacro

; BG1 horizontal and vertical scroll both $00, then $01.
.macro bg1_00_01
  stz $0D
  lda #$01
  sta $0D
  stz $0E
  sta $0E
.endmacro

chunk $8006
entry bank_20_8006, M1X1, jsl, sched
block $8006, 3
  jmp $F304

chunk $F304
block $F304, 6
  lda $4211
  bmi $F30C
block $F309, 3
  jmp $F38E
block $F30C, 17
  lda #$21
  xba
  lda #$00
  tcd
  lda $0101
  cmp #$80
  bne $F31C
block $F319, 3
  jmp $F38E
; The scene tests, each followed by its jump block.
.macro scene test, value, case
  block test, 4
  cmp #value
  bne test + 7
  block test + 4, 3
  jmp case
.endmacro
scene $F31C, $40, $F392
scene $F323, $20, $F4C3
scene $F32A, $60, $F408
scene $F331, $A0, $F462
scene $F338, $55, $F4C6
scene $F33F, $75, $F4F4
scene $F346, $95, $F528
; Any other scene: forced blank, then the lower part's mode and layers.
block $F34D, 6
  lda $0425
  beq $F352
wait_hblank $F352
block $F357, 18
  lda #$80
  sta $00
  stz $420C
  stz $23
  stz $24
  stz $2F
wait_hblank $F364
block $F369, 33
  lower_mode
  lda #$20
  sta $31
  bg1_00_01
wait_hblank $F381
block $F386, 13
  lda a:$0016
  sta $00
  inc $021C
block $F38E, 6
  rtl

chunk $F392
; Scene $40.
block $F392, 6
  ldx $037C
  bne $F3E6
wait_hblank $F397
block $F39C, 54
  upper_split
  lda $0727
  cmp #$07
  bne $F3DF
block $F3C6, 7
  lda $7E3977
  bne $F3DF
wait_hblank $F3CC
block $F3D1, 18
  lda $0208
  and #$0F
  sta $2C
  lda $0209
  ora #$10
  sta $2D
block $F3DF, 9
  inx
  stx $037C
  jmp $F38E
wait_hblank $F3E6
; The end of the pattern: BG mode and layers of the lower part.
.macro layers_end addr
  block addr, 41
  lower_mode
  bg1_00_01
  stz $037C
  inc $021C
  jmp $F38E
.endmacro
layers_end $F3EB
; Scene $60.
block $F408, 8
  ldx $037C
  cpx #$03
  beq $F440
wait_hblank $F40F
block $F414, 58
  lda #$00
  sta $0E
  sta $0E
  lda $1000,x
  sta $0D
  lda $1003,x
  and #$01
  sta $0D
  lda $4211
  lda $21CEE4,x
  sta $4209
  stz $420A
  stz $4207
  stz $4208
  inx
  stx $037C
  jmp $F38E
wait_hblank $F440
layers_end $F445
; Scene $A0.
block $F462, 6
  ldx $037C
  bne $F495
wait_hblank $F467
block $F46C, 55
  upper_split
  inc $037C
  jmp $F38E
; The completion of scenes $A0 and $55.
wait_hblank $F495
block $F49A, 56
  lower_mode
  lda #$20
  sta $31
  stz $23
  stz $2F
  stz $037C
  stz $210D
  lda #$01
  sta $210D
  stz $210E
  sta $210E
  inc $021C
  jmp $F38E
; Scene $20.
block $F4C3, 3
  jmp $F38E
; Scene $55.
block $F4C6, 6
  ldx $037C
  bne $F495
.macro halve_scroll addr
  block addr, 13
  rep #$20
  lda $0210
  lsr a
  sep #$20
.endmacro
halve_scroll $F4CB
wait_hblank $F4D3
block $F4D8, 40
  sta $0D
  xba
  sta $0D
  next_line
  inc $037C
  jmp $F38E
; Scene $75.
block $F4F4, 6
  ldx $037C
  bne $F55F
halve_scroll $F4F9
wait_hblank $F501
block $F506, 48
  sta $0D
  xba
  sta $0D
  lda #$EF
  sta $0E
  stz $0E
  next_line
  inc $037C
  jmp $F38E
; Scene $95.
block $F528, 8
  ldx $037C
  cpx #$08
  bcs $F55F
block $F52F, 12
  inc $037C
  inc $037C
wait_hblank $F535
block $F53A, 50
  lda $0357,x
  sta $11
  lda $0358,x
  and #$01
  sta $11
  txa
  lsr a
  tax
  lda $4211
  lda $21CEE8,x
  sta $4209
  stz $420A
  stz $4207
  stz $4208
  jmp $F38E
wait_hblank $F55F
block $F564, 52
  bg1_00_01
  lower_mode
  lda #$20
  sta $31
  stz $24
  stz $2F
  stz $037C
  inc $021C
  jmp $F38E

; The differential harness's inputs for these routines.
.include "bank20_cells.inc"
