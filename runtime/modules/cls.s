; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; cls: CLS, blank quarters of the two text rows
;;   in:   A = mask; bit 0 row 0 left, bit 1 row 0 right, bit 2 row 1 left,
;;         bit 3 row 1 right; a 0 bit blanks its 12 cells, a 1 keeps them;
;;         bits 4-7 are ignored; text_col does not move
;;   uses: AF, B, DE
	.area _MODULE
	.globl put_spaces

cls:
	ld b,#12		; put_spaces keeps A, B, D and E, so the rotating
	ld de,#0x0000		; mask and the count last through all four calls
	rrca
	call nc,put_spaces
	ld e,#12
	rrca
	call nc,put_spaces
	ld de,#0x0100
	rrca
	call nc,put_spaces
	ld e,#12
	rrca
	call nc,put_spaces
	ret
