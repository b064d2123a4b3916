; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; print: PRINT, A in decimal without leading zeros
;;   in:   A = value
;;   uses: as print_number, which returns for us
	.area _MODULE
	.globl print_number

print:
	jp print_number
