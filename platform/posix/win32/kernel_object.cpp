// CloseHandle for every kernel object of the stand-in.
#include "platform/posix/win32/kernel_object.h"

BOOL WINAPI CloseHandle(HANDLE hObject) {
  if (hObject == nullptr || hObject == INVALID_HANDLE_VALUE) return FALSE;
  static_cast<KernelObject*>(hObject)->close();
  return TRUE;
}
