; A guest whose state moves in work RAM, video RAM and audio RAM every frame
; and depends on the pad: it uploads a counting loop to the sound CPU, then
; mixes the auto-read pad word into a running sum and writes a frame counter
; into video RAM from its NMI handler.
.include "snes.inc"

APUIO0 = $2140
APUIO1 = $2141
APUIO2 = $2142
VMAIN  = $2115
VMADDL = $2116
VMDATAL = $2118
JOY1L  = $4218

.segment "CODE"
reset:
  NATIVE_RESET
  lda #$0000
  sta $7E0010
  sta $7E0012
  sta $7E0014
  lda #$ACE1
  sta $7E0016
  sep #$20
  .a8
  ; Hand the sound CPU its program through the boot ROM's transfer protocol.
wait_ready:
  lda APUIO0
  cmp #$AA
  bne wait_ready
  lda APUIO1
  cmp #$BB
  bne wait_ready
  ldx #$0200
  stx APUIO2
  lda #$01
  sta APUIO1
  lda #$CC
  sta APUIO0
wait_kick:
  cmp APUIO0
  bne wait_kick
  ldy #$0000
send:
  lda spc_code,y
  sta APUIO1
  tya
  sta APUIO0
wait_echo:
  cmp APUIO0
  bne wait_echo
  iny
  cpy #spc_end - spc_code
  bne send
  ldx #$0200
  stx APUIO2
  stz APUIO1
  tya
  clc
  adc #$02
  sta APUIO0
wait_start:
  cmp APUIO0
  bne wait_start
  lda #$80
  sta VMAIN
  lda #$81
  sta NMITIMEN          ; NMI and pad auto-read on
  rep #$20
  .a16
loop:
  lda $7E0010
  inc a
  sta $7E0010
  ; A 16-bit LFSR stirred by the pad word.
  lda $7E0016
  lsr a
  bcc :+
  eor #$B400
:
  eor JOY1L
  sta $7E0016
  bra loop

nmi:
  rep #$30
  pha
  lda $7E0012
  inc a
  sta $7E0012
  lda JOY1L
  clc
  adc $7E0014
  sta $7E0014
  lda #$1000
  sta VMADDL
  lda $7E0012
  sta VMDATAL
  lda $7E0016
  sta VMDATAL
  sep #$20
  .a8
  lda RDNMI
  rep #$20
  .a16
  pla
  rti

irq:
  rti

; Sound CPU program at $0200: count in $10/$11 forever.
spc_code:
  .byte $E8, $00        ; mov a,#0
  .byte $AB, $10        ; inc $10
  .byte $D0, $FC        ; bne -4
  .byte $AB, $11        ; inc $11
  .byte $2F, $F8        ; bra -8
spc_end:

SNES_HEADER "KAVOSET TEST PLAY", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
