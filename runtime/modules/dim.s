; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; dim: DIM, push A on the value stack
;;   in:   A = value
;;   out:  vstack_ptr one on, wrapping from the last byte of vstack to the
;;         first; the byte stored there (the 129th push overwrites the oldest)
;;   uses: HL (AF comes back as it went in)
	.area _MODULE
	.include "target.inc"
	.globl vstack_ptr, vstack

dim:
	push af
	ld hl,(vstack_ptr)
	inc hl
	ld a,l
	cp #<(vstack+VSTACK_SIZE)	; one past the end; the low byte is enough
	jr nz,dim_store
	ld hl,#vstack
dim_store:
	ld (vstack_ptr),hl
	pop af
	ld (hl),a
	ret
