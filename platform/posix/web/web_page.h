// The page's side of the web back ends (library_web.js, which hands each
// call to the page's own script): drawing, keys, sound, sleeping.
// Main browser thread only, unless a line says otherwise.
#pragma once

#include <cstdint>

extern "C" {
// Shows width x height RGBA pixels on the canvas.
void web_page_draw(const uint32_t* pixels, int width, int height);
void web_page_show_cursor(int shown);
// A yes/no question (or a notice with one button): non-zero for yes or OK.
int web_page_message_box(const char* text, const char* caption, int yes_no);
void web_page_screen_size(int* width, int* height);
// Gives the browser its turn: for milliseconds, and first until its next
// frame when wait_frame is non-zero. The calling code resumes afterwards
// (ASYNCIFY).
void web_page_sleep(int milliseconds, int wait_frame);
// The next key the page saw: bit 16 set for a press, bit 17 with Alt held,
// the virtual key in the low byte; 0 when none is waiting.
int web_page_next_key();
// The page's sound output starts reading the ring: bytes at ring (ring_bytes
// long, a multiple of the frame), the bytes written and read so far as two
// 32-bit counters at counters (written by us, read by the page).
void web_page_sound_open(void* ring, int ring_bytes, uint32_t* counters, int rate, int channels, int bits);
void web_page_sound_close();
}
