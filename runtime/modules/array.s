; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; array: SQR and "{", read one array element
;;   in:   A = index
;;   out:  A = array_area[index]
;;   uses: AF, BC, HL; keeps DE (the array value list holds an address there)
	.area _MODULE
	.globl array_area

array:
	ld hl,#array_area
	ld b,#0
	ld c,a
	add hl,bc
	ld a,(hl)
	ret
