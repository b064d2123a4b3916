; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; peek: PEEK, the byte of a display column
;;   in:   A = logical column 0-239
;;   out:  A = the column byte as the display holds it
;;   uses: as read_column, which keeps DE and returns for us
	.area _MODULE
	.globl read_column

peek:
	jp read_column
