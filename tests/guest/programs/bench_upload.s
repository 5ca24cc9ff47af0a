; A guest that uploads to the sound CPU through its boot ROM's handshake
; without end: 4 KiB of its own code to audio RAM $0400 per transfer, each
; transfer starting the boot ROM again ($FFC0), which then asks for the next
; one. Mode 0 ($7E:0040) talks to the ports a byte at a time; mode 1 reads
; the ready signature as a word and writes each data byte and its index as
; one word store to $2140/$2141. NMI is on and counts frames at $7E:0020;
; $7E:0010 counts the transfers.
.include "snes.inc"

APUIO0 = $2140
APUIO1 = $2141
APUIO2 = $2142
SIZE = $1000

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  lda #$80
  sta NMITIMEN
transfer:
  lda $40
  bne word_ready
byte_ready:
  lda APUIO0
  cmp #$AA
  bne byte_ready
  lda APUIO1
  cmp #$BB
  bne byte_ready
  bra kick
word_ready:
  ldx APUIO0
  cpx #$BBAA
  bne word_ready
kick:
  ldx #$0400
  stx APUIO2
  lda #$01
  sta APUIO1
  lda #$CC
  sta APUIO0
wait_kick:
  cmp APUIO0
  bne wait_kick
  ldy #$0000
  lda $40
  bne send_word
send_byte:
  lda $8000,y
  sta APUIO1
  tya
  sta APUIO0
echo_byte:
  cmp APUIO0
  bne echo_byte
  iny
  cpy #SIZE
  bne send_byte
  bra finish
send_word:
  lda $8000,y
  xba
  tya
  rep #$20
  .a16
  sta APUIO0
  sep #$20
  .a8
echo_word:
  cmp APUIO0
  bne echo_word
  iny
  cpy #SIZE
  bne send_word
finish:
  ; Start address $FFC0: the boot ROM again.
  ldx #$FFC0
  stx APUIO2
  stz APUIO1
  tya
  inc a
  sta APUIO0
wait_end:
  cmp APUIO0
  bne wait_end
  rep #$20
  .a16
  inc $10
  sep #$20
  .a8
  jmp transfer

nmi:
  rep #$20
  .a16
  pha
  NMI_COUNT_FRAME

irq:
  rti

SNES_HEADER "KAVOSET BENCH UPLOAD", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
