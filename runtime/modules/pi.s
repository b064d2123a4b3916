; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; pi: PI, the state of one pixel
;;   in:   A = x, H = y
;;   out:  A = 0 for a clear pixel, mask + 1 for a set one (2, 3, 5, 9, 17,
;;         33 or 65 by y mod 7), 255 outside the 120 x 14 display
;;   uses: AF, BC, HL; keeps DE
	.area _MODULE
	.globl pixel_address, read_column

pi:
	call pixel_address
	jr c,pi_inside
	ld a,#255
	ret
pi_inside:
	call read_column	; keeps H, the mask
	and h
	ret z
	inc a			; so that a set pixel at row 0 is not 1
	ret
