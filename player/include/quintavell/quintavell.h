/* QUINTAVELL's XM player as a library: one record per song.
 *
 * A qv_song holds everything one playing song needs: the module read from
 * the file, its channels and voices, the sequencer's song-wide fields and the
 * output rate with everything the rate decides. Any number of songs may be
 * open at once, each at its own rate.
 *
 * Threads: different songs may be used on different threads at the same
 * time; nothing on the render path takes a lock. One song is used by one
 * thread at a time: calls on the same qv_song from two threads at once must
 * be kept apart by the caller. A song handed to qv_device_open belongs to the
 * device until qv_device_close, and is then used only through the
 * qv_device_ calls.
 *
 * Ownership: qv_open_* copy what they read; the caller may free or reuse its
 * data as soon as they return. Every pointer a query returns stays valid
 * until qv_close of that song, unless the call says otherwise.
 *
 * Errors: calls that can fail return a null pointer or 0 and, where they take
 * a qv_status*, store the reason there (a null status pointer is allowed).
 * qv_status_text gives the reason as one line without a full stop.
 *
 * Output: interleaved stereo frames, left value first, at the rate the song
 * was opened with.
 *
 * This header compiles as C99 and as C++. */
#ifndef QUINTAVELL_QUINTAVELL_H
#define QUINTAVELL_QUINTAVELL_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The song: opaque, made by qv_open_*, released by qv_close. */
typedef struct qv_song qv_song;

typedef enum qv_status {
  QV_OK = 0,
  QV_ERROR_ARGUMENT,          /* a null pointer or a value out of range where one is needed */
  QV_ERROR_OPTIONS,           /* qv_options with an unknown size, rate or rule set */
  QV_ERROR_OPEN,              /* the file cannot be opened (no such file, no permission, a directory) */
  QV_ERROR_READ,              /* the file or stream reported an error while it was read */
  QV_ERROR_NOT_XM,            /* the data does not start as an XM module */
  QV_ERROR_SHORT_HEADER,      /* the data ends inside the 336-byte header */
  QV_ERROR_OLD_VERSION,       /* an XM layout before version 1.02 */
  QV_ERROR_TOO_MANY_CHANNELS, /* more than 255 channels */
  QV_ERROR_NO_CHANNELS,       /* 0 channels */
  QV_ERROR_BAD_HEADER_SIZE,   /* a header size that moves before the start or far past the end */
  QV_ERROR_TOO_MANY_SAMPLES,  /* an instrument with more samples than the rule set allows */
  QV_ERROR_ADPCM_16BIT,       /* 4-bit ADPCM sample data marked as 16-bit */
  QV_ERROR_OUT_OF_MEMORY,     /* memory for the song could not be had */
  QV_ERROR_TOO_LARGE,         /* larger than the player reads */
  QV_ERROR_DEVICE,            /* the sound device cannot be opened */
  QV_ERROR_THREAD             /* the device's thread cannot be started */
} qv_status;

/* The rule sets. The tracker rules play songs as the tracker the format
 * comes from plays them; the strict rules are the player's own reference
 * rules, which the intro uses. */
#define QV_RULES_TRACKER 0u
#define QV_RULES_STRICT 1u

/* How a song is opened. Set `size` to sizeof(qv_options) and every field you
 * do not choose to 0, which is its default: QV_OPTIONS_INIT does both.
 * Fields added in later versions go after the last one here; a caller built
 * with this header keeps working, as the library reads only `size` bytes and
 * takes the fields beyond them as 0. A null qv_options* means all defaults. */
typedef struct qv_options {
  uint32_t size;   /* sizeof(qv_options) */
  uint32_t rate;   /* output frames a second, 8,000 to 192,000; 0 means 44,100 */
  int32_t passes;  /* how many times the song plays: 0 means 1, -1 for ever */
  uint32_t rules;  /* QV_RULES_TRACKER (0, the default) or QV_RULES_STRICT; both play by
                    * the player's own rules until the tracker rules are in */
} qv_options;
#define QV_OPTIONS_INIT {sizeof(qv_options), 0, 0, 0}

#define QV_DEFAULT_RATE 44100u
#define QV_MIN_RATE 8000u
#define QV_MAX_RATE 192000u

/* Opening and closing. */

/* A song from `size` bytes at `data`. */
qv_song* qv_open_memory(const void* data, size_t size, const qv_options* options, qv_status* status);
/* A song from a file. */
qv_song* qv_open_file(const char* path, const qv_options* options, qv_status* status);
/* A song from a stream read in order, for pipes and archives: `read` fills
 * up to `bytes` bytes at `buffer` and returns how many it gave (it may give
 * fewer), 0 at the end of the stream, or (size_t)-1 on an error, which fails
 * the open with QV_ERROR_READ. The stream is read only forward, and never
 * further than the song's own sizes promise. */
qv_song* qv_open_stream(size_t (*read)(void* user, void* buffer, size_t bytes), void* user,
                        const qv_options* options, qv_status* status);
/* Releases the song and everything it holds. A null song is allowed. */
void qv_close(qv_song* song);

/* Rendering. Both continue the same stream and may be mixed; the result does
 * not depend on how the calls cut it. They return the frames written, fewer
 * than asked only at the end of the last pass, and 0 after it. */

/* 2 x frames signed 16-bit values. */
size_t qv_render_s16(qv_song* song, int16_t* out, size_t frames);
/* The same frames as floats: each value is the sum that the 16-bit value is
 * made from, divided by 32,768, not clipped. */
size_t qv_render_float(qv_song* song, float* out, size_t frames);

/* Master volume 0..64 (64 full, the default; larger values count as 64). */
void qv_set_volume(qv_song* song, int volume);
/* A channel's volume 0..64: 0 mutes it, 64 (the default) plays it as
 * composed. Channels count from 0; a channel the song does not have is
 * ignored. */
void qv_set_channel_volume(qv_song* song, int channel, int volume);

/* Seeking. */

/* Afterwards the next frame rendered is exactly frame floor(ms x rate / 1000)
 * of a render from the start, every voice, envelope and position as it would
 * be there: the song is run forward without summing the sound, from the
 * current point when the target lies ahead of it in a render from the start,
 * else from the start. Cost: the sequencer's ticks and the moves of every
 * sounding voice (positions, loops, ramps) over the stretch run, block by
 * block of 1,024 frames, plus one block rendered in full; less than
 * rendering the stretch, as nothing is interpolated or summed. The tick hook
 * is not called for the ticks a seek runs through. 1 on success; 0 when ms
 * lies beyond the end of the last pass (the song is then at its end). */
int qv_seek_ms(qv_song* song, uint64_t ms);
/* The same by frame: afterwards the next frame rendered is exactly frame
 * `frame` (at the song's rate) of a render from the start, at the cost said
 * above; qv_seek_ms(song, ms) is qv_seek_frame(song, floor(ms x rate /
 * 1000)). For landing where qv_order_frame says an order starts, or on any
 * frame that is not a whole millisecond. 1 on success; 0 when the frame lies
 * beyond the end of the last pass (the song is then at its end). */
int qv_seek_frame(qv_song* song, uint64_t frame);
/* Continues at `row` of `order` as a pattern jump would (notes that sound go
 * on, speed and tempo stay); taken with the next frame rendered. The pass
 * goes on from there (also after the end of the last pass): it ends where
 * the song comes back to a row it has played since the seek. 1 on success;
 * 0 when the order or row lies beyond the song. */
int qv_seek_order(qv_song* song, int order, int row);

/* Queries. */

/* How long one pass of the song plays, in milliseconds: from its start until
 * it first comes back to an (order, row) it has already played and would go
 * on from there as before (rows a pattern loop repeats are played, not an
 * end, unless the loop comes back in the very state it was in). Worked out
 * once, by the first call that asks for it (this one, qv_length_frames,
 * qv_order_ms or qv_order_frame), by running the sequencer without mixing.
 * 0 when the song does not come back within a day of song time or 2^20
 * rows, and also for a pass shorter than a millisecond: qv_length_frames
 * tells the two apart. */
uint64_t qv_length_ms(const qv_song* song);

/* The song time at which the first pass first reaches row 0 of `order`, in
 * milliseconds; UINT64_MAX when the first pass never plays that order. From
 * the same run as qv_length_ms. */
uint64_t qv_order_ms(const qv_song* song, int order);

/* The length of one pass as qv_length_ms has it, in frames at the song's
 * rate: exactly the frames a render of one pass gives. UINT64_MAX when the
 * song does not come back within the limits above (a pass shorter than a
 * millisecond is a few frames here, where qv_length_ms says 0). */
uint64_t qv_length_frames(const qv_song* song);

/* The frame at which the first pass first reaches row 0 of `order`, at the
 * song's rate: qv_seek_frame there stands the song exactly as the first pass
 * has it at that row's first frame. UINT64_MAX when the first pass never
 * plays that order. From the same run as qv_length_ms; qv_order_ms is this
 * frame x 1000 / rate, rounded down. */
uint64_t qv_order_frame(const qv_song* song, int order);

typedef struct qv_position {
  uint64_t frame;     /* song time in frames: frames rendered since the start; qv_seek_ms and
                       * qv_seek_frame set it to the frame they land on, qv_seek_order leaves it
                       * counting on */
  uint64_t ms;        /* frame x 1000 / rate, rounded down */
  int32_t pass;       /* 0 in the first pass */
  int32_t order;
  int32_t pattern;
  int32_t row;
  int32_t tick;
  int32_t speed;      /* ticks a row */
  int32_t bpm;
  int32_t level_left; /* mean absolute 16-bit value over the block of the last frame, 0..32768 */
  int32_t level_right;
  int32_t ended;      /* 1 once the last pass has ended */
} qv_position;
/* Where the song stands at the last frame rendered (order, row and tick of
 * that frame; before the first render, where it starts). */
void qv_get_position(const qv_song* song, qv_position* position);

typedef struct qv_sample_info {
  const char* name;          /* up to 22 characters, as stored, trailing spaces cut */
  uint32_t length;           /* in frames */
  uint32_t loop_start;       /* in frames */
  uint32_t loop_length;      /* in frames; 0 without a loop */
  uint8_t loop_type;         /* 0 none, 1 forward, 2 ping-pong */
  uint8_t bits;              /* 8 or 16 */
  uint8_t volume;            /* 0..64 (a file that stores more plays 64) */
  uint8_t panning;           /* 0..255 */
  int8_t finetune;
  int8_t relative_note;
  uint8_t adpcm;             /* 1 when stored as 4-bit ADPCM */
} qv_sample_info;

typedef struct qv_instrument_info {
  const char* name;          /* up to 22 characters, trailing spaces cut */
  int32_t sample_count;
  const qv_sample_info* samples;
} qv_instrument_info;

typedef struct qv_info {
  const char* title;         /* up to 20 characters, trailing spaces cut */
  const char* tracker;       /* up to 20 characters, trailing spaces cut */
  uint32_t version;          /* the format version, 0x0104 for 1.04 */
  int32_t channels;          /* as the file says (up to 32 play) */
  int32_t linear_frequencies;
  int32_t default_speed;
  int32_t default_bpm;
  int32_t order_count;       /* the song's length in orders */
  int32_t restart_position;
  const uint8_t* orders;     /* order_count pattern numbers */
  int32_t pattern_count;
  const uint16_t* pattern_rows;  /* rows of each pattern */
  int32_t instrument_count;
  const qv_instrument_info* instruments;
  uint64_t missing_bytes;    /* how many bytes a truncated file lacks; 0 when complete */
} qv_info;
/* What the song's file holds. Never null for an open song. */
const qv_info* qv_get_info(const qv_song* song);

typedef struct qv_cell {
  uint8_t note;        /* 0 none, 1..96 C-0..B-7, 97 key off */
  uint8_t instrument;  /* 0 none, else 1..instruments */
  uint8_t volume;      /* the volume-column byte */
  uint8_t effect;
  uint8_t parameter;
} qv_cell;
/* One cell of the pattern data. 1 on success; 0 (and an empty cell) when the
 * pattern, row or channel lies beyond the song. */
int qv_get_cell(const qv_song* song, int pattern, int row, int channel, qv_cell* cell);

typedef struct qv_channel {
  int32_t note;        /* the last note played, 1..96; 0 none */
  int32_t instrument;  /* 1..instruments; 0 none */
  int32_t sample;      /* the sample in that instrument, from 0; -1 none */
  int32_t volume;      /* 0..64, envelopes and fade-out included */
  int32_t panning;     /* 0 left, 128 centre, 255 right, envelope included */
  int32_t level;       /* the size of the channel's last output value, 0..32768 (a meter smooths it) */
  int32_t active;      /* 1 while a sample sounds */
} qv_channel;
/* The state of a channel as the song stands after the block (1,024 frames)
 * that the last frame rendered lies in; all zero (sample -1) for a channel
 * the song does not have or that has played nothing yet. The level is the
 * size of the value its voices add at their positions there. */
void qv_get_channel(const qv_song* song, int channel, qv_channel* state);

/* The tick hook: called after every tick of the sequencer with the state
 * that tick handed to the mixer, for trace dumps and tools (not for the ticks
 * a seek by time runs through). The render calls it on the thread that
 * renders, before the frames of the tick are mixed. */
typedef struct qv_tick_channel {
  int32_t period, period_offset, volume, volume_offset, panning;
  int32_t volume_envelope, panning_envelope, fadeout_volume;
  uint32_t voice;        /* the mixer voice the channel drives */
  int32_t final_volume, final_pan, gain_left, gain_right;
  uint32_t step_integer, step_fraction;
} qv_tick_channel;
typedef struct qv_tick {
  uint64_t frame;        /* frames rendered before the tick */
  int32_t order, row;    /* after the tick */
  int32_t tick;          /* the tick counter before the tick */
  int32_t channel_count;
  const qv_tick_channel* channels;  /* valid during the call only */
} qv_tick;
typedef void (*qv_tick_hook)(void* user, const qv_tick* tick);
/* Sets the hook (null removes it). */
void qv_set_tick_hook(qv_song* song, qv_tick_hook hook, void* user);

/* The sound device: a song played on the default sound device by a thread
 * of the device's own. The song belongs to the device until qv_device_close
 * (which does not close the song). Every call returns at once; a change
 * (seek, volume) is heard once the sound already buffered has played. */
typedef struct qv_device qv_device;
qv_device* qv_device_open(qv_song* song, qv_status* status);
void qv_device_close(qv_device* device);
int qv_device_pause(qv_device* device);
int qv_device_resume(qv_device* device);
void qv_device_set_volume(qv_device* device, int volume);
void qv_device_set_channel_volume(qv_device* device, int channel, int volume);
int qv_device_seek_ms(qv_device* device, uint64_t ms);
/* As qv_seek_frame, heard once the buffered sound has played; 1 when the
 * request is taken (a frame beyond the end leaves the song at its end). */
int qv_device_seek_frame(qv_device* device, uint64_t frame);
int qv_device_seek_order(qv_device* device, int order, int row);
/* Where the sound being heard stands (ended once the last pass is heard). */
void qv_device_get_position(const qv_device* device, qv_position* position);

/* The reason for a status, one line without a full stop. */
const char* qv_status_text(qv_status status);
/* The library's version, "MAJOR.MINOR.PATCH". */
const char* qv_version(void);

#ifdef __cplusplus
}
#endif

#endif
