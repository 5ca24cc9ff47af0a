; Guest routines for the yield-address paths of the run loop, at fixed
; addresses in bank $00 (the tests enter them directly):
;   $8000 waits with LDA $0080 / BNE on the scheduler's flag
;   $8010 polls $7E:1000 without writing (a stable poll)
;   $8020 waits for a joypad press on $4218/$4219
;   $8030 calls $8040, whose translated stand-in falls back to the
;         interpreter; $8040 raises the flag $0082 and jumps to $8050,
;         the yield address; $8050 marks $0084 (only if no one yields)
.include "snes.inc"

.segment "CODE"
flag_wait:                ; $8000
  lda a:$0080
  bne flag_wait
  bra flag_wait
  .res 16 - (* - flag_wait), $EA
stable_poll:              ; $8010
  lda $7E1000
  beq stable_poll
  bra stable_poll
  .res 16 - (* - stable_poll), $EA
joypad_wait:              ; $8020
  lda $4218
  bne joypad_done
  lda $4219
  beq joypad_wait
joypad_done:
  bra joypad_wait
  .res 16 - (* - joypad_wait), $EA
nested_outer:             ; $8030
  jsr nested_inner
  bra nested_outer
  .res 16 - (* - nested_outer), $EA
nested_inner:             ; $8040
  sep #$20
  .a8
  lda #$01
  sta a:$0082
  jmp nested_target
  .res 16 - (* - nested_inner), $EA
nested_target:            ; $8050
  lda #$77
  sta a:$0084
  bra nested_target

reset:
  NATIVE_RESET
stop:
  bra stop

unused:
  rti

.assert flag_wait = $8000, error
.assert nested_target = $8050, error

SNES_HEADER "KAVOSET YIELD TEST", $20, $07, $00
SNES_VECTORS unused, unused, unused, unused, unused, reset, unused, unused, unused, unused
