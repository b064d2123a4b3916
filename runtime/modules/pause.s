; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; pause: PAUSE, wait A units, but only while a key is held
;;   in:   A = units
;;   uses: AF, BC (and what wait_units uses); ends the program on break,
;;         tested only when a key is down
	.area _MODULE
	.globl wait_units
	.include "target.inc"

pause:
	ld c,a			; the ROM keeps C
	call ROM_KEY_DOWN
	ret nc
	ld a,c
	jp wait_units
