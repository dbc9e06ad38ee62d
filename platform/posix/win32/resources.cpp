// The program's resources: the table the build embeds, after up to 16 extra
// ones that tests add.
#include <array>
#include <cstdlib>

#include "platform/posix/win32/resource_table.h"
#include "platform/posix/stand_in.h"

using namespace stand_in;

namespace {

constexpr int extra_capacity = 16;  // a test adds a handful
std::array<EmbeddedResource, extra_capacity> extras;
int extra_count = 0;

// MAKEINTRESOURCEA(n) or the text "#n"; 0 for any other name.
int number_of(LPCSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) return static_cast<int>(reinterpret_cast<ULONG_PTR>(name));
  if (name[0] != '#') return 0;
  char* end = nullptr;
  long number = std::strtol(name + 1, &end, 10);
  // The whole text must be a number from 1 to 65535: "#101" gives 101, while "#12x", "#0",
  // "#70000" and a bare "#" give 0.
  return *end == '\0' && number > 0 && number <= 0xFFFF ? static_cast<int>(number) : 0;
}

// A resource handle is the address of its table entry. It is compared with the known addresses
// before use, so a null or foreign handle yields null, as does one to an extra entry after
// resources_clear.
const EmbeddedResource* entry_of(HRSRC handle) {
  for (int i = 0; i < extra_count; ++i)
    if (reinterpret_cast<HRSRC>(&extras[i]) == handle) return &extras[i];
  for (int i = 0; i < embedded_resource_count; ++i)
    if (reinterpret_cast<HRSRC>(const_cast<EmbeddedResource*>(&embedded_resources[i])) == handle)
      return &embedded_resources[i];
  return nullptr;
}

}  // namespace

bool stand_in::resources_add(int id, int type, const void* data, uint32_t size) {
  if (extra_count == extra_capacity) return false;
  // Only the pointer is kept, so the caller's bytes must outlive the entry and any use of what
  // LoadResource returned for it.
  extras[extra_count++] = EmbeddedResource{id, type, static_cast<const unsigned char*>(data), size};
  return true;
}

void stand_in::resources_clear() { extra_count = 0; }

HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType) {
  if (hModule && hModule != GetModuleHandleA(nullptr)) return nullptr;
  int id = number_of(lpName), type = number_of(lpType);
  if (!id || !type) return nullptr;
  // Extras are searched first, so one with the same number and type hides the embedded entry.
  for (int i = 0; i < extra_count; ++i)
    if (extras[i].id == id && extras[i].type == type) return reinterpret_cast<HRSRC>(&extras[i]);
  for (int i = 0; i < embedded_resource_count; ++i) {
    const EmbeddedResource& entry = embedded_resources[i];
    // An embedded entry without data is passed over and so counts as absent.
    if (entry.id == id && entry.type == type && entry.data)
      return reinterpret_cast<HRSRC>(const_cast<EmbeddedResource*>(&entry));
  }
  return nullptr;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC hResInfo) {
  const EmbeddedResource* entry = entry_of(hResInfo);
  return entry ? const_cast<unsigned char*>(entry->data) : nullptr;
}

// LoadResource already returns the address of the bytes, so there is nothing left to convert.
LPVOID WINAPI LockResource(HGLOBAL hResData) { return hResData; }

DWORD WINAPI SizeofResource(HMODULE, HRSRC hResInfo) {
  const EmbeddedResource* entry = entry_of(hResInfo);
  return entry ? entry->size : 0;
}
