; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; on: ON, set the graphic origin of GRAD and COS
;;   in:   A = column (graph_x), H = row offset (graph_y)
;;   uses: A
	.area _MODULE
	.globl graph_x, graph_y

on:
	ld (graph_x),a
	ld a,h
	ld (graph_y),a
	ret
