// Test controls of the stand-in's sound: a device whose clock the test moves.
#pragma once

#include <cstdint>
#include <vector>

// While installed, every waveOutOpen opens the test device, whatever
// QUINTAVELL_AUDIO says; nothing plays until platform_test_sound_play.
void platform_test_sound_install();
void platform_test_sound_uninstall();
// While refusing, waveOutOpen of the test device fails as with no sound card.
void platform_test_sound_refuse_open(bool refuse);
// Test devices open now.
int platform_test_sound_open_count();
// Plays bytes (a multiple of 4) on the device opened last and returns what
// the queue had of them: fewer while paused or with nothing queued.
std::vector<uint8_t> platform_test_sound_play(uint32_t bytes);
// The bytes of the header written last, copied at the moment it was written.
std::vector<uint8_t> platform_test_sound_written_bytes();
