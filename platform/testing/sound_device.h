// Test controls of the stand-in's sound: a device whose clock the test moves.
#pragma once

#include <cstdint>
#include <vector>

// While installed, every waveOutOpen opens the test device, whatever
// QUINTAVELL_AUDIO says; nothing plays until sound_device_play.
void sound_device_install();
void sound_device_uninstall();
// While refusing, waveOutOpen of the test device fails as with no sound card.
void sound_device_refuse_open(bool refuse);
// Test devices open now.
int sound_device_open_count();
// Plays bytes (a multiple of 4) on the device opened last and returns what
// the queue had of them: fewer while paused or with nothing queued.
std::vector<uint8_t> sound_device_play(uint32_t bytes);
// The bytes of the header written last, copied at the moment it was written.
std::vector<uint8_t> sound_device_written_bytes();
