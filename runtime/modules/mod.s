; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; mod: "%", remainder of the unsigned byte division
;;   in:   A = dividend, H = divisor
;;   out:  A = remainder (divisor 0 gives 0)
;;   uses: AF, HL; keeps DE
	.area _MODULE
	.globl divide

mod:
	call divide
	ld a,h
	ret
