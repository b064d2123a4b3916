; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; poke: POKE, write one column byte at the text cursor
;;   in:   A = column byte (bit 7 is written as 0)
;;   uses: as put_column, which returns for us
	.area _MODULE
	.globl put_column

poke:
	jp put_column
