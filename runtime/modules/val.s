; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; val: VAL, exchange the 27 variables with the second bank
;;   out:  @, A .. Z and alt_vars changed places, byte for byte
;;   uses: AF, BC, DE, HL
	.area _MODULE
	.globl var_at, alt_vars

val:
	ld b,#27
	ld hl,#var_at
	ld de,#alt_vars
val_swap:
	ld c,(hl)
	ld a,(de)
	ld (hl),a
	ld a,c
	ld (de),a
	inc de
	inc hl
	djnz val_swap
	ret
