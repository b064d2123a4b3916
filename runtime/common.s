;; CommonModule: the fixed block at 0x0100-0x0690 that starts every image.
;; Layout only for now: every routine is a zero filler of its final size so
;; that each label, table and RAM cell already sits at its binding address.
	.module	common
	.area	_CODE

image_entry::
	jp	start_prog

;; ---------------------------------------------------------------- RAM
saved_sp::	.dw	0
model::		.db	0
font_bank::	.db	0
font_base::	.dw	0
graph_x::	.db	0
graph_y::	.db	0
note_len::	.db	0
datap::		.dw	0
vstack_ptr::	.dw	0
rnd_seed::	.dw	0xFFFF
text_col::	.db	0
var_at::	.db	0
var_a::
	.rept	26
	.db	0
	.endm
alt_vars::
	.rept	27
	.db	0
	.endm
array_area::
	.rept	256
	.db	0
	.endm
vstack::
	.rept	128
	.db	0
	.endm

;; ---------------------------------------------------------------- code
init_runtime::
	.rept	70
	.db	0
	.endm
find_font::
	.rept	38
	.db	0
	.endm
match_font_probe::
	.rept	17
	.db	0
	.endm
clear_display::
	.rept	45
	.db	0
	.endm
	ld	a,#0xF8
	out	(0x50),a
	ret
model_codes::
	.db	0, 1, 2
font_probe::
	.db	0x3E, 0x51, 0x49, 0x45, 0x3E
put_spaces::
	.rept	12
	.db	0
	.endm
print_number::
	.rept	36
	.db	0
	.endm
put_char::
	.rept	93
	.db	0
	.endm
draw_glyph::
	.rept	32
	.db	0
	.endm
put_column::
	.rept	26
	.db	0
	.endm
lcd_address::
	.rept	149
	.db	0
	.endm
column_map::
	.db	0,1,2,3,4,6,7,8,9,10,12,13
	.db	14,15,16,18,19,20,21,22,24,25,26,27
	.db	28,30,31,32,33,34,36,37,38,39,40,42
	.db	43,44,45,46,48,49,50,51,52,54,55,56
	.db	57,58,60,61,62,63,64,66,67,68,69,70
	.db	72,73,74,75,76,78,79,80,81,82,84,85
	.db	86,87,88,90,91,92,93,94,96,97,98,99
	.db	100,102,103,104,105,106,108,109,110,111,112,114
	.db	115,116,117,118,120,121,122,123,124,126,127,128
	.db	129,130,132,133,134,135,136,138,139,140,141,142
char_substitutes::
	.db	0x30, 0xF2, 0xF3, 0xF4, 0xF1, 0xE8, 0xE9, 0xEA, 0xEB, 0x10
	.db	0x00, 0x00, 0x00, 0x7E
extra_glyphs::
	.db	0x63, 0x41, 0x41, 0x41, 0x63
	.db	0x41, 0x3F, 0x01, 0x3F, 0x41
	.db	0x10, 0x20, 0x7F, 0x01, 0x01
read_column::
	.rept	10
	.db	0
	.endm
shift_pattern::
	.rept	22
	.db	0
	.endm
pixel_address::
	.rept	30
	.db	0
	.endm
bit_masks::
	.db	0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40
play_notes::
	.rept	35
	.db	0
	.endm
note_table::
	.db	4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192
	.db	0, 0, 0
	.db	127, 119, 112, 105, 99, 93, 87
	.db	81, 76, 71, 67, 62, 58, 53
	.db	51, 47, 44, 41, 38, 36, 33
	.db	31, 28, 26, 24, 22, 20, 19
add_a_to_hl::
	.rept	5
	.db	0
	.endm
tone::
	.rept	37
	.db	0
	.endm
tone_half::
	.rept	11
	.db	0
	.endm
shl_hl_6::
	.rept	6
	.db	0
	.endm
shl_hl_2::
	.rept	3
	.db	0
	.endm
shl_hl_1::
	.rept	5
	.db	0
	.endm
wait_units::
	.rept	26
	.db	0
	.endm
short_delay::
	.rept	5
	.db	0
	.endm
divide::
	.rept	19
	.db	0
	.endm
end_prog::
	.rept	13
	.db	0
	.endm
start_prog::
	.rept	4
	.db	0
	.endm
restart_prog::
	.rept	7
	.db	0
	.endm
