// The pictures as palette BMP files: the palette is the image's own colours
// in order of first appearance, written through the stand-in's BMP writer.
#include <map>

#include "artwork.h"
#include "platform/posix/bitmap_file.h"

namespace {

constexpr uint32_t pixels_per_metre_72_dpi = 2835;

}  // namespace

bool write_palette_bmp(const std::string& path, const Image& image, int bits_per_pixel) {
  BitmapLayout layout;
  layout.bits = bits_per_pixel;
  layout.pixels_per_metre = pixels_per_metre_72_dpi;
  std::map<uint32_t, uint32_t> index_of;
  std::vector<uint32_t> indices;
  indices.reserve(image.pixels.size());
  for (uint32_t p : image.pixels) {
    auto [entry, added] = index_of.emplace(p, static_cast<uint32_t>(layout.palette.size()));
    if (added) layout.palette.push_back(p);
    indices.push_back(entry->second);
  }
  if (layout.palette.size() > (1u << bits_per_pixel)) return false;
  return bitmap_file_save(path.c_str(), indices.data(), image.width, image.height, layout);
}
