// Every handle of the stand-in that CloseHandle accepts points to a
// KernelObject; CloseHandle calls close(), which releases what the object
// holds (and normally the object itself).
#pragma once

#include "base_types.h"

struct KernelObject {
  virtual ~KernelObject() = default;
  virtual void close() = 0;
};

typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

BOOL WINAPI CloseHandle(HANDLE hObject);
