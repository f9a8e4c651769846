#pragma once

#include <sys/types.h>
#include <string>

namespace x11test {

// A private X server for the test program: started with a display number the server
// picks itself (so parallel test programs never collide), named in DISPLAY, and ended
// with the program. Every test of the program shares it.
class XvfbServer {
 public:
  XvfbServer();
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;

  bool Running() const { return pid_ > 0 && !display_.empty(); }
  const std::string& Display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace x11test
