// The sockets library as a built-in library: the entry points of WinSock.h and
// WinSockLookup.h under their exported names, loadable as "wsock32.dll" through
// LoadLibrary/GetProcAddress (Library.h), for code that binds the sockets at run time.
//
// Registration is an explicit call, made by whoever loads the library, because a
// registering static object in a static library is dropped by the linker when nothing
// else in its object file is referenced.
#pragma once

namespace win {

// The name the library is registered under.
extern const char* const kWinsockLibraryName;

// Registers the library; later calls do nothing.
void RegisterWinsockLibrary();

}  // namespace win
