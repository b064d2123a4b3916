; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; inkey: INKEY$, the key that is down now; never waits
;;   out:  A = 0 with no key down, or 16 when the key on port 0x13 bit 0
;;         is down; codes 0x80-0xFF rotated left one bit; the values of
;;         the key table; else the ROM's character code, less 0x20 from
;;         0x60 up. Key code 0x51 ends the program.
;;   uses: AF, B, and what the ROM calls change (C survives them); keeps DE,
;;         pushed around each ROM call
;;
;; The key table is a chain of compares that all share one exit, with the
;; value counted up in B between them, entries sorted by value; this keeps
;; each entry at four bytes.
	.area _MODULE
	.globl end_prog
	.include "target.inc"
	.include "keys.inc"

inkey:
	push de
	call ROM_KEY_DOWN
	pop de
	jr c,inkey_down
	ld a,#0x08		; no key the ROM knows: look at the one on port 0x13
	out (P_KEY_SELECT),a
	in a,(P_KEY_EXTRA)
	and #0x01		; the same bit that INT takes last
	ret z
inkey_16:
	ld b,#16
inkey_value:
	ld a,b
	ret
inkey_down:
	rlca			; bit 7 set: return the code rotated
	ret c
	rrca
	cp #0x51
	jp z,end_prog
	ld b,#1
	cp #0x52
	jr z,inkey_value
	inc b			; 2
	cp #0x50
	jr z,inkey_value
	inc b
	inc b			; 4
	cp #0x1F
	jr z,inkey_value
	inc b			; 5
	cp #0x20
	jr z,inkey_value
	ld b,#13
	cp #0x28
	jr z,inkey_value
	inc b			; 14
	cp #0x22
	jr z,inkey_value
	inc b			; 15
	cp #0x21
	jr z,inkey_value
	cp #0x1D		; 16, shared with the port 0x13 key
	jr z,inkey_16
	ld b,#18
	cp #0x1C
	jr z,inkey_value
	rom_character		; anything else: the ROM's character code
