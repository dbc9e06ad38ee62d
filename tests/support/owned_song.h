// A song record of a test's own, on the heap (it is large), at 44,100
// frames a second; its private heap is released with it.
#pragma once

#include <memory>

#include "player/song.h"

struct SongRelease {
  void operator()(player::Song* song) const {
    player::song_release(*song);
    delete song;
  }
};
using OwnedSong = std::unique_ptr<player::Song, SongRelease>;

inline OwnedSong new_song() {
  OwnedSong song(new player::Song());
  player::song_set_rate(*song, 44100);
  return song;
}
