// SPDX-License-Identifier: GPL-2.0-or-later
// The playground's whole reach into the compiler and the simulator, as plain C functions that
// WebAssembly exports: compile a text, then run its image on a machine in slices of T-states with
// keys pressed and released between them. The same functions are built natively and tested
// against tobz and tobz-sim, so the page shows what the commands would.
//
// Pointers returned stay valid until the next call on the same session that changes what they
// point at (a compile for the compile's results, a slice for the screen and the edges).
#pragma once

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct TobzPlayground TobzPlayground;

TobzPlayground* tobz_pg_new(void);
void tobz_pg_free(TobzPlayground* pg);

// Compiles source as `tobz --warn PATH` would; returns its exit status (0 or 1). The listing is
// kept even on an error, as far as it got.
int tobz_pg_compile(TobzPlayground* pg, const char* source, const char* path);
const uint8_t* tobz_pg_image(TobzPlayground* pg);  // from 0x0100; empty after an error
int tobz_pg_image_size(TobzPlayground* pg);
const char* tobz_pg_listing(TobzPlayground* pg);   // the .asm text
const char* tobz_pg_hex(TobzPlayground* pg);       // the .ihx text, empty after an error
const char* tobz_pg_out(TobzPlayground* pg);       // standard output ("Completed. ...")
const char* tobz_pg_messages(TobzPlayground* pg);  // standard error with --warn
// The messages placed in the source: one per message line of the form path:line:column.
int tobz_pg_mark_count(TobzPlayground* pg);
int tobz_pg_mark_line(TobzPlayground* pg, int i);          // from 1
int tobz_pg_mark_column(TobzPlayground* pg, int i);        // from 1
int tobz_pg_mark_severity(TobzPlayground* pg, int i);      // 0 error, 1 warning, 2 note
const char* tobz_pg_mark_text(TobzPlayground* pg, int i);  // the message line as printed

// A fresh machine of this model (0 to 255, as --model) with the last good image loaded and
// started at 0x0100, as tobz-sim runs it, for at most `limit` T-states in all (0: no limit);
// with `profile` the run counts T-states per line as --profile does (a slower loop). Returns 0,
// or -1 for a bad model or limit, or no image.
int tobz_pg_reset(TobzPlayground* pg, int model, double limit, int profile);
// Adds the entries of a key script (the --keys form); returns 0, or -1 with the message in
// tobz_pg_error().
int tobz_pg_key_script(TobzPlayground* pg, const char* text);
const char* tobz_pg_error(TobzPlayground* pg);

enum { TOBZ_PG_RUNNING = 0, TOBZ_PG_KEY_WAIT = 1, TOBZ_PG_ENDED = 2 };
// Runs `tstates` more T-states (the last instruction may pass the mark) through the live core, or
// until the program waits for a key no one has pressed, or ends. Returns the state after it.
int tobz_pg_run(TobzPlayground* pg, double tstates);
int tobz_pg_state(TobzPlayground* pg);
double tobz_pg_tstates(TobzPlayground* pg);  // since the reset
// The status tobz-sim would exit with for the run so far (once ended), and its "end:" text.
int tobz_pg_exit_status(TobzPlayground* pg);
const char* tobz_pg_end_text(TobzPlayground* pg);
int tobz_pg_source_line(TobzPlayground* pg);        // the BASIC line running now, or 0
const uint8_t* tobz_pg_screen(TobzPlayground* pg);  // one byte per logical column
int tobz_pg_screen_size(void);
const char* tobz_pg_screen_art(TobzPlayground* pg);
const char* tobz_pg_profile(TobzPlayground* pg);  // as tobz-sim --profile prints it

// The display as tobz-sim --png draws it, in RGBA for a canvas.
const uint8_t* tobz_pg_picture(TobzPlayground* pg, int scale);
int tobz_pg_picture_width(int scale);
int tobz_pg_picture_height(int scale);
int tobz_pg_default_scale(void);
// The files tobz-sim --png and --wav would write for the run so far; 0 on success.
int tobz_pg_save_png(TobzPlayground* pg, const char* path, int scale);
int tobz_pg_save_wav(TobzPlayground* pg, const char* path);

// Keys at the machine's current T-state: a key code held from now until its release, the break
// bit from now on.
void tobz_pg_key_down(TobzPlayground* pg, int code);
void tobz_pg_key_up(TobzPlayground* pg, int code);
void tobz_pg_break(TobzPlayground* pg);
// A key of the PC through the key map of tobz-sim --live: one character ("a" is the small-letter
// key, "A" the capital) or a key's name there ("Enter", "Up", "F9"). It presses the key code and
// the INT bits the map gives. Returns 0 for a key of the machine, -1 for a key the map lacks, or
// a key of live mode itself (live::Control: 1 quit, 2 break, which is set, 3 pause, 4 reset,
// 5 screenshot) for the page to act on.
int tobz_pg_pc_key_down(TobzPlayground* pg, const char* name);
void tobz_pg_pc_key_up(TobzPlayground* pg, const char* name);

// The speaker edges since the last call: their count, then pairs of (T-state since the reset,
// level 0 or 1) in tobz_pg_edge_data.
int tobz_pg_take_edges(TobzPlayground* pg);
const double* tobz_pg_edge_data(TobzPlayground* pg);
double tobz_pg_clock_hz(void);
double tobz_pg_default_limit(void);

#ifdef __cplusplus
}
#endif
