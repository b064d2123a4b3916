; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; cos: COS, clear pixels in a run of columns with one pattern
;;   in:   A = pattern (bit k for row graph_y + k; a 0 bit clears),
;;         H = number of columns - 1 (255 gives 256);
;;         graph_x, graph_y = first column and top row
;;   out:  in each column from graph_x below 120, the rows of the 7-row
;;         window whose pattern bit is 0 are cleared; other pixels stay
;;   uses: AF, BC, DE, HL
	.area _MODULE
	.include "target.inc"
	.include "columns.inc"
	.globl graph_x, shift_pattern, read_column, lcd_address

cos:
	ld de,(graph_x)		; E = x, D = y (the two cells are one word)
	ld b,h
	inc b			; before shift_pattern overwrites H
	cpl			; the bits to clear become 1 ...
	call shift_pattern
	ld a,l			; ... and after shifting 0, with 1 outside the window
	cpl
	ld l,a
	ld a,h
	cpl
	ld h,a
cos_column:
	push bc
	push hl
	ld a,e
	cp #LINE_COLUMNS
	jr nc,cos_next		; past the right edge: nothing to draw
	merge_columns and
	inc e
cos_next:
	pop hl
	pop bc
	djnz cos_column
	ret
