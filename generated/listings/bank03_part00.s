; Program 2, bank $03, $8000-$87FF: the entry vectors, the timer interrupt
; handler and the sprite-hiding routines. The start-up $8015, the frame
; work $8205, the vertical-blank handler $8308/$84B7, the pause request
; $8555 and the next game state $87D3 keep their hand-written bodies
; (generated/bank03_part00_v2.cpp): their descriptions give no addresses
; inside them, and the instruction sequences written from them do not end
; where the next entries begin.
.include "kit.inc"
data_bank $03

chunk $8000
; The vectors: start, vertical blank, timer interrupt.
entry fn_03_8000, M1X1, jmp, endless
block $8000, 3
  jmp $8015
entry fn_03_8003, M1X1, jsl
block $8003, 3
  jmp $8308
entry bank_03_8006, M1X1, jsl, sched
block $8006, 3
  jmp $850D

chunk $850D
; The timer interrupt: one background's horizontal scroll at the split line.
block $850D
  phb
  phk
  plb
  lda $4211
  bpl :++
blk
  lda $0EDE
  beq :++
blk
  lda $0ED1
  beq :+
wait_hblank_here
blk
  lda $0EFD
  sta $210F
  lda $0EFE
  sta $210F
  bra :++
: wait_hblank_here
blk
  lda $0EEE
  sta $2111
  lda $0EEF
  sta $2111
: blk
  plb
  rtl
at $8545
interpreted fn_03_8545, $8545

; X from 0 to $3C in steps of 4: $F0 into n vertical positions 64 bytes apart
; from pos + X, 0 into n high-bit bytes from high + X; RTS.
.macro hide_entries n, pos, high
  ldx #$00
: blk
  lda #$F0
  .repeat n, k
    sta pos + $40 * k,x
  .endrepeat
  .repeat n, k
    stz high + $40 * k,x
  .endrepeat
  inx
  inx
  inx
  inx
  cpx #$40
  bne :-
  blk
  rts
.endmacro

chunk $85BE
; A lone RTS, the shared return of $8555.
entry fn_03_85BE, M1X1, jsr
block $85BE
  rts
; The long-call form of $85F8.
entry bank_03_85BF, M1X1, jsl
block $85BF
  jsr $85F8
blk
  rtl
; $0B62-$0B6A with the direct page at $0B00, then the sprite entries.
entry fn_03_85C3, M1X1, jsr
block $85C3
  phd
  lda #$0B
  xba
  lda #$00
  tcd
  lda #$90
  sta $62
  lda #$94
  sta $63
  lda #$98
  sta $64
  lda #$9C
  sta $65
  lda #$A0
  sta $66
  lda #$A4
  sta $67
  lda #$A8
  sta $68
  lda #$AC
  sta $69
  lda #$58
  sta $6A
  pld
  lda $96
  bne $8635
; Ten entries when $0E67 is set, else all of them.
entry fn_03_85F3, M1X1, jsr
block $85F3
  lda $0E67
  bne $866C
; All 128 entries: vertical position $F0, high bits 0.
entry bank_03_85F8, M1X1, jsr
block $85F8
  hide_entries 8, $0801, $0C00
; Entries 16-127 only.
block $8635
  hide_entries 7, $0841, $0C40
; Ten vertical positions: entries 20, 21 and 44-51.
entry fn_03_866C, M1X1, jsr
block $866C
  lda #$F0
  .repeat 2, k
    sta $0851 + 4 * k
  .endrepeat
  .repeat 8, k
    sta $08B1 + 4 * k
  .endrepeat
  rts
at $868D
interpreted fn_03_868D, $868D
interpreted fn_03_86B4, $86B4

chunk $86D9
; Start newly pressed on either pad.
entry fn_03_86D9, M1X1, jsr
block $86D9
  lda $0FF6
  ora $0FF7
  and #$10
  beq $871A
blk
  jmp $87D3
interpreted fn_03_871A, $871A
interpreted fn_03_87A4, $87A4
interpreted fn_03_825F, $825F
