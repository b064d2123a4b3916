;; print: PRINT, A in decimal without leading zeros
;;   in:   A = value
;;   uses: as print_number, which returns for us
	.area _MODULE
	.globl print_number

print:
	jp print_number
