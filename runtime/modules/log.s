; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; log: LOG, the number of the lowest 1 bit
;;   in:   A
;;   out:  A = 0-7 (0 gives 0)
;;   uses: AF, L; keeps DE
	.area _MODULE

log:
	ld l,a
	ld a,#255
log_shift:
	inc a
	srl l
	ret c			; that was the lowest 1
	jr nz,log_shift		; none left: 0 gives 0
	ret
