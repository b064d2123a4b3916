; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; cursor: CURSOR, set the text cursor
;;   in:   A = logical column; 240-255 silence all text output
;;   uses: nothing else
	.area _MODULE
	.globl text_col

cursor:
	ld (text_col),a
	ret
