; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; troff: TROFF, clear one pixel
;;   in:   A = x, H = y; outside 120 x 14 nothing changes
;;   uses: AF, BC, HL
	.area _MODULE
	.include "columns.inc"
	.globl pixel_address, read_column, lcd_address

troff:
	call pixel_address	; A = column, H = mask
	ret nc
	ld b,a
	ld a,h
	cpl
	ld h,a
	ld a,b
	merge_column and, h
	ret
