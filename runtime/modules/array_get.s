; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; array_get: address of an array element for the "=" value list
;;   in:   A = index
;;   out:  DE = address of element A; HL = A (H = 0)
;;   uses: DE, HL, flags
	.area _MODULE
	.globl array_area

array_get:
	ld hl,#array_area
	ld e,a
	ld d,#0
	add hl,de
	ex de,hl		; the compiled stores go through DE
	ret
