; A guest that talks to the sound CPU all frame long: it uploads a small
; program through the boot ROM's protocol, then writes a counter to port 0
; and waits for the echo (counter + 1), over and over. The sound program
; keys on a noise voice and feeds each value it echoes into the voice's
; pitch, so audio RAM, the DSP registers and the audio output all follow
; the exact moments of the port traffic.
.include "snes.inc"

APUIO0 = $2140
APUIO1 = $2141
APUIO2 = $2142

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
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
  sta NMITIMEN
loop:
  lda $10
  inc a
  sta $10
  sta APUIO0
  inc a
echo:
  cmp APUIO0
  bne echo
  rep #$20
  .a16
  lda $7E0012
  inc a
  sta $7E0012
  sep #$20
  .a8
  bra loop

nmi:
  rep #$20
  .a16
  pha
  lda $7E0014
  inc a
  sta $7E0014
  sep #$20
  .a8
  lda RDNMI
  rep #$20
  .a16
  pla
  rti

irq:
  rti

; Sound program at $0200.
spc_code:
  .byte $E8, $00, $C5, $00, $03   ; mov a,#$00; mov $0300,a  (sample 0 start $0400)
  .byte $C5, $02, $03             ; mov $0302,a
  .byte $E8, $04, $C5, $01, $03   ; mov a,#$04; mov $0301,a
  .byte $C5, $03, $03             ; mov $0303,a  (loop $0400)
  .byte $E8, $03, $C5, $00, $04   ; mov a,#$03; mov $0400,a  (BRR block: end + loop)
  .byte $8F, $0C, $F2, $8F, $7F, $F3   ; MVOLL = $7F
  .byte $8F, $1C, $F2, $8F, $7F, $F3   ; MVOLR = $7F
  .byte $8F, $2C, $F2, $8F, $00, $F3   ; EVOLL = 0
  .byte $8F, $3C, $F2, $8F, $00, $F3   ; EVOLR = 0
  .byte $8F, $5D, $F2, $8F, $03, $F3   ; DIR = $03
  .byte $8F, $6C, $F2, $8F, $3A, $F3   ; FLG: echo writes off, noise clock $1A
  .byte $8F, $00, $F2, $8F, $7F, $F3   ; V0 VOLL
  .byte $8F, $01, $F2, $8F, $50, $F3   ; V0 VOLR
  .byte $8F, $03, $F2, $8F, $10, $F3   ; V0 PITCHH
  .byte $8F, $04, $F2, $8F, $00, $F3   ; V0 SRCN
  .byte $8F, $05, $F2, $8F, $00, $F3   ; V0 ADSR1: gain mode
  .byte $8F, $07, $F2, $8F, $7F, $F3   ; V0 GAIN: direct $7F
  .byte $8F, $3D, $F2, $8F, $01, $F3   ; NON: voice 0 plays noise
  .byte $8F, $4C, $F2, $8F, $01, $F3   ; KON voice 0
spc_loop:
  .byte $E4, $F4                  ; mov a,$F4
  .byte $BC                       ; inc a
  .byte $C4, $F4                  ; mov $F4,a
  .byte $8F, $02, $F2             ; mov $F2,#$02 (V0 PITCHL)
  .byte $C4, $F3                  ; mov $F3,a
  .byte $2F, $F4                  ; bra spc_loop
spc_end:

SNES_HEADER "KAVOSET EQ APU", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
