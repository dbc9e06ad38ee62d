// Line converters: one line of 32-bit pixels 0x00RRGGBB into a surface's
// pixel format, packed with no gaps (16-bit values low byte first). The
// caller steps lines by the surface's pitch; a converter knows only the line.
#pragma once

#include <cstdint>

using LineConverter = void (*)(const uint32_t* source, void* destination, int32_t count);

// The converters that display_choose_converter hands out: packed forms that
// work through whole groups of pixels and convert the rest one at a time.
void display_convert_copy32(const uint32_t* source, void* destination, int32_t count);
void display_convert_swap32(const uint32_t* source, void* destination, int32_t count);
void display_convert_rgb24(const uint32_t* source, void* destination, int32_t count);
void display_convert_bgr24(const uint32_t* source, void* destination, int32_t count);
void display_convert_rgb565(const uint32_t* source, void* destination, int32_t count);
void display_convert_bgr565(const uint32_t* source, void* destination, int32_t count);
void display_convert_rgb555(const uint32_t* source, void* destination, int32_t count);
void display_convert_bgr555(const uint32_t* source, void* destination, int32_t count);

// The same eight, pixel by pixel: the reference that the packed forms are
// held against, and the fallback.
void display_convert_copy32_per_pixel(const uint32_t* source, void* destination, int32_t count);
void display_convert_swap32_per_pixel(const uint32_t* source, void* destination, int32_t count);
void display_convert_rgb24_per_pixel(const uint32_t* source, void* destination, int32_t count);
void display_convert_bgr24_per_pixel(const uint32_t* source, void* destination, int32_t count);
void display_convert_rgb565_per_pixel(const uint32_t* source, void* destination, int32_t count);
void display_convert_bgr565_per_pixel(const uint32_t* source, void* destination, int32_t count);
void display_convert_rgb555_per_pixel(const uint32_t* source, void* destination, int32_t count);
void display_convert_bgr555_per_pixel(const uint32_t* source, void* destination, int32_t count);

// The converter for a surface's DDPIXELFORMAT (dwRGBBitCount and the three
// masks), or nullptr when no table row has exactly these values.
LineConverter display_choose_converter(uint32_t bits, uint32_t red_mask, uint32_t green_mask,
                                       uint32_t blue_mask);
