; Program 2, bank $03, $F000-$F7FF: the long chain $F003-$F2F6 with its
; shared short routines, the pair $F358/$F3AC and the second chain
; $F710-$F7DC.
.include "kit.inc"
data_bank $03

; ---- Long chain head $F003 --------------------------------------------------------
; $EF94's code runs on to $F002 (its window's); $F003 starts the chain.

chunk $F003
CHAIN_F003_ENTRIES = 1
CHAIN_F003_LO = $F003
CHAIN_F003_HI = $F003
.include "chain_f003.inc"
