; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; sgn: SGN, the sign of A read as a signed byte
;;   in:   A
;;   out:  A = 0 for 0, 1 for 1-127, 255 for 128-255
;;   uses: AF; keeps DE
	.area _MODULE

sgn:
	or a
	ret z
	rlca			; sign into carry
	ld a,#1
	ret nc
	ld a,#255
	ret
