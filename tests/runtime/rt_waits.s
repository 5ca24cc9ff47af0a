; Guest program for the wait-loop shortcuts of the run loop (HiROM, so the
; loops sit at their bank-$C0 addresses). $7E:0040 selects the mode:
;   0: V-IRQ at line 216 sets $D9; the loop at $C0:84B2 waits for it, then
;      clears it and counts frames in $7E:0010.
;   1: a VBlank wait on HVBJOY at $C0:849E, then $7E:0012 = 1 and WAI.
.include "snes.inc"

.segment "CODE"
reset:
  NATIVE_RESET
  ZERO_DP_DB
  lda $7E0040
  bne vff_mode
  lda #216
  sta VTIMEL
  stz VTIMEL+1
  lda #$20                ; V-IRQ only
  sta NMITIMEN
  cli
  jml $C084B2

vff_mode:
  cli
  jml $C0849E

irq:
  sep #$20
  pha
  lda TIMEUP
  lda #$01
  sta $D9
  pla
  rti

unused:
  rti

  .res $049E - (* - reset), $EA
vff_wait:                 ; $C0:849E
  lda HVBJOY
  bpl vff_wait
  lda #$01
  sta $12
vff_sleep:
  wai
  bra vff_sleep

  .res $04B2 - (* - reset), $EA
d9_wait:                  ; $C0:84B2
  lda $D9
  beq d9_wait
  stz $D9                 ; $C0:84B6
  inc $10
  bra d9_wait

.assert vff_wait = $849E, error, "the VBlank wait must sit at $849E"
.assert d9_wait = $84B2, error, "the $D9 wait must sit at $84B2"

SNES_HEADER "KAVOSET WAIT TEST", $21, $07, $00
SNES_VECTORS unused, unused, unused, unused, irq, reset, unused, unused, unused, irq
