; Self-checking guest program for the interpreter. It runs from reset to
; STP on a flat bus; the word at $00:0000 ends as $600D, or as the number of
; the first check that failed.
; The harness raises interrupts from the request byte at $0006: 1 an NMI
; once the CPU waits, 2 an IRQ held while the byte stays 2, 3 the same IRQ
; but raised only once the CPU waits.
.include "snes.inc"

RESULT   = $0000
NMICOUNT = $0002
COPCOUNT = $0004
REQUEST  = $0006
IRQCOUNT = $0008
BRKCOUNT = $000A
TMP      = $0010
PTR      = $0020
DST      = $0300
WORD     = $0400

; Branch on equal past a failure exit that stores the check number.
.macro FAILNE id
  .local ok
  beq ok
  lda #id
  jmp fail
ok:
.endmacro

.segment "CODE"
reset:
  .a8
  .i8
  sei
  ; Emulation mode: BRK and COP push a four-byte frame that RTI takes back.
  tsx
  stx TMP
  .byte $00, $00            ; BRK, signature byte
  tsx
  cpx TMP
  FAILNE 1
  .byte $02, $00            ; COP: vector $FFE4 in emulation mode too
  tsx
  cpx TMP
  FAILNE 2
  lda COPCOUNT
  cmp #1
  FAILNE 3

  clc
  xce                       ; native
  rep #$30
  .a16
  .i16
  ldx #$1FFF
  txs
  lda #0
  tcd

  ; 16-bit loop: 1 + 2 + ... + 100
  lda #0
  ldx #100
sum_loop:
  stx TMP
  clc
  adc TMP
  dex
  bne sum_loop
  cmp #5050
  FAILNE 4

  ; Decimal mode at 16 bits.
  sed
  clc
  lda #$1234
  adc #$4321
  cld
  cmp #$5555
  FAILNE 5
  sed
  sec
  lda #$1000
  sbc #$0001
  cld
  cmp #$0999
  FAILNE 6

  ; Decimal mode at 8 bits with the carry running into the next add.
  sep #$20
  .a8
  sed
  clc
  lda #$99
  adc #$01
  lda #$00
  adc #$00
  cld
  cmp #$01
  FAILNE 7
  rep #$20
  .a16

  ; Block move of eight bytes from bank 1.
  lda #7
  ldx #.loword(table)
  ldy #DST
  .byte $54, $00, ^table    ; MVN: destination bank, source bank
  lda DST+6
  cmp #$7766
  FAILNE 8

  ; Long call into bank 1.
  jsl far_sum
  cmp #$01DC
  FAILNE 9

  ; Stack-relative addressing.
  pea $1234
  pea $5678
  lda 3,s
  cmp #$1234
  FAILNE 10
  pla
  pla
  lda #$BEEF
  sta WORD
  pea WORD
  ldy #0
  lda (1,s),y
  cmp #$BEEF
  FAILNE 11
  pla

  ; Long indirect indexed.
  lda #.loword(table)
  sta PTR
  sep #$20
  .a8
  lda #^table
  sta PTR+2
  rep #$20
  .a16
  ldy #4
  lda [PTR],y
  cmp #$5544
  FAILNE 12

  lda #$1280
  xba
  cmp #$8012
  FAILNE 13

  ; Shift-and-add multiply: 123 * 45.
  lda #123
  sta TMP
  lda #45
  sta TMP+2
  lda #0
mul_loop:
  lsr TMP+2
  bcc mul_skip
  clc
  adc TMP
mul_skip:
  asl TMP
  ldx TMP+2
  bne mul_loop
  cmp #5535
  FAILNE 14

  ; WAI woken by an NMI.
  lda #1
  sta REQUEST
  wai
  stz REQUEST
  lda NMICOUNT
  cmp #1
  FAILNE 15

  ; WAI woken by an IRQ with I clear: the handler runs, then execution
  ; continues after the WAI.
  cli
  lda #3
  sta REQUEST
  wai
  sei
  lda IRQCOUNT
  cmp #1
  FAILNE 16

  ; WAI woken by a masked IRQ: execution simply resumes; CLI then takes it.
  lda #2
  sta REQUEST
  wai
  lda IRQCOUNT
  cmp #1
  FAILNE 17
  cli
  nop
  sei
  lda IRQCOUNT
  cmp #2
  FAILNE 18

  ; Jump tables in the program bank.
  ldx #2
  jsr (jtab,x)
  cmp #$0011
  FAILNE 19

  ; 8-bit index registers wrap and keep a zero high byte.
  sep #$10
  .i8
  ldx #$FF
  inx
  FAILNE 20
  rep #$10
  .i16

  lda #$4242
  sta TMP
  pei (TMP)
  lda #0
  pla
  cmp #$4242
  FAILNE 21

  ; Native BRK through $FFE6.
  tsc
  sta TMP
  .byte $00, $00
  tsc
  cmp TMP
  FAILNE 22
  lda BRKCOUNT
  cmp #1
  FAILNE 23

  ; Bit tests and the read-modify-write bit instructions.
  lda #$00F0
  sta TMP
  lda #$000F
  tsb TMP
  lda TMP
  cmp #$00FF
  FAILNE 24
  lda #$0003
  trb TMP
  lda TMP
  cmp #$00FC
  FAILNE 25

  lda #$600D
  sta RESULT
  stp

fail:
  rep #$30
  .a16
  .i16
  and #$00FF
  sta RESULT
  stp

jret0:
  lda #$0010
  rts
jret1:
  lda #$0011
  rts

nmi:
  inc NMICOUNT
  rti
irq:
  stz REQUEST               ; acknowledge the source
  inc IRQCOUNT
  rti
cop_handler:
  inc COPCOUNT
  rti
brk_handler:
  inc BRKCOUNT
  rti
ebrk:
  rti

.segment "RODATA"
jtab:
  .word jret0, jret1

.segment "BANK1"
table:
  .byte $00, $11, $22, $33, $44, $55, $66, $77

; Sum of the table's eight bytes, read through DB = bank 1.
far_sum:
  phb
  phk
  plb
  ldx #0
  lda #0
@loop:
  sta TMP
  lda .loword(table),x
  and #$00FF
  clc
  adc TMP
  inx
  cpx #8
  bne @loop
  plb
  rtl

SNES_HEADER "INTERP816 SELFTEST", $20, $07, $00
SNES_VECTORS cop_handler, brk_handler, ebrk, nmi, irq, reset, ebrk, ebrk, nmi, ebrk
