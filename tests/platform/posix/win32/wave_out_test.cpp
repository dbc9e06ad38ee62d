// The stand-in's waveOut and threads through their published calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numeric>
#include <string>
#include <thread>

#include "platform/testing/sound_device.h"
#include "platform/testing/threads.h"
#include "platform/win32.h"
#include "tests/player/sound_fixture.h"

namespace {

// Feeds bytes into waveOut headers and compares them with what comes out, then puts worker threads
// through their calls. Tests on the fixture install a test device and pull its bytes by hand, so
// positions are exact. The others choose a device for one open through an environment variable and
// let real time play it, so they poll and check lower bounds. A device that plays is opened, given
// prepared headers, reset or left to finish, then unprepared and closed, in that order. This
// format sets the arithmetic: 4 bytes per stereo frame, 176,400 bytes per second.
constexpr WAVEFORMATEX cd_format = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};

// An open device playing a buffer of 0, 1, 2 ... that loops `laps` times.
class WaveOutTest : public testing::Test {
 protected:
  HWAVEOUT device = nullptr;
  // 16 whole frames of 4 bytes. The values 0 to 63 equal their offsets, so a played byte tells its
  // place in the lap.
  uint8_t data[64];
  // The device keeps using this header while it is queued, so it has to live until TearDown has
  // unprepared it.
  WAVEHDR header{};

  void SetUp() override {
    platform_test_sound_install();
    std::iota(std::begin(data), std::end(data), uint8_t{0});
    ASSERT_EQ(waveOutOpen(&device, WAVE_MAPPER, &cd_format, 0, 0, CALLBACK_NULL), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  }
  void TearDown() override {
    // Reset comes first: it takes the header out of the queue, and a queued one would make both
    // calls below fail with WAVERR_STILLPLAYING. A test may have reset the device already; this is
    // then a second reset.
    waveOutReset(device);
    waveOutUnprepareHeader(device, &header, sizeof header);
    EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    platform_test_sound_uninstall();
  }
  void write_looping(DWORD laps) {
    header.lpData = reinterpret_cast<LPSTR>(data);
    header.dwBufferLength = sizeof data;
    // With both flags on one header the loop begins and ends on the same 64 bytes.
    header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
    // Counts laps in total, not repeats after the first: 3 gives 192 bytes. The tests pass
    // 0xFFFFFFFF for a loop that outlasts them.
    header.dwLoops = laps;
    ASSERT_EQ(waveOutPrepareHeader(device, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    ASSERT_EQ(waveOutWrite(device, &header, sizeof header), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  }
  // Bytes played since the open or the last reset. The call writes the unit it used into wType, so
  // cb is the right field of the union only when that says TIME_BYTES.
  DWORD position() {
    MMTIME time{};
    time.wType = TIME_MS;  // only bytes are given, whatever is asked
    EXPECT_EQ(waveOutGetPosition(device, &time, sizeof time), static_cast<MMRESULT>(MMSYSERR_NOERROR));
    EXPECT_EQ(time.wType, TIME_BYTES);
    return time.u.cb;
  }
};

TEST_F(WaveOutTest, LoopingHeaderPlaysItsLapsAndThePositionCountsOn) {
  write_looping(3);
  // Asks for 256 bytes, one lap more than was written, so a device that looped once too often
  // would be caught.
  std::vector<uint8_t> played = platform_test_sound_play(4 * sizeof data);
  ASSERT_EQ(played.size(), 3 * sizeof data);
  for (size_t i = 0; i < played.size(); ++i) ASSERT_EQ(played[i], data[i % sizeof data]) << i;
  // The position does not wrap at the end of the buffer: three laps read as 192, not 0.
  EXPECT_EQ(position(), 3 * sizeof data);
  EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
}

// The first pull takes bytes 0 to 39, and the pull during the pause gets nothing and leaves the
// position at 40. After the restart 24 bytes are left in the lap, so index 24 of the last pull is
// byte 0 again.
TEST_F(WaveOutTest, PausedDeviceStandsStillAndGoesOnFromThere) {
  write_looping(0xFFFFFFFF);
  platform_test_sound_play(40);
  EXPECT_EQ(waveOutPause(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_TRUE(platform_test_sound_play(40).empty());
  EXPECT_EQ(position(), 40u);
  EXPECT_EQ(waveOutRestart(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  std::vector<uint8_t> played = platform_test_sound_play(40);
  ASSERT_EQ(played.size(), 40u);
  EXPECT_EQ(played[0], 40);
  EXPECT_EQ(played[24], 0);  // byte 64: the second lap begins
  EXPECT_EQ(position(), 80u);
}

// An endless header never leaves the queue by itself, so unprepare and close are refused. Reset
// marks it done, clears its queue flag and sets the position back; the 8 bytes played before make
// that 0 mean something.
TEST_F(WaveOutTest, QueuedHeaderHoldsTheDeviceUntilReset) {
  write_looping(0xFFFFFFFF);
  platform_test_sound_play(8);
  EXPECT_EQ(waveOutUnprepareHeader(device, &header, sizeof header), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(WAVERR_STILLPLAYING));
  EXPECT_EQ(waveOutReset(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  EXPECT_EQ(position(), 0u);
  EXPECT_EQ(header.dwFlags & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
  EXPECT_TRUE(platform_test_sound_play(8).empty());
}

TEST(WaveOutOpen, RefusesWhatItCannotPlay) {
  platform_test_sound_install();
  WAVEFORMATEX float_format = cd_format;
  float_format.wFormatTag = 3;  // IEEE float: not PCM
  WAVEFORMATEX bad_align = cd_format;
  // Two channels of 16 bits take 4 bytes a frame, so 3 contradicts the other fields, which stay
  // valid.
  bad_align.nBlockAlign = 3;
  struct OpenCase {
    const char* what;
    UINT device_id;
    const WAVEFORMATEX* format;
    DWORD flags;
    bool refuse;
    MMRESULT result;
  } cases[] = {
      {"float", WAVE_MAPPER, &float_format, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"block alignment", WAVE_MAPPER, &bad_align, CALLBACK_NULL, false, WAVERR_BADFORMAT},
      {"callback", WAVE_MAPPER, &cd_format, 0x00030000, false, MMSYSERR_NOTSUPPORTED},  // CALLBACK_FUNCTION
      {"second device", 1, &cd_format, CALLBACK_NULL, false, MMSYSERR_BADDEVICEID},
      {"no sound card", WAVE_MAPPER, &cd_format, CALLBACK_NULL, true, MMSYSERR_NODRIVER},
  };
  for (const OpenCase& c : cases) {
    // Set anew for each row, so one row's refusal does not reach the next.
    platform_test_sound_refuse_open(c.refuse);
    // Starts as some address that is not null, so the check below shows that a failed open clears
    // the handle instead of leaving it untouched.
    HWAVEOUT device = reinterpret_cast<HWAVEOUT>(&cases);
    EXPECT_EQ(waveOutOpen(&device, c.device_id, c.format, 0, 0, c.flags), c.result) << c.what;
    EXPECT_EQ(device, nullptr) << c.what;
  }
  platform_test_sound_refuse_open(false);
  EXPECT_EQ(platform_test_sound_open_count(), 0);
  platform_test_sound_uninstall();
}

// QUINTAVELL_AUDIO picks the device for one open.
MMRESULT open_named(const char* setting, HWAVEOUT* device) {
  setenv("QUINTAVELL_AUDIO", setting, 1);
  MMRESULT result = waveOutOpen(device, WAVE_MAPPER, &cd_format, 0, 0, CALLBACK_NULL);
  // The setting matters only during the open: the device goes on as the one chosen. The result is
  // kept first, so the variable is put back after a failed open too.
  setenv("QUINTAVELL_AUDIO", "null", 1);
  return result;
}

// A name has to match as a whole: "nullx" only begins like a valid one, and "wav" lacks the colon
// and path that the wav device is given below.
TEST(WaveOutChoice, UnknownOrNoDeviceFailsToOpen) {
  for (const char* setting : {"none", "bogus", "nullx", "wav"}) {
    HWAVEOUT device;
    EXPECT_EQ(open_named(setting, &device), static_cast<MMRESULT>(MMSYSERR_NODRIVER)) << setting;
  }
}

// 1, 2, 3 ... 4096: a buffer whose every value tells where it came from.
std::vector<int16_t> ramp_buffer() {
  std::vector<int16_t> ramp(4096);
  // Starting at 1 leaves 0 to mean silence, which expect_ramp_laps relies on. The 4096 values are
  // 8192 bytes, or 2048 stereo frames.
  std::iota(ramp.begin(), ramp.end(), int16_t{1});
  return ramp;
}

// Plays the ramp in a loop on the device QUINTAVELL_AUDIO names until it has
// played more than one lap, then resets and closes it.
void play_ramp_past_one_lap(const std::string& setting, const std::vector<int16_t>& ramp) {
  HWAVEOUT device;
  ASSERT_EQ(open_named(setting.c_str(), &device), static_cast<MMRESULT>(MMSYSERR_NOERROR)) << setting;
  WAVEHDR header{};
  // WAVEHDR has only a non-const pointer because recording uses it too. The ramp has to stay alive
  // until the reset below.
  header.lpData = reinterpret_cast<LPSTR>(const_cast<int16_t*>(ramp.data()));
  header.dwBufferLength = static_cast<DWORD>(ramp.size() * 2);
  header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header.dwLoops = 0xFFFFFFFF;
  waveOutPrepareHeader(device, &header, sizeof header);
  waveOutWrite(device, &header, sizeof header);
  // The position passes 8192 bytes only once the loop has come round.
  EXPECT_TRUE(eventually([&] {
    MMTIME time{TIME_BYTES, {}};
    waveOutGetPosition(device, &time, sizeof time);
    return time.u.cb > header.dwBufferLength;
  }));
  // Nothing else ends this loop, so the reset has to come before unprepare and close. Callers read
  // the output file only after the close.
  waveOutReset(device);
  waveOutUnprepareHeader(device, &header, sizeof header);
  EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
}

// The values from the first that is not 0 follow the looping ramp for more
// than one lap.
void expect_ramp_laps(const std::vector<int16_t>& values, const std::vector<int16_t>& ramp) {
  // Skips silence from before the first sample. If all values are 0, start is the end, played
  // stays 0 and the first check fails.
  auto start = std::find_if(values.begin(), values.end(), [](int16_t v) { return v != 0; });
  size_t played = 0;
  while (start + played != values.end() && start[played] == ramp[played % ramp.size()]) ++played;
  EXPECT_GT(played, ramp.size());
  // A wrong sample in the middle stops the count above and is found here as a value that is not 0.
  EXPECT_TRUE(std::all_of(start + played, values.end(), [](int16_t v) { return v == 0; })) << "after the reset";
}

std::vector<uint8_t> read_bytes(const std::string& path) {
  // A file that cannot be opened gives an empty vector, not an error.
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

TEST(WaveOutChoice, WavDeviceWritesWhatItPlaysInRealTime) {
  const std::string path = testing::TempDir() + "wave_out_choice.wav";
  std::vector<int16_t> ramp = ramp_buffer();
  play_ramp_past_one_lap("wav:" + path, ramp);
  std::vector<uint8_t> bytes = read_bytes(path);
  // The checks below index into the 44-byte header and take the first sample after it, so a
  // shorter file has to stop the test here.
  ASSERT_GT(bytes.size(), 44u);
  // The top byte is made unsigned before its shift, so a value of 128 or more does not land in the
  // sign bit of an int.
  auto le32 = [&](size_t at) { return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | uint32_t(bytes[at + 3]) << 24; };
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  // The RIFF size leaves out its own first 8 bytes and the data size at 40 the whole header: a
  // file of 10,044 bytes holds 10,036 here and 10,000 there.
  EXPECT_EQ(le32(4), bytes.size() - 8);
  EXPECT_EQ(le32(24), 44100u);
  EXPECT_EQ(le32(40), bytes.size() - 44);
  std::vector<int16_t> values = as_values({bytes.begin() + 44, bytes.end()});
  EXPECT_EQ(values.front(), 1) << "only what was played: no silence before it";
  expect_ramp_laps(values, ramp);
  std::remove(path.c_str());
}

// The null and wav devices take their bytes when a program calls them; a
// program that only watches the headers' flags still sees each one done when
// real time has played it, not before, and a WAV file written meanwhile holds
// both headers whole.
TEST(WaveOutChoice, HeadersAreDoneInRealTimeWithoutCalls) {
  const std::string path = testing::TempDir() + "wave_out_done.wav";
  for (const std::string& setting : {std::string("null"), "wav:" + path}) {
    HWAVEOUT device;
    ASSERT_EQ(open_named(setting.c_str(), &device), static_cast<MMRESULT>(MMSYSERR_NOERROR)) << setting;
    std::vector<int16_t> ramp = ramp_buffer();  // 2048 frames, 46 ms
    WAVEHDR headers[2]{};
    for (WAVEHDR& header : headers) {
      header.lpData = reinterpret_cast<LPSTR>(ramp.data());
      header.dwBufferLength = static_cast<DWORD>(ramp.size() * 2);
      waveOutPrepareHeader(device, &header, sizeof header);
    }
    // Taken before the first write, so the measured times can come out too long but never too
    // short for the lower bounds below.
    const auto written = std::chrono::steady_clock::now();
    for (WAVEHDR& header : headers) waveOutWrite(device, &header, sizeof header);
    std::chrono::steady_clock::duration done_after[2];
    for (int i = 0; i < 2; ++i) {
      // No waveOut call is made while waiting, so the flag changes behind this thread's back; a
      // plain read in the loop would be a data race.
      const std::atomic_ref<DWORD> flags(headers[i].dwFlags);
      ASSERT_TRUE(eventually([&] { return (flags.load(std::memory_order_acquire) & WHDR_DONE) != 0; }))
          << setting << " header " << i;
      done_after[i] = std::chrono::steady_clock::now() - written;
    }
    EXPECT_GE(done_after[0], std::chrono::microseconds(46439)) << setting;  // 2048 / 44,100 s
    // Both headers are 4096 frames, or 92,879.8 microseconds, rounded down so that a device
    // exactly on time passes.
    EXPECT_GE(done_after[1], std::chrono::microseconds(92879)) << setting;
    for (WAVEHDR& header : headers) waveOutUnprepareHeader(device, &header, sizeof header);
    EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  }
  std::vector<uint8_t> bytes = read_bytes(path);
  // 44 bytes of header and two times 8192 of samples make 16,428. The exact size rules out added
  // silence as well as a lost tail.
  ASSERT_EQ(bytes.size(), 44u + 2 * 4096 * 2);
  std::vector<int16_t> values = as_values({bytes.begin() + 44, bytes.end()});
  std::vector<int16_t> ramp = ramp_buffer();
  for (size_t i = 0; i < values.size(); ++i) ASSERT_EQ(values[i], ramp[i % ramp.size()]) << i;
  std::remove(path.c_str());
}

// A program that asks for the position only now and then (here after 700 ms)
// still finds what real time has played: the device does not take the quiet
// time for a stalled process and lag behind.
TEST(WaveOutChoice, PositionKeepsRealTimeBetweenRareCalls) {
  HWAVEOUT device;
  ASSERT_EQ(open_named("null", &device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
  std::vector<int16_t> ramp = ramp_buffer();
  WAVEHDR header{};
  header.lpData = reinterpret_cast<LPSTR>(ramp.data());
  header.dwBufferLength = static_cast<DWORD>(ramp.size() * 2);
  header.dwFlags = WHDR_BEGINLOOP | WHDR_ENDLOOP;
  header.dwLoops = 0xFFFFFFFF;
  waveOutPrepareHeader(device, &header, sizeof header);
  const auto written = std::chrono::steady_clock::now();
  waveOutWrite(device, &header, sizeof header);
  // The 46 ms buffer goes round about 15 times in this gap without a single call.
  std::this_thread::sleep_for(std::chrono::milliseconds(700));
  // Measured, because a sleep may run over, and before the position is asked for, so the device
  // has had at least this long. For exactly 700 ms the position must reach 650 * 176,400 / 1000 =
  // 114,660 bytes.
  const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - written);
  MMTIME time{TIME_BYTES, {}};
  waveOutGetPosition(device, &time, sizeof time);
  // 50 ms of slack for a busy machine; a device that lagged would be near 300 ms.
  EXPECT_GE(time.u.cb, static_cast<DWORD>((elapsed.count() - 50) * cd_format.nAvgBytesPerSec / 1000));
  waveOutReset(device);
  waveOutUnprepareHeader(device, &header, sizeof header);
  EXPECT_EQ(waveOutClose(device), static_cast<MMRESULT>(MMSYSERR_NOERROR));
}

// SDL's own "disk" driver stands in for a sound card and writes what SDL's
// audio thread was given.
TEST(WaveOutChoice, SdlDevicePlaysThroughSdl) {
  const std::string path = testing::TempDir() + "wave_out_sdl.raw";
  // Both variables have to be set before the open below, when SDL picks its driver and file.
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", path.c_str(), 1);
  std::vector<int16_t> ramp = ramp_buffer();
  play_ramp_past_one_lap("sdl", ramp);
  // The raw file has no header, so its bytes are samples from the first one on.
  expect_ramp_laps(as_values(read_bytes(path)), ramp);
  std::remove(path.c_str());
}

// Holds the worker back while false. It is atomic because the test thread writes it while the
// worker reads it.
std::atomic<bool> thread_may_end{false};
// Writes 42 through its parameter just before it ends, so the int behind the pointer has to
// outlive the thread.
DWORD WINAPI wait_for_permission(LPVOID parameter) {
  while (!thread_may_end.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  *static_cast<int*>(parameter) = 42;
  return 0;
}

TEST(StandInThreads, ThreadRunsCanBeWaitedForAndOutlivesItsHandle) {
  int result = 0;
  DWORD id = 0;
  HANDLE thread = CreateThread(nullptr, 0, wait_for_permission, &result, 0, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(platform_test_threads_running(), 1);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_TIME_CRITICAL));  // granted or quietly kept normal
  EXPECT_FALSE(SetThreadPriority(thread, 7));                              // no such level
  // The worker is still held back, so this wait can only run out.
  EXPECT_EQ(WaitForSingleObject(thread, 10), WAIT_TIMEOUT);
  thread_may_end.store(true);
  // Returns only when the thread has ended, so the plain int can be read without a lock.
  EXPECT_EQ(WaitForSingleObject(thread, INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(result, 42);
  EXPECT_EQ(platform_test_threads_running(), 0);
  EXPECT_TRUE(CloseHandle(thread));

  // A handle closed while its thread runs on.
  thread_may_end.store(false);
  HANDLE early = CreateThread(nullptr, 0, wait_for_permission, &result, 0, nullptr);
  ASSERT_NE(early, nullptr);
  EXPECT_TRUE(CloseHandle(early));
  thread_may_end.store(true);
  // With the handle gone, the running count is the only sign of the end. Waiting for it also keeps
  // result in scope until the worker has written to it.
  EXPECT_TRUE(eventually([] { return platform_test_threads_running() == 0; }));

  EXPECT_EQ(CreateThread(nullptr, 0, wait_for_permission, &result, 4, nullptr), nullptr);  // 4: CREATE_SUSPENDED
  // A null handle fails at once, even with an endless timeout.
  EXPECT_EQ(WaitForSingleObject(nullptr, INFINITE), WAIT_FAILED);
}

}  // namespace
