// Resources of the program, served by number from the table the build embeds
// (BITMAP entries hold a whole .bmp file, RCDATA entries the raw bytes).
// Absent resources give a null handle and size 0.
#pragma once

#include "base_types.h"

#define RT_BITMAP MAKEINTRESOURCEA(2)
#define RT_RCDATA MAKEINTRESOURCEA(10)

// lpName is MAKEINTRESOURCEA(n) or the text "#n"; hModule null or the program's own.
HRSRC WINAPI FindResourceA(HMODULE hModule, LPCSTR lpName, LPCSTR lpType);
HGLOBAL WINAPI LoadResource(HMODULE hModule, HRSRC hResInfo);
LPVOID WINAPI LockResource(HGLOBAL hResData);
DWORD WINAPI SizeofResource(HMODULE hModule, HRSRC hResInfo);
