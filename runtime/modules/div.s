; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; div: "/", unsigned byte division
;;   in:   A = dividend, H = divisor
;;   out:  A = quotient, H = remainder (divisor 0: 255 and 0)
;;   uses: as divide, which keeps DE and returns for us
	.area _MODULE
	.globl divide

div:
	jp divide
