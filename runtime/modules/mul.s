; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; mul: "*", product modulo 256 by shift and add
;;   in:   A = left, H = right
;;   out:  A = A * H mod 256
;;   uses: AF, HL; keeps DE
	.area _MODULE

mul:
	ld l,a
	xor a
mul_bit:
	srl l			; lowest bit of the left operand first
	jr nc,mul_zero
	add a,h
	jr mul_double		; the add's flags must not reach the test below
mul_zero:
	ret z			; no bits left
mul_double:
	sla h
	jr mul_bit
