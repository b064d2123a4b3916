; Part of the runtime that tobz copies into every image; images, this code included, belong to their authors.
;; CommonModule: the fixed block at 0x0100-0x0690 that starts every image.
;;
;; The compiler copies these 1425 bytes unchanged in front of every program, so every routine,
;; table and RAM cell below sits at an address that generated code and the RuntimeModules know
;; by number. Each routine therefore has an exact size, given in its header: one byte more or
;; less moves every label after it, and the runtime build refuses the block. Where two
;; instruction sequences would do, the one that keeps the routine at its size was taken; the
;; comments say so where it is not the obvious one.
;;
;; Register conventions: a value is one byte in A; a second operand arrives in H. Yes/no comes
;; back in the carry flag. Routines keep DE unless their header says otherwise, because the
;; array value list holds an element address in DE while it evaluates the next value.
;; Interrupts are touched only around the ROM bank switch that shows the font.

	.module	common
	.area	_CODE

;; The machine's facts by name: ROM entries (ROM_*), the system byte (SYS_BYTE), the ports
;; (P_*) and the display's measures. tobz_runtime_gen writes target.inc from target/equates.h.
	.include "target.inc"

image_entry::
	jp	start_prog

;; ============================================================ RAM
;; Part of the image: these bytes are the cells' values at load.

saved_sp::	.dw	0		; SP as the system called us; end and restart reload it
model::		.db	0		; model code from the ROM: selects the display ports
font_bank::	.db	0		; value for P_ROMBANK while the font is read
font_base::	.dw	0		; glyph of code c at font_base + 5*c in the ROM window
graph_x::	.db	0		; graphic origin; cos/grad load x and y as one word,
graph_y::	.db	0		;   so these two stay adjacent in this order
note_len::	.db	0		; duration of the following notes of play_notes
datap::		.dw	0		; next DATA byte
vstack_ptr::	.dw	0		; top element of vstack
rnd_seed::	.dw	0xFFFF		; the only non-zero RAM bytes of the image
text_col::	.db	0		; text cursor, logical column 0-239; 240 up: no text
var_at::	.db	0		; variable @; A..Z follow, address = char + 0xD3
var_a::
	.rept	26
	.db	0
	.endm
alt_vars::				; second bank of @, A..Z for module val
	.rept	27
	.db	0
	.endm
array_area::				; elements 0-159 double as glyphs of codes 0-31
	.rept	256
	.db	0
	.endm
vstack::				; ring of VSTACK_SIZE (128) bytes for dim/aread
	.rept	VSTACK_SIZE
	.db	0
	.endm
VSTACK_TOP	= vstack + VSTACK_SIZE - 1	; 0x02C8, where an empty stack points
INIT_CLEAR	= 283			; text_col up to array element 227 (0x0112-0x022C)

;; ============================================================ start-up

;; init_runtime: set the RAM up for a run, clear the display, find the font.
;;   at 0x02C9, 70 bytes
;;   in:  -
;;   out: model, font_bank, font_base, cells reset as a fresh run needs them
;;   uses: everything
;; Runs into find_font for the second search.
init_runtime::
	ld	b,#7
	ld	de,#0x0017
	ld	hl,#model_codes-4	; 0x0374: the F8 D3 50 C9 00 01 02 stretch below
	call	ROM_MODEL
	ld	a,(hl)			; HL now points at the model code
	ld	(model),a
	ld	hl,#font_bank		; write through HL: A must keep the model
	ld	(hl),#FONT_BANK0		; model 0 has the font in bank 1
	or	a
	jr	z,1$
	ld	(hl),#FONT_BANK		; every other model in bank 4
	cp	#MODEL_POWER
	jr	nz,1$
	dec	a			; model 2 is told that a program runs
	out	(P_POWER),a
1$:	call	clear_display
	ld	hl,#text_col		; zero text_col..array element 227 with an overlapping
	ld	de,#text_col+1		;   ldir that copies the 0 forward
	ld	bc,#INIT_CLEAR-1
	ld	(hl),#0
	ldir
	ld	hl,#VSTACK_TOP
	ld	(vstack_ptr),hl
	ld	a,#120			; origin below the display: cos/grad draw nothing
	ld	(graph_y),a
	call	find_font
	ld	a,h
	or	l
	ret	nz
	ld	a,#FONT_BANK		; not found: try bank 4 once more
	ld	(font_bank),a
	; runs into find_font

;; find_font: search the ROM window for the digit zero of the font.
;;   at 0x030F, 38 bytes
;;   in:  font_bank
;;   out: HL = font_base when found (font_base set), HL = 0 when not (font_base kept)
;;   uses: everything; interrupts are enabled on return
find_font::
	di				; no interrupt may see the font bank switched in
	in	a,(P_ROMBANK)
	push	af			; the caller's bank, for the way out
	ld	a,(font_bank)
	out	(P_ROMBANK),a
	ld	hl,#ROM_WINDOW
1$:	push	hl
	call	match_font_probe
	pop	hl
	jr	nc,2$
	inc	hl
	ld	a,h			; HL wraps to 0 behind 0xFFFF
	or	l
	jr	nz,1$
	jr	3$			; HL = 0: not found
2$:	ld	de,#-0xF0		; the probe is glyph 0x30, 48*5 bytes into the font
	add	hl,de
	ld	(font_base),hl
3$:	pop	af
	out	(P_ROMBANK),a
	ei
	ret

;; match_font_probe: compare 5 bytes with font_probe.
;;   at 0x0335, 17 bytes
;;   in:  HL = address to test
;;   out: carry clear when the 5 bytes equal font_probe, set otherwise
;;   uses: A, B, DE, HL
match_font_probe::
	ld	de,#font_probe
	ld	b,#5
1$:	ld	a,(de)
	cp	(hl)
	jr	nz,2$
	inc	hl
	inc	de
	djnz	1$
	or	a			; all five agree
	ret
2$:	scf
	ret

;; clear_display: blank the screen through the ROM, then send the closing command.
;;   at 0x0346, 50 bytes
;;   in:  model
;;   out: -
;;   uses: everything
;; The model-1 branch is last on purpose: its bytes F8 D3 50 C9 lead into model_codes and form
;; the stretch that ROM_MODEL is pointed at.
clear_display::
	ld	a,#2
	ld	(SYS_BYTE),a
	ld	a,#0x20			; 144 cells of blanks from row 0, column 0
	ld	b,#144
	ld	de,#0
	push	bc			; the ROM may change them, the second call needs them
	push	de
	call	ROM_FILL
	pop	de
	pop	bc
	xor	a
	ld	(SYS_BYTE),a
	call	ROM_FILL		; A = 0: the same cells once more with code 0
	ld	a,(model)
	or	a
	jr	z,1$
	dec	a
	jr	z,2$
	ld	a,#0x70			; models 2 up
	out	(P_LCD_CMD),a
	ret
1$:	ld	a,#0xF8
	out	(P_LCD0_CMD),a
	ret
2$:	ld	a,#0xF8			; 3E F8 D3 50 C9 at 0x0373-0x0377
	out	(P_LCD1_CMD),a
	ret

model_codes::
	.db	0, 1, 2
font_probe::				; digit zero (code 0x30) as the ROM font draws it
	.db	0x3E, 0x51, 0x49, 0x45, 0x3E

;; ============================================================ text

;; put_spaces: blank B character cells from row D, column E through the ROM.
;;   at 0x0380, 12 bytes
;;   in:  B = count, D = row, E = column
;;   out: -
;;   keeps: AF, BC, DE (module cls rotates its mask in A across calls)
put_spaces::
	push	af
	push	bc
	push	de
	ld	a,#0x20
	call	ROM_FILL
	pop	de
	pop	bc
	pop	af
	ret

;; print_number: print A in decimal, without leading zeros.
;;   at 0x038C, 36 bytes
;;   in:  A = value
;;   out: -
;;   keeps: DE
;; Runs into put_char with the units digit.
print_number::
	ld	b,#'0'-1		; B = hundreds digit
1$:	inc	b
	sub	#100
	jr	nc,1$
	add	a,#100
	ld	c,#'0'-1		; C = tens digit
2$:	inc	c
	sub	#10
	jr	nc,2$
	add	a,#'0'+10		; undo the last borrow and make it a digit
	push	af			; units, for the final put_char
	ld	a,b
	cp	#'0'
	push	bc
	call	nz,put_char
	pop	bc
	ld	a,b			; tens print unless both digits so far are "0"
	add	a,c
	cp	#'0'+'0'
	ld	a,c
	call	nz,put_char
	pop	af
	; runs into put_char

;; put_char: draw character A at the text cursor and move it on by 5 columns.
;;   at 0x03B0, 93 bytes
;;   in:  A = character code
;;   out: -
;;   keeps: DE
;; Codes 0x00-0x1F take their glyph from the array area, without a bank switch. Every other
;; code is drawn from the ROM font with the font bank switched in and interrupts off; the
;; bank the caller had is put back and interrupts are enabled afterwards.
put_char::
	cp	#0x20
	jr	nc,1$
	ld	hl,#array_area
	jp	draw_glyph
1$:	di
	ld	c,a
	in	a,(P_ROMBANK)
	push	af			; the caller's bank, for the way out
	ld	a,(font_bank)
	out	(P_ROMBANK),a
	ld	a,c
	ld	hl,(font_base)
	cp	#0x60
	jr	z,7$
	cp	#0x7B
	jr	c,8$			; 0x20-0x5F, 0x61-0x7A
	cp	#0xA0
	jr	c,7$
	cp	#0xE0
	jr	c,8$			; 0xA0-0xDF
	cp	#0xF0
	jr	c,7$
	sub	#0xF0
	cp	#10
	jr	z,6$
	cp	#11
	jr	z,6$
	cp	#12
	jr	z,6$
	cp	#14
	jr	nc,7$			; 0xFE, 0xFF
	push	de			; 0xF0-0xF9, 0xFD: a ROM glyph stands in
	ld	hl,#char_substitutes
	call	add_a_to_hl		; it takes DE for the index
	ld	a,(hl)
	pop	de
	ld	hl,(font_base)
	jr	8$
6$:	sub	#10			; 0xFA-0xFC: glyphs of our own
	ld	hl,#extra_glyphs
	jr	8$
7$:	ld	a,#0x20			; no glyph: a blank
8$:	call	draw_glyph
	pop	af
	out	(P_ROMBANK),a
	ei
	ret

;; draw_glyph: draw the 5 column bytes of glyph A of a table.
;;   at 0x040D, 32 bytes
;;   in:  A = glyph index, HL = table address
;;   out: -
;;   keeps: DE
;; The fifth column runs into put_column.
draw_glyph::
	push	de
	ld	e,a
	ld	d,#0
	add	hl,de
	ex	de,hl			; DE = table + A, HL = A
	call	shl_hl_2		; 16 bits: index 0xFF reaches 1275 bytes in
	add	hl,de			; HL = table + 5*A
	pop	de
	.rept	CELL_COLUMNS-1		; put_column keeps HL, so no save around the calls
	ld	a,(hl)
	inc	hl
	call	put_column
	.endm
	ld	a,(hl)
	; runs into put_column

;; put_column: write one column byte at the text cursor and move it on.
;;   at 0x042D, 26 bytes
;;   in:  A = column byte (bit 7 is written as 0)
;;   out: -
;;   keeps: DE, HL
;; A cursor of 240 or more writes nothing and stays; 239 moves on to 0, without scrolling.
put_column::
	ex	af,af'			; the byte waits in A' while A does the cursor
	ld	a,(text_col)
	cp	#LOGICAL_COLUMNS
	ret	nc
	call	lcd_address
	inc	a
	cp	#LOGICAL_COLUMNS
	jr	nz,1$
	xor	a
1$:	ld	(text_col),a
	ex	af,af'
	and	#0x7F
	ld	b,a
	out	(c),b
	ret

;; lcd_address: address logical display column A for the next data access.
;;   at 0x0447, 149 bytes
;;   in:  A = logical column 0-239
;;   out: C = data write port, B = data read port
;;   keeps: AF, DE, HL
;; Line 1 is the columns 120-239. Model 0 takes the column within the line itself, the other
;; models its physical column p = column_map[i], which skips every sixth one.
lcd_address::
	push	af
	push	de
	push	hl
	ld	d,#0			; D = line
	cp	#LINE_COLUMNS
	jr	c,1$
	sub	#LINE_COLUMNS
	inc	d
1$:	ld	e,a			; E = i, column within the line
	ld	hl,#column_map
	ld	c,a
	ld	b,#0
	add	hl,bc
	ld	l,(hl)			; L = p
	ld	a,(model)
	or	a
	jr	z,lcd_model0
	dec	a
	jr	z,lcd_model1

	; models 2 up: one controller, column as two nibble commands, then the page
2$:	in	a,(P_LCD_CMD)		; wait while busy
	rla
	jr	c,2$
	ld	a,l
	and	#0x0F
	out	(P_LCD_CMD),a
	ld	a,l
	srl	a
	srl	a
	srl	a
	srl	a
	or	#0x10
	out	(P_LCD_CMD),a
	ld	a,d
	or	#0xB0
	out	(P_LCD_CMD),a
	ld	c,#P_LCD_DATA
	ld	b,#P_LCD_DATA
	jr	lcd_done

	; model 0: columns 60-119 of a line run backwards on the page 4 higher
lcd_model0:
	ld	a,e
	cp	#SPLIT_COLUMNS
	jr	c,3$
	set	2,d			; line is 0 or 1, so line + 4 is line OR 4
	ld	a,#LINE_COLUMNS-1
	sub	e
3$:	or	#0x40
	out	(P_LCD0_CMD),a
	ld	a,d
	or	#0x80
	out	(P_LCD0_CMD),a
	ld	c,#P_LCD0_WRITE
	ld	b,#P_LCD0_READ
	jr	lcd_done

	; model 1: two controllers, each holding a forward and a backward run of columns
lcd_model1:
	ld	a,l
	cp	#SPLIT_COLUMNS
	jr	c,6$
	cp	#LCD1_FORWARD_END
	jr	c,5$
	cp	#LCD1_BACKWARD_END
	jr	c,4$
	ld	a,#GLASS_COLUMNS	; p 83 up: first controller, backwards, page + 4
	sub	l
	set	2,d
	ld	c,#P_LCD1A_WRITE
	ld	b,#P_LCD1A_READ
	jr	7$
4$:	ld	a,#LCD1_BACKWARD_END	; p 72-82: second controller, backwards, page + 4
	sub	l
	set	2,d
	ld	c,#P_LCD1B_WRITE
	ld	b,#P_LCD1B_READ
	jr	7$
5$:	sub	#SPLIT_COLUMNS		; p 60-71: second controller, forwards
	ld	c,#P_LCD1B_WRITE
	ld	b,#P_LCD1B_READ
	jr	7$
6$:	ld	c,#P_LCD1A_WRITE	; p 0-59: first controller, forwards
	ld	b,#P_LCD1A_READ
7$:	or	#0x40
	out	(P_LCD1_CMD),a
	ld	a,d
	or	#0x80
	out	(P_LCD1_CMD),a
lcd_done:
	pop	hl
	pop	de
	pop	af
	ret

column_map::				; i + floor(i / 5)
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
char_substitutes::			; ROM glyph for codes 0xF0-0xFD; 0xFA-0xFC unused
	.db	0x30, 0xF2, 0xF3, 0xF4, 0xF1, 0xE8, 0xE9, 0xEA, 0xEB, 0x10
	.db	0x00, 0x00, 0x00, 0x7E
extra_glyphs::				; codes 0xFA, 0xFB, 0xFC
	.db	0x63, 0x41, 0x41, 0x41, 0x63
	.db	0x41, 0x3F, 0x01, 0x3F, 0x41
	.db	0x10, 0x20, 0x7F, 0x01, 0x01

;; ============================================================ graphics helpers

;; read_column: read the byte of logical display column A.
;;   at 0x0571, 10 bytes
;;   in:  A = logical column 0-239
;;   out: A = B = the column byte, bit 7 as the display holds it; C = data read port
;;   keeps: DE, HL
read_column::
	call	lcd_address
	ld	c,b
	in	a,(c)			; the first read after addressing only fills the latch
	in	a,(c)
	ld	b,a
	ret

;; shift_pattern: move a 7-pixel column pattern down by D rows over both lines.
;;   at 0x057B, 22 bytes
;;   in:  A = pattern (bit 7 ignored), D = rows to shift down
;;   out: L = part in line 0, H = part in line 1, A = D
;;   keeps: BC, DE
;; HL holds the pattern one bit up, so that bit 7 of L carries into H exactly at the line
;; boundary; 14 or more rows leave nothing.
shift_pattern::
	add	a,a
	ld	l,a
	ld	h,#0
	push	de
	inc	d			; D counts down; 0 means no shift, not 256
	jr	2$
1$:	sla	l
	rl	h
2$:	dec	d
	jr	nz,1$
	pop	de
	srl	l
	res	7,h
	ld	a,d
	ret

;; pixel_address: logical column and bit mask of pixel (x, y).
;;   at 0x0591, 30 bytes
;;   in:  A = x, H = y
;;   out: carry set: A = logical column, H = bit mask; carry clear: outside 120 x 14
;;   keeps: DE
pixel_address::
	cp	#LINE_COLUMNS
	ret	nc
	ld	b,a			; B = column
	ld	a,h
	cp	#VIEW_ROWS
	ret	nc
	ld	c,a			; C = row within the line
	cp	#LINE_ROWS
	jr	c,1$
	sub	#LINE_ROWS
	ld	c,a
	ld	a,b
	add	a,#LINE_COLUMNS
	ld	b,a
1$:	ld	a,b
	ld	b,#0
	ld	hl,#bit_masks
	add	hl,bc
	ld	h,(hl)
	scf
	ret

bit_masks::
	.db	0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40

;; ============================================================ sound

;; play_notes: play a string of note characters.
;;   at 0x05B6, 35 bytes
;;   in:  HL = first character, B = count (0 means 256)
;;   out: HL = behind the last character, B = 0
;;   keeps: C, DE
;; "0"-";" set the duration of the notes that follow, "<"-">" rest, "?"-"Z" sound.
play_notes::
	push	de			; add_a_to_hl takes DE; keep the caller's as tone does
1$:	push	bc
	push	hl
	ld	a,(hl)
	sub	#'0'
	ld	hl,#note_table
	call	add_a_to_hl		; keeps A = index
	cp	#12
	ld	a,(hl)
	jr	nc,2$
	ld	(note_len),a
	jr	3$
2$:	ld	hl,(note_len-1)		; H = note_len in one load (L gets graph_y, unused)
	call	tone
3$:	pop	hl
	pop	bc
	inc	hl
	djnz	1$
	pop	de
	ret

note_table::				; by character - '0'
	.db	4, 6, 8, 12, 16, 24, 32, 48, 64, 96, 128, 192	; "0"-";": durations
	.db	0, 0, 0						; "<"-">": rests
	.db	127, 119, 112, 105, 99, 93, 87			; "?"-"E"
	.db	81, 76, 71, 67, 62, 58, 53			; "F"-"L"
	.db	51, 47, 44, 41, 38, 36, 33			; "M"-"S"
	.db	31, 28, 26, 24, 22, 20, 19			; "T"-"Z"

;; add_a_to_hl: 16-bit HL + unsigned A.
;;   at 0x0604, 5 bytes
;;   in:  A, HL
;;   out: HL = HL + A, DE = A
;;   keeps: A, BC
add_a_to_hl::
	ld	e,a
	ld	d,#0
	add	hl,de
	ret

;; tone: one tone of half period A for duration H.
;;   at 0x0609, 37 bytes
;;   in:  A = half period (0: silence), H = duration (0: none)
;;   out: -
;;   keeps: DE
;; HL = 128*H counts down by the half period once per period until it goes below 0, so a tone
;; is 128*H/C + 1 periods (rounded down, then 1 added) of 240*C + 141 T-states for C of 1-255;
;; a rest (C = 0, 256 passes) is H/2 + 1 periods of 61,568 T-states.
tone::
	inc	h
	dec	h
	ret	z
	ld	c,a
	ld	l,h
	ld	h,#0
	call	shl_hl_6
	call	shl_hl_1		; HL = 128*H, at most 32640: below the sign bit
1$:	ld	a,c			; 4
	or	a			; 4
	jr	z,2$			; 7 (12 for a rest, which writes only 0)
	ld	a,#0x80			; 7
	out	(P_SPEAKER),a		; 11
2$:	call	tone_half		; 17 + 120*C - 5 + 10, counts HL down by C
	xor	a			; 4
	out	(P_SPEAKER),a		; 11
	push	hl			; 11: the second half does not count
	call	tone_half
	pop	hl			; 10
	bit	7,h			; 8
	jr	z,1$			; 12
	ret

;; tone_half: C passes of 120 T-states (115 for the last), each counting HL down by 1.
;;   at 0x062E, 11 bytes
;;   in:  C = passes (0 means 256), HL
;;   out: HL = HL - passes, B = 0
;;   keeps: A, C, DE, flags
tone_half::
	ld	b,c			; 4
1$:	push	bc			; 11
	ld	b,#6			; 7
2$:	djnz	2$			; 5*13 + 8
	pop	bc			; 10
	dec	hl			; 6
	djnz	1$			; 13 (8 for the last)
	ret

;; shl_hl_6, shl_hl_2, shl_hl_1: shift HL left by 6, 2 or 1 bits.
;;   at 0x0639, 0x063F, 0x0642; 14 bytes
;;   in:  HL
;;   out: HL shifted
;;   keeps: all but HL and flags
;; Each entry runs into the next; the 8-bit shifts leave S and Z telling the new H.
shl_hl_6::
	call	shl_hl_2
	call	shl_hl_2
shl_hl_2::
	call	shl_hl_1
shl_hl_1::
	sla	l
	rl	h
	ret

;; ============================================================ timing

;; wait_units: wait A units of 34,390 T-states, or end the program on break.
;;   at 0x0647, 26 bytes
;;   in:  A = number of units
;;   out: -; no return when the break bit is set
;;   keeps: A, DE, HL
;; The break bit is read once, on entry: a long wait is not cut short.
wait_units::
	push	af
	in	a,(P_BREAK)
	bit	7,a
	jp	nz,end_prog		; end_prog drops the pushed AF with the rest of the stack
	pop	af
	or	a
	ret	z
	ld	b,a
1$:	push	bc			; 11  a unit: 178 short delays
	ld	b,#178			; 7
2$:	push	bc			; 11
	call	short_delay		; 17 + 142
	pop	bc			; 10
	djnz	2$			; 13 (8)
	pop	bc			; 10
	djnz	1$			; 13 (8 for the last unit)
	ret

;; short_delay: 142 T-states from the first instruction to the return.
;;   at 0x0661, 5 bytes
;;   in:  -
;;   out: B = 0
;;   keeps: everything else, flags included
short_delay::
	ld	b,#10			; 7
1$:	djnz	1$			; 9*13 + 8
	ret				; 10

;; ============================================================ arithmetic

;; divide: unsigned byte division.
;;   at 0x0666, 19 bytes
;;   in:  A = dividend, H = divisor
;;   out: A = L = quotient, H = remainder; divisor 0: A = 255, H = 0
;;   keeps: BC, DE
divide::
	ld	l,a
	ld	a,h
	or	a
	ld	a,l
	jr	nz,1$
	ld	a,#255
	ret
1$:	ld	l,#0xFF			; the loop counts one subtraction too many
2$:	inc	l
	sub	h
	jr	nc,2$
	add	a,h			; undo the one that borrowed: the remainder
	ld	h,a
	ld	a,l
	ret

;; ============================================================ program level

;; end_prog: leave the program from any depth of calls.
;;   at 0x0679, 13 bytes
;;   in:  saved_sp
;;   out: returns to the system
end_prog::
	ld	sp,(saved_sp)		; the system's return address is on top again
	ld	a,(model)
	sub	#2
	ret	nz
	out	(P_POWER),a		; model 2: A = 0, the program no longer runs
	ret

;; start_prog: the system called 0x0100 with its return address on top of the stack.
;; restart_prog: RUN jumps here from any depth; only the first entry saves SP.
;; Both run into the user code at 0x0691.
;;   at 0x0686 and 0x068A, 11 bytes
start_prog::
	ld	(saved_sp),sp
restart_prog::
	call	init_runtime
	ld	sp,(saved_sp)		; drops the call's return and all that RUN left behind
