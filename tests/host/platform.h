#pragma once

#include <string>

namespace testhost {

// What a host does through its platform.

// The shared-library loader, as a host uses it to open a module. OpenLibrary answers
// null and sets `error` when the file cannot be loaded.
void* OpenLibrary(const std::string& path, std::string& error);
void* LibrarySymbol(void* library, const char* name);
void CloseLibrary(void* library);

// Runs the main thread's message loop until a thread timer has fired (at most a second),
// where plug-ins run their main-thread timers through it (Windows); elsewhere nothing.
void DispatchThreadTimers();

}  // namespace testhost
