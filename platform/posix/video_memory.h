// Memory for surfaces, as a display driver gives it: taken once when the
// surface is made, cleared (so that every page of it is in place before the
// first frame, none faulted in while a frame is drawn), and on Linux, for
// surfaces of a screen's size, in 2 MB blocks the kernel may back with huge
// pages, so that going over a whole surface after a sleep does not also walk
// hundreds of page-table entries.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>

namespace stand_in {

class VideoMemory {
 public:
  VideoMemory() = default;
  explicit VideoMemory(size_t bytes);  // cleared to 0
  VideoMemory(const VideoMemory&) = delete;
  VideoMemory& operator=(const VideoMemory&) = delete;
  VideoMemory(VideoMemory&& other) noexcept { swap(other); }
  VideoMemory& operator=(VideoMemory&& other) noexcept {
    VideoMemory(std::move(other)).swap(*this);
    return *this;
  }
  ~VideoMemory();

  uint8_t* data() const { return bytes_; }
  size_t size() const { return size_; }
  void swap(VideoMemory& other) noexcept {
    std::swap(bytes_, other.bytes_);
    std::swap(size_, other.size_);
    std::swap(reserved_, other.reserved_);
  }

 private:
  uint8_t* bytes_ = nullptr;
  size_t size_ = 0;
  size_t reserved_ = 0;  // bytes mapped for it (0: from the heap)
};

}  // namespace stand_in
