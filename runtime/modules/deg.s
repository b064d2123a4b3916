; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; deg: DEG, write an inline run of column bytes at the text cursor
;;   in:   behind the call a count byte (n - 1), then n column bytes
;;   out:  returns behind the block; HL comes back unchanged
;;   uses: AF, BC, alternate AF (put_column)
	.area _MODULE
	.include "inline.inc"
	.globl put_column

deg:
	ex (sp),hl		; HL at the count byte
	take_count
deg_loop:
	ld a,(hl)
	inc hl
	push bc
	call put_column		; keeps HL
	pop bc
	djnz deg_loop
	ex (sp),hl
	ret
