; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; rnd: RND, a pseudo-random byte below a bound
;;   in:   A = bound (0: any byte)
;;   out:  A = high byte of the next seed, drawn again until it is below the
;;         bound; rnd_seed = 261 * rnd_seed + 1 mod 65536 per draw
;;   uses: AF, C, HL; keeps DE
;;
;; 261 and 1 give the full period of 65536, so every bound is met within a
;; bounded number of draws.
	.area _MODULE
	.globl rnd_seed

rnd:
	ld c,a
rnd_draw:
	push de
	ld de,(rnd_seed)
	ld h,e			; HL = 256 * seed + 1
	ld l,#1
	add hl,de		; + 5 * seed
	add hl,de
	add hl,de
	add hl,de
	add hl,de
	pop de
	ld a,h
	ld (rnd_seed),hl
	inc c
	dec c			; bound 0 takes any value
	ret z
	cp c
	ret c
	jr rnd_draw
