; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; input: INPUT, the key that ROM 0xBCFD reports
;;   out:  A = the value of the key table for input, else the ROM's
;;         character code, less 0x20 from 0x60 up. Key code 0x52 ends the
;;         program.
;;   uses: AF, B, and what the ROM calls change (C survives them); keeps DE,
;;         pushed around each ROM call
;;
;; As in inkey, the table is a chain of compares that share one exit, with
;; the value counted up in B between them, entries sorted by value.
	.area _MODULE
	.globl end_prog
	.include "target.inc"
	.include "keys.inc"

input:
	push de
	call ROM_KEY_WAIT
	pop de
	cp #0x52
	jp z,end_prog
	ld b,#2
	cp #0x50
	jr z,input_value
	inc b			; 3
	cp #0xD0
	jr z,input_value
	inc b			; 4
	cp #0x1F
	jr z,input_value
	inc b			; 5
	cp #0x20
	jr z,input_value
	inc b			; 6
	cp #0xA8
	jr z,input_value
	inc b
	inc b			; 8
	cp #0x19
	jr z,input_value
	inc b			; 9
	cp #0x01
	jr z,input_value
	inc b			; 10
	cp #0x33
	jr z,input_value
	inc b			; 11
	cp #0xB3
	jr z,input_value
	inc b			; 12
	cp #0x28
	jr z,input_value
	inc b			; 13
	cp #0x22
	jr z,input_value
	inc b			; 14
	cp #0x21
	jr z,input_value
	ld b,#20
	cp #0xBC
	jr z,input_value
	rom_character		; anything else: the ROM's character code
input_value:
	ld a,b
	ret
