; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; chr: CHR$, draw the glyph of character code A at the text cursor
;;   in:   A = character code (0x00-0x1F are the glyphs in the array)
;;   uses: as put_char, which returns for us
	.area _MODULE
	.globl put_char

chr:
	jp put_char
