; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; tron: TRON, set one pixel
;;   in:   A = x, H = y; outside 120 x 14 nothing changes
;;   uses: AF, BC, HL
	.area _MODULE
	.include "columns.inc"
	.globl pixel_address, read_column, lcd_address

tron:
	call pixel_address	; A = column, H = mask
	ret nc
	merge_column or, h
	ret
