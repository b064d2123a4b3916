; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; stop: STOP, wait for a fresh key press
;;   out:  returns once a key goes down after all keys were up; key code
;;         0x52 ends the program instead
;;   uses: AF and what the ROM uses
	.area _MODULE
	.globl end_prog
	.include "target.inc"

stop:
	call ROM_KEY_DOWN	; a key already held does not count
	jr c,stop
stop_press:
	call ROM_KEY_DOWN
	jr nc,stop_press
	cp #0x52
	ret nz
	jp end_prog
