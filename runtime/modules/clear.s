; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; clear: CLEAR, fill all 256 array elements (and so the 32 user glyphs)
;;   in:   A = fill value
;;   uses: BC, DE, HL, flags
	.area _MODULE
	.globl array_area

clear:
	ld hl,#array_area
	ld (hl),a
	ld de,#array_area+1
	ld bc,#255
	ldir			; each copy reads the byte just written: a fill
	ret
