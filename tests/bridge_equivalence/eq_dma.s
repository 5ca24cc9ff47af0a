; A guest that moves memory with the DMA unit all frame and with HDMA on
; every visible line: the main loop stirs a table in work RAM and copies it
; to a second work-RAM buffer through the WRAM port by DMA; the NMI handler
; copies the table into video RAM by DMA; HDMA channel 1 feeds one colour
; byte per line into CGRAM from a work-RAM table the main loop changes.
.include "snes.inc"

VMAIN   = $2115
VMADDL  = $2116
CGADD   = $2121
WMADDL  = $2181
DMAP0   = $4300
BBAD0   = $4301
A1T0L   = $4302
A1B0    = $4304
DAS0L   = $4305
DMAP1   = $4310
BBAD1   = $4311
A1T1L   = $4312
A1B1    = $4314

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  lda #$80
  sta VMAIN
  ; HDMA table at $7E:0800: 200 lines of one byte each, then the end mark.
  rep #$30
  .a16
  .i16
  ldx #$0000
:
  lda #$0001
  sta $7E0800,x
  inx
  inx
  cpx #$0190
  bne :-
  lda #$0000
  sta $7E0990
  sep #$20
  .a8
  lda #$00                ; HDMA ch1: mode 0, A-bus to B-bus, direct
  sta DMAP1
  lda #$22                ; CGDATA
  sta BBAD1
  ldx #$0800
  stx A1T1L
  lda #$7E
  sta A1B1
  lda #$02
  sta HDMAEN
  lda #$80
  sta NMITIMEN
  rep #$20
  .a16
loop:
  ; Stir the table at $7E:1000.
  ldx #$0000
:
  lda $7E1000,x
  clc
  adc $7E0010
  eor #$3C3C
  sta $7E1000,x
  inx
  inx
  cpx #$0040
  bne :-
  lda $7E0010
  inc a
  sta $7E0010
  ; DMA $7E:1000 (64 bytes) -> WMDATA at $7E:2000.
  sep #$20
  .a8
  sta $7E0801             ; one HDMA value changes each pass
  ldx #$2000
  stx WMADDL
  stz WMADDL+2
  lda #$00
  sta DMAP0
  lda #$80
  sta BBAD0
  ldx #$1000
  stx A1T0L
  lda #$7E
  sta A1B0
  ldx #$0040
  stx DAS0L
  lda #$01
  sta MDMAEN
  rep #$20
  .a16
  bra loop

nmi:
  rep #$30
  .a16
  .i16
  pha
  phx
  sep #$20
  .a8
  lda RDNMI
  ldx $12
  inx
  stx $12
  ; DMA $7E:1000 (64 bytes) -> VRAM word address $1000 + frame * 32.
  rep #$20
  .a16
  txa
  and #$00FF
  asl a
  asl a
  asl a
  asl a
  asl a
  clc
  adc #$1000
  sta VMADDL
  sep #$20
  .a8
  lda #$01                ; two registers, $2118/$2119
  sta DMAP0
  lda #$18
  sta BBAD0
  ldx #$1000
  stx A1T0L
  lda #$7E
  sta A1B0
  ldx #$0040
  stx DAS0L
  lda #$01
  sta MDMAEN
  stz CGADD
  rep #$30
  .a16
  plx
  pla
  rti

irq:
  rti

SNES_HEADER "KAVOSET EQ DMA", $20, $07, $00
SNES_VECTORS irq, irq, irq, nmi, irq, reset, irq, irq, nmi, irq
