; Bank $00: the cartridge's interrupt routine, the menu program's interrupt
; work and the four program trampolines.
.include "kit.inc"
data_bank $00

chunk $8362
jump_table $8362, 5
  .word $838B, $83A2, $83A7, $83AC, $83B1

; I_IRQ: save the registers, call the running program's interrupt work
; through the table on the program-select byte, restore, RTI.
entry I_IRQ, M0X0, irq
entry I_IRQ, M0X1, irq
entry I_IRQ, M1X0, irq
entry I_IRQ, M1X1, irq
block $836C, 52
  rep #$30
  pha
  phx
  phy
  phd
  phb
  lda #$0000
  tcd
  phk
  plb
  sep #$30
  lda $7FFF00
  tax
at $8380
  jsr ($8362,x)
block $8383, 34
  rep #$30
  plb
  pld
  ply
  plx
  pla
at $838A
  rti

; The menu program: acknowledge the timer interrupt, wait for horizontal
; blank, BG1 horizontal scroll from $0214-$0215.
entry bank_00_838B, M1X1, jsr, sched
block $838B, 6
  lda $4211
  bpl $83A1
wait_hblank $8390
block $8395, 16
  lda $0214
  sta $210D
  lda $0215
  sta $210D
block $83A1, 6
  rts

; The trampolines: a long call into the game's own handler at $8006.
.macro trampoline addr, target
  block addr, 8
  jsl target
  block addr + 4, 6
  rts
.endmacro

entry bank_00_83A2, M1X1, jsr
trampoline $83A2, $038006
entry bank_00_83A7, M1X1, jsr
trampoline $83A7, $0D8006
entry bank_00_83AC, M1X1, jsr
trampoline $83AC, $118006
entry bank_00_83B1, M1X1, jsr
trampoline $83B1, $208006

; The differential harness's inputs for these routines.
.include "bank00_cells.inc"
