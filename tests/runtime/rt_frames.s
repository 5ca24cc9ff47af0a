; Guest program for the runtime tests. The test writes a mode byte to
; $7E:0040 before the first frame; the reset code enters native mode,
; enables NMI and jumps to the mode's main loop.
;   $7E:0010 main-loop counter     $7E:0020 NMI count    $7E:0022 IRQ count
;   $7E:0012 WAI-loop counter      $7E:0014 stub-call counter
;   $7E:0016 STP marker             $7E:0018 set only if STP did not stop
;   $7E:0030 mode 2: non-zero = keep I set
;   $7E:0050.. markers of the bounce test
.include "snes.inc"

.segment "CODE"
; Call targets at fixed addresses ($00:8000-$00:805F); the tests give
; some of them dispatch rows.
target_a:                 ; interpreted body: marks $7E:0050 with $1111
  rep #$20
  .a16
  lda #$1111
  sta $7E0050
  rts
  .res 16 - (* - target_a), $EA
target_b:                 ; called with two inline bytes after the JSR
  rts
  .res 16 - (* - target_b), $EA
target_c:                 ; the watchdog test's native stub
  rts
  .res 16 - (* - target_c), $EA
target_d:                 ; $00:8030: a routine that calls target_a, then marks
  sep #$30
  .a8
  .i8
  jsr target_a
  rep #$30
  .a16
  .i16
  lda #$5555
  sta $7E005A
  rts
  .res 32 - (* - target_d), $EA
target_e:                 ; $00:8050: a routine that calls target_c
  jsr target_c
  rts
  .res 16 - (* - target_e), $EA

reset:
  NATIVE_RESET
  ZERO_DP_DB
  lda #$80
  sta NMITIMEN
  rep #$20
  .a16
  lda $7E0040
  and #$00FF
  asl a
  tax
  jmp (mode_table,x)

mode_table:
  .word mode0, mode1, mode2, mode3, mode4, mode5, mode6, mode7, mode8, mode9

mode0:                    ; busy counting loop
  lda $7E0010
  inc a
  sta $7E0010
  bra mode0

mode1:                    ; sleeps in WAI, counts each wake-up
  wai
  lda $7E0012
  inc a
  sta $7E0012
  bra mode1

mode2:                    ; V-IRQ at line 100
  sep #$20
  .a8
  lda #100
  sta VTIMEL
  stz VTIMEL+1
  lda #$A0
  sta NMITIMEN
  rep #$20
  .a16
m2loop:
  lda $7E0030
  and #$00FF
  bne m2sei
  cli
  bra m2loop
m2sei:
  sei
  bra m2loop

mode3:                    ; spins on a work-RAM byte, never writes
  lda $7E1000
  beq mode3
  bra mode3

mode4:                    ; polls HVBJOY
  sep #$20
  .a8
m4loop:
  lda HVBJOY
  bra m4loop
  .a16

mode5:                    ; runaway: never repeats a state, never writes
  ldx #$0000
m5loop:
  inx
  bra m5loop

mode6:                    ; calls the watchdog stub, counts calls
  jsr target_c
  lda $7E0014
  inc a
  sta $7E0014
  bra mode6

mode7:                    ; bounces
  sep #$30
  .a8
  .i8
  jsr target_a            ; M1X1: native stub
  rep #$20
  .a16
  lda #$2222
  sta $7E0054
  sep #$30
  .a8
  .i8
  jsr target_b            ; native stub, two inline bytes follow
  .byte $FF, $FF
  rep #$30
  .a16
  .i16
  lda #$3333
  sta $7E0056
  jsr target_a            ; M0X0: no variant, interpreted
  lda #$4444
  sta $7E0058
m7end:
  bra m7end

mode8:                    ; marks, then stops for good
  lda #$0001
  sta $7E0016
  stp
  lda #$DEAD
  sta $7E0018
  bra mode8

mode9:                    ; NMI off, then WAI: nothing may wake it
  sep #$20
  .a8
  stz NMITIMEN
  rep #$20
  .a16
m9loop:
  wai
  lda $7E0012
  inc a
  sta $7E0012
  bra m9loop

nmi:
  rep #$20
  .a16
  pha
  sep #$20
  .a8
  lda RDNMI
  rep #$20
  .a16
  lda $7E0020
  inc a
  sta $7E0020
  pla
  rti

irq:
  rep #$20
  pha
  sep #$20
  .a8
  lda TIMEUP
  rep #$20
  .a16
  lda $7E0022
  inc a
  sta $7E0022
  pla
  rti

unused:
  rti

SNES_HEADER "KAVOSET RUNTIME TEST", $20, $07, $00
SNES_VECTORS unused, unused, unused, nmi, irq, reset, unused, unused, nmi, irq
