/*
 * Passes each host notification about a watched file descriptor to the instance's OnHostFd,
 * ignoring the event flags.
 */
#include "clap/clap_plugin.h"
#include "clap/entry_point.h"
#include "clap/extensions.h"

namespace fw {
namespace {

void OnFd(ClapPlugin& plugin, int fd, clap_posix_fd_flags_t /*flags*/) {
  plugin.OnHostFd(fd);
}

constexpr clap_plugin_posix_fd_support_t kPosixFdSupport{kEntry<OnFd>};

}  // namespace

const clap_plugin_posix_fd_support_t* PosixFdSupportExtension() {
  return &kPosixFdSupport;
}

}  // namespace fw
