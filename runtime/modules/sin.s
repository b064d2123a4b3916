; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; sin: SIN, one tone on the speaker
;;   in:   A = half period (0: silence), H = duration (0: nothing)
;;   uses: as tone, which returns for us
	.area _MODULE
	.globl tone

sin:
	jp tone
