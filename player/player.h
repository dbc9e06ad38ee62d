/* The music player's interface: plays an XM module from a resource, a memory
 * block or a file on the default sound device until stopped, or renders it
 * into the caller's own buffers, 44,100 stereo frames a second, with no
 * device at all.
 *
 * The player's records are program-wide: one module is loaded at a time.
 * player_play and player_load each stop and release whatever module was
 * loaded before, so a second load cleanly replaces the first.
 *
 * All calls come from one controlling thread. While a module plays on the
 * device, the music runs on the player's own thread from a successful
 * player_play until player_stop; a module loaded with player_load runs only
 * inside player_render and player_render_float, on the caller's thread.
 *
 * This header compiles as C99 and as C++. */
#ifndef QUINTAVELL_PLAYER_H
#define QUINTAVELL_PLAYER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The kinds of source, the mode argument of player_play and player_load. */
#define PLAYER_FROM_RESOURCE 0 /* a resource name or number; second: the module handle */
#define PLAYER_FROM_MEMORY 1   /* the address of the module's bytes; second: their count */
#define PLAYER_FROM_FILE 2     /* a NUL-terminated path; second: unused */

/* Frames a second of every output; a frame is a left and a right value. */
#define PLAYER_FRAME_RATE 44100

/* Stops what plays, then starts the module on the device. source: a
 * resource name or numeric identifier (mode 0 or below), the address of the
 * module's bytes (mode 1), or a NUL-terminated path (mode 2 and above).
 * second: the module handle that holds the resource, or the memory block's
 * size in bytes, unused for a file; pointer-sized, so that a module handle
 * fits on every system. Non-zero when the module plays; 0 when anything
 * failed, and then nothing is left open. A null source only stops. */
int32_t player_play(const void* source, uintptr_t second, int32_t mode);

/* Ends playback or rendering and releases the thread, the device and the
 * module; returns 0. Harmless when nothing is loaded. */
int32_t player_stop(void);

/* Pause and resume the device; its result code, or 0 when nothing plays on
 * the device. */
uint32_t player_pause(void);
uint32_t player_resume(void);

/* Master volume 0..64 (64 full, larger values count as 64, 0 silent); holds
 * for later playbacks and renders too. */
void player_set_volume(uint32_t volume);

/* The level of the sound: the mean absolute 16-bit output value over one
 * block of 1024 frames, left in the high 16 bits and right in the low 16,
 * each 0..32768. The block is the one being heard on the device, or after
 * player_load the one that the last frame rendered belongs to. 0 when
 * nothing is loaded. */
uint32_t player_get_level(void);

/* The song time in milliseconds: on the device at the end of the block being
 * heard; after player_load, of the frames rendered so far (frames x 1000 /
 * 44,100, rounded down). It counts the frames played since the start, across
 * loops and seeks. 0 when nothing is loaded. */
uint32_t player_get_time(void);

/* The module's title, at most 20 characters; empty when nothing is loaded. */
const char* player_get_title(void);

/* Why the last player_play or player_load returned 0, as one line without a
 * full stop: the loader's reason ("not an XM module", "out of memory", ...),
 * "the sound device cannot be opened" or "the player's thread cannot be
 * started". Empty after a success, after a null source and before the first
 * call. */
const char* player_get_failure(void);

/* Where the song stands: the order in the high 16 bits, the row in the low
 * 16. On the device, the row that plays at the end of the block being heard;
 * after player_load, the row that the last frame rendered belongs to (0, 0
 * before the first render). 0 when nothing is loaded. */
uint32_t player_get_position(void);

/* The speed (ticks a row) in the high 16 bits and the BPM in the low 16, as
 * they stand at the end of the block being heard (on the device) or of the
 * block the last frame rendered belongs to (after player_load). 0 when
 * nothing is loaded or before the first render. */
uint32_t player_get_tempo(void);

/* Rendering into the caller's buffer. */

/* Stops what plays, then loads the module for rendering, without a device
 * or a thread: source, second and mode as for player_play. Non-zero when the
 * module is loaded and ready at order 0, row 0; 0 when it did not load, and
 * then nothing is left loaded. */
int32_t player_load(const void* source, uintptr_t second, int32_t mode);

/* Renders the next `frames` frames of the module loaded by player_load into
 * `out`: 2 x frames signed 16-bit values, left first, exactly the values
 * the device would play. The song never ends (it loops as the module says).
 * Returns `frames`, or 0 (and writes nothing) when no module is loaded for
 * rendering, also while one plays on the device. Calls may ask for any
 * number of frames; the result does not depend on how they are cut. */
uint32_t player_render(int16_t* out, uint32_t frames);

/* The same frames as 32-bit floats: each value is the sum that the 16-bit
 * output is made from, divided by 32,768, not clipped. At full volume the
 * 16-bit value is exactly that sum x 32,768 rounded to the nearest integer
 * (ties to even) and clipped to -32,768..32,767; a lower master volume scales
 * the floats by its factor (16 / (80 - volume)), and volume 0 gives zeros.
 * player_render and player_render_float may be mixed: both continue the
 * same stream. */
uint32_t player_render_float(float* out, uint32_t frames);

/* Continues the song at row 0 of `order` (0 .. the song's length - 1), as a
 * pattern jump would: notes that sound go on, speed and tempo stay, and the
 * song time keeps counting. After player_load the jump comes with the next
 * frame rendered; on the device it is heard once the blocks already in its
 * buffer have played (at most 16,384 frames, about 372 ms). Non-zero when
 * the jump is taken; 0 when nothing is loaded or the order lies beyond the
 * song. */
int32_t player_seek_order(int32_t order);

/* How long the loaded module plays, in milliseconds of song time, from its
 * start until it first comes back to an (order, row) it has already played
 * and would go on from there as before: a position jump or break back, the
 * restart position, or running off the last order. Rows repeated by a
 * pattern loop (E6x) and rows held by a pattern delay (EEx) are played time,
 * not an end (a loop that never runs out ends where it first repeats
 * itself). Worked out by a run of the sequencer over a copy of the song
 * that mixes nothing, which leaves playback undisturbed, once per load. 0 when nothing is
 * loaded or the song has not come back after a day of song time (or 2^20
 * rows, for songs of very short rows). */
uint32_t player_song_length_ms(void);

#ifdef __cplusplus
}
#endif

#endif
