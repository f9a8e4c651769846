#pragma once

#include "clap/abi.h"

#include <cstdint>
#include <string>
#include <vector>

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

// Waits timeoutMs while the main thread's window messages are dispatched (Windows, where
// editors live on them); elsewhere just waits.
void DispatchMessagesFor(int timeoutMs);

// Waits up to timeoutMs for any of the file descriptors to be readable and answers those
// that are; none where the platform has no such descriptors (Windows).
std::vector<int> WaitReadable(const std::vector<int>& fds, int timeoutMs);

// A clap_window naming a parent the test made, in the platform's window API.
clap_window_t ParentWindow(uintptr_t nativeParent);

}  // namespace testhost
