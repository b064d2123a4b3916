; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; lprint: LPRINT, A in decimal with at least two digits
;;   in:   A = value
;;   uses: as print_number, which returns for us
	.area _MODULE
	.globl print_number, put_char

lprint:
	cp #10
	jp nc,print_number
	push af
	ld a,#0x30		; the leading "0"
	call put_char
	pop af
	jp print_number
