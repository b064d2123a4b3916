; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; abs: ABS, the magnitude of A read as a signed byte
;;   in:   A = value
;;   out:  A = A for 0-127, 0 - A for 128-255 (128 stays 128)
;;   uses: AF; keeps DE
	.area _MODULE

abs:
	rlca			; sign into carry without touching the other bits
	jr nc,abs_plus
	rrca
	neg
	ret
abs_plus:
	rrca
	ret
