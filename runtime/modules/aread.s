; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; aread: AREAD, pop the top byte of the value stack
;;   in:   vstack_ptr = address of the top element
;;   out:  A = that byte; vstack_ptr moved back one, wrapping from the
;;         first byte of vstack to its last
;;   uses: AF, HL; keeps DE
	.area _MODULE
	.include "target.inc"
	.globl vstack_ptr, vstack

aread:
	ld hl,(vstack_ptr)
	ld a,(hl)
	push af
	ld a,l
	cp #<vstack		; the low byte alone identifies the first slot
	jr nz,aread_down
	ld hl,#vstack+VSTACK_SIZE	; one past the end, so the step below lands on the last
aread_down:
	dec hl
	ld (vstack_ptr),hl
	pop af
	ret
