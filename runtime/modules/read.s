; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; read: READ, the next DATA byte
;;   in:   datap = address of the byte
;;   out:  A = that byte; datap one on (there is no end mark)
;;   uses: A, HL; keeps DE
	.area _MODULE
	.globl datap

read:
	ld hl,(datap)
	ld a,(hl)
	inc hl
	ld (datap),hl
	ret
