; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; printstr: a quoted text, drawn from inline character codes
;;   in:   behind the call a count byte (n - 1), then n character codes
;;   out:  returns behind the block; HL comes back unchanged
;;   uses: AF, BC, DE, alternate AF (put_char)
	.area _MODULE
	.include "inline.inc"
	.globl put_char

printstr:
	ex (sp),hl		; HL at the count byte
	take_count
printstr_char:
	ld a,(hl)
	inc hl
	push bc
	push hl			; put_char does not keep HL or BC
	call put_char
	pop hl
	pop bc
	djnz printstr_char
	ex (sp),hl
	ret
