; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; beep: BEEP, which has no effect; its operand is computed and ignored
;;   in:   A (ignored)
;;   uses: nothing
	.area _MODULE

beep:
	ret
