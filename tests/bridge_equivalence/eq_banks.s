; A guest on the bus callbacks' fast forms: with MEMSEL on, code in the
; FastROM mirrors of banks 0 and 1 reads tables in banks 2 and 3 (and their
; mirrors) through DB and long addressing, byte and word, interleaved with
; work RAM in the low mirrors of the system banks and in banks $7E/$7F:
; word loads and stores, read-modify-write, a word that runs from $7F:FFFF
; into $80:0000, and a block move from ROM into bank $7F. The NMI handler
; counts frames at $7E:0020 after a read of bank 3.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  FASTROM_NMI_ON
  .byte $5C               ; jml fast_main in the FastROM mirror
  .faraddr fast_main + $800000

fast_main:
  sep #$20
  .a8
  lda #$82
  pha
  plb                     ; DB = $82: bank 2's FastROM mirror
  rep #$20
  .a16
  ldx #$0000
sum_tab:
  lda a:.loword(table2),x ; word reads in the data bank's window
  clc
  adc $7E0100             ; long word read and write in bank $7E
  sta $7E0100
  lda f:table3,x          ; a third bank: long reads at the slow speed
  eor $0104               ; $82:0104: low work RAM through the data bank
  sta $0104
  inc $0106               ; read-modify-write word in the low mirror
  sep #$20
  .a8
  lda a:.loword(table2) + 1,x  ; byte reads
  sta $7F0200,x
  rep #$20
  .a16
  inx
  inx
  cpx #$0040
  bne sum_tab
  .byte $22               ; jsl bank1_sub in the FastROM mirror of bank 1
  .faraddr bank1_sub + $800000
  lda #$001F
  ldx #.loword(table2)
  ldy #$2000
  .byte $54, $7F, $82     ; mvn from $82 to $7F
  lda $C08010             ; bank 0 through its $C0 mirror
  sta $7E0110
  bra fast_main

irq:
  rti

nmi:
  rep #$20
  .a16
  pha
  lda f:table3 + 2        ; the handler's own read in a third bank
  sta $7E0022
  NMI_COUNT_FRAME

.segment "BANK1"
bank1_sub:
  phb
  sep #$20
  .a8
  lda #$03
  pha
  plb                     ; DB = $03: bank 3, slow
  rep #$20
  .a16
  ldx #$0000
b1_loop:
  lda a:.loword(table3),x
  adc $0108               ; $03:0108: low work RAM
  sta $7F0010,x
  adc f:table2 + $800000,x  ; bank 2's FastROM mirror by long address
  sta $0108
  inx
  inx
  cpx #$0020
  bne b1_loop
  lda $7FFFFF             ; the word's high byte is $80:0000, low work RAM
  sta $7E0112
  plb
  rtl

.segment "BANK2"
table2:
  .repeat 128, I
    .byte (I * 37 + 11) & $FF
  .endrepeat

.segment "BANK3"
table3:
  .repeat 128, I
    .byte (I * 53 + 5) & $FF
  .endrepeat

SNES_HEADER "KAVOSET EQ BANKS", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
