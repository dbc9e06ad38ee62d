// The program's resources as the build embeds them (generated from
// resources/quintavell.rc); the stand-in serves them by number.
#pragma once

#include <cstdint>

struct EmbeddedResource {
  int id;                     // the resource number, 101 to 104
  int type;                   // 2 = RT_BITMAP (a whole .bmp file), 10 = RT_RCDATA
  const unsigned char* data;  // the file's bytes
  uint32_t size;              // in bytes
};

extern const EmbeddedResource embedded_resources[];
extern const int embedded_resource_count;
