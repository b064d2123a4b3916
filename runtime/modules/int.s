; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; int: INT, eight key bits read straight from the keyboard matrix
;;   out:  A, from bit 7 down: line 0x40 bit 5, line 0x10 bit 3, line 0x10
;;         bit 7, line 0x08 bit 4, line 0x40 bit 3, line 0x20 bit 4,
;;         line 0x80 bit 4, port 0x13 bit 0 (under line 0x08); bits as the
;;         ports give them. The break bit (port 0x1F bit 7) ends the
;;         program before any line is read. Port 0x11 is left at 0x80.
;;   uses: AF, BC, HL; keeps DE
;;
;; Each bit is rotated into the carry and then into C from the right, so
;; the first bit taken ends up as bit 7. short_delay gives the matrix time
;; to settle after each line select and changes only B.
	.area _MODULE
	.include "target.inc"
	.globl end_prog, short_delay

	; A = the bits of matrix line LINE, once they have settled.
	.macro	read_line line
	ld a,#line
	out (P_KEY_SELECT),a
	call short_delay
	in a,(P_KEY_LINES)
	.endm

	; Bit 4 of A into C from the right.
	.macro	take_bit4
	rlca
	rlca
	rlca
	rlca
	rl c			; bit 4
	.endm

int:
	in a,(P_BREAK)
	rlca
	jp c,end_prog
	ld c,#0
	read_line 0x40
	ld l,a			; its bit 3 is taken fifth
	rlca
	rlca
	rlca
	rl c			; bit 5
	read_line 0x10
	ld h,a
	rrca
	rrca
	rrca
	rrca
	rl c			; bit 3
	ld a,h
	rlca
	rl c			; bit 7
	read_line 0x08
	take_bit4
	in a,(P_KEY_EXTRA)		; still under line 0x08; its bit 0 is taken last
	ld h,a
	ld a,l
	rrca
	rrca
	rrca
	rrca
	rl c			; bit 3 of line 0x40
	read_line 0x20
	take_bit4
	read_line 0x80
	take_bit4
	ld a,h
	rrca			; port 0x13 bit 0 into the carry
	ld a,c
	rla			; and in as bit 0 of the result
	ret
