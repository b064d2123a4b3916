; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; dms: DMS, play an inline string of note characters
;;   in:   behind the call a count byte (n - 1), then n note characters
;;   out:  returns behind the block; HL comes back unchanged
;;   uses: AF, BC, DE (play_notes)
	.area _MODULE
	.include "inline.inc"
	.globl play_notes

dms:
	ex (sp),hl
	take_count
	call play_notes		; leaves HL behind the last character
	ex (sp),hl
	ret
