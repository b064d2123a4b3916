; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; wait: WAIT, A units of waiting after the break test
;;   in:   A = units (0: none)
;;   uses: as wait_units, which returns for us (or ends the program)
	.area _MODULE
	.globl wait_units

wait:
	jp wait_units
