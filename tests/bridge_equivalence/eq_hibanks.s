; A HiROM guest on the bus callbacks' ROM windows in the $0000-$7FFF halves
; of banks $40+: with MEMSEL on, code runs in the low half of bank $C0 and
; reads tables in both halves of bank $C1 and in its slow mirror $41, byte
; and word, through DB and long addressing, with a word that runs from
; $C1:7FFF into $C1:8000, work RAM in the low mirror and in banks $7E/$7F,
; and a block move from bank $C1's low half into bank $7F. The NMI handler
; counts frames at $7E:0020 after a read of the low half of bank $41.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  FASTROM_NMI_ON
  .byte $5C               ; jml low_main, in the low half of bank $C0
  .faraddr low_main

irq:
  rti

nmi:
  rep #$20
  .a16
  pha
  lda f:table_lo - $800000 + 4  ; $41: the slow mirror's low half
  sta $7E0022
  NMI_COUNT_FRAME

.segment "LOWDATA"
low_main:
  sep #$20
  .a8
  lda #$C1
  pha
  plb                     ; DB = $C1
  rep #$20
  .a16
  ldx #$0000
sum_tab:
  lda a:.loword(table_lo),x   ; word reads in the data bank's low half
  clc
  adc $7E0100             ; long word read and write in bank $7E
  sta $7E0100
  lda f:table_hi,x        ; the same bank's upper half: the window before
  eor $10                 ; direct page: low work RAM
  sta $10
  lda f:table_lo - $800000 + 6,x  ; bank $41: a third window, slow
  adc $7F0300
  sta $7F0300
  sep #$20
  .a8
  lda a:.loword(table_lo) + 1,x   ; byte reads
  sta $7F0200,x
  rep #$20
  .a16
  inx
  inx
  cpx #$0040
  bne sum_tab
  lda f:edge              ; the word from $C1:7FFF into $C1:8000
  sta $7E0110
  jsr low_sub
  lda #$001F
  ldx #.loword(table_lo)
  ldy #$2000
  .byte $54, $7F, $C1     ; mvn from $C1 to $7F
  bra low_main

low_sub:
  inc $12                 ; read-modify-write word in the low mirror
  lda a:.loword(edge) - 2 ; $C1:7FFD
  sta $7E0112
  rts

.segment "BANK1"
table_lo:                 ; $C1:0000
  .repeat 128, I
    .byte (I * 37 + 11) & $FF
  .endrepeat
  .res $8000 - 128 - 1, $3C
edge:                     ; $C1:7FFF
  .byte $5A
table_hi:                 ; $C1:8000
  .repeat 128, I
    .byte (I * 53 + 5) & $FF
  .endrepeat

SNES_HEADER "KAVOSET EQ HIBANKS", $21, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
