; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; grad: GRAD, draw an inline run of column patterns at the graphic origin
;;   in:   behind the call a count byte (n - 1), then n patterns (bit k for
;;         row graph_y + k, bit 7 ignored); graph_x = first column
;;   out:  pattern pixels set from graph_x rightwards; columns at 120 and
;;         beyond are skipped; returns behind the block, HL unchanged
;;   uses: AF, BC, DE
	.area _MODULE
	.include "inline.inc"
	.include "target.inc"
	.include "columns.inc"
	.globl graph_x, shift_pattern, read_column, lcd_address

grad:
	ex (sp),hl		; HL at the count byte
	ld de,(graph_x)		; E = x, D = y (the two cells are one word)
	take_count
grad_pattern:
	ld a,(hl)
	push bc
	push hl
	call shift_pattern	; L = part in line 0, H = part in line 1
	ld a,e
	cp #LINE_COLUMNS
	jr nc,grad_next		; past the right edge: pass the data over
	merge_columns or
	inc e
grad_next:
	pop hl
	pop bc
	inc hl
	djnz grad_pattern
	ex (sp),hl
	ret
