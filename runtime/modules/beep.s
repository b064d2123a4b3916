;; beep: BEEP, which has no effect; its operand is computed and ignored
;;   in:   A (ignored)
;;   uses: nothing
	.area _MODULE

beep:
	ret
