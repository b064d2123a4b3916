; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; array_set: store an inline block of bytes into the array
;;   in:   A = first index; behind the call a count byte (n - 1), then n bytes
;;   out:  elements A .. A + n - 1 hold the bytes; returns behind the block
;;   uses: AF, B, DE; HL comes back unchanged
	.area _MODULE
	.include "inline.inc"
	.globl array_area

array_set:
	ex (sp),hl		; HL at the count byte, caller's HL on the stack
	push hl
	ld hl,#array_area
	ld e,a
	ld d,#0
	add hl,de
	ex de,hl		; DE = first element
	pop hl
	take_count
array_set_loop:
	ld a,(hl)
	inc hl
	ld (de),a
	inc de
	djnz array_set_loop
	ex (sp),hl		; return address behind the block
	ret
