; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; exp: EXP, a single bit: 1 rotated left A times
;;   in:   A
;;   out:  A = 1 << (A mod 8)
;;   uses: AF, B; keeps DE
	.area _MODULE

exp:
	ld b,a
	or a
	ld a,#1			; ld keeps the flags of the test
	ret z
exp_rotate:
	rlca
	djnz exp_rotate
	ret
