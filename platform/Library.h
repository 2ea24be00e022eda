// Run-time library loading in the manner of LoadLibrary/GetProcAddress. A name is
// looked for first among the built-in libraries (tables of the platform's own entry
// points registered under a system library's name, such as the sockets library), then
// as a shared object on disk.
#pragma once

#include <string>
#include <unordered_map>

#include "platform/WinTypes.h"

namespace win {

using HMODULE = std::uintptr_t;
using FARPROC = void (*)();

// A built-in library: entry point names to addresses.
using ProcTable = std::unordered_map<std::string, FARPROC>;

// Registers a built-in library under a name matched without regard to case.
void RegisterBuiltinLibrary(const std::string& name, const ProcTable& procedures);

// 0 on failure, with the reason in GetLastLibraryError(). Every successful load needs
// one FreeLibrary.
HMODULE LoadLibrary(const std::string& fileName);
bool FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, const std::string& procName);
std::string GetLastLibraryError();

}  // namespace win
