// Where the module lives and how font files are read, on POSIX systems.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "graphics/graphics.h"
#include "graphics/resources.h"

namespace fw::gui {

// Finds the shared object that holds this code from the address of this function, and returns its
// directory with the trailing slash, e.g. a/b/ for a/b/c.so. It returns an empty string when the
// lookup fails or the path has no slash.
std::string ModuleDirectory() {
  Dl_info info{};
  if (!dladdr(reinterpret_cast<const void*>(&ModuleDirectory), &info) || !info.dli_fname) return {};
  std::string path = info.dli_fname;
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

FontData MapFontFile(const std::string& path) {
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  struct stat status {};
  void* mapped = MAP_FAILED;
  // An empty file, or one whose size cannot be read, is never mapped and gives empty FontData.
  if (fstat(fd, &status) == 0 && status.st_size > 0) {
    mapped = mmap(nullptr, static_cast<size_t>(status.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  if (mapped == MAP_FAILED) return {};
  size_t size = static_cast<size_t>(status.st_size);
  // The owner unmaps the whole file when the last copy of it goes.
  std::shared_ptr<const void> owner(mapped,
                                    [size](const void* p) { munmap(const_cast<void*>(p), size); });
  return {{static_cast<const unsigned char*>(mapped), size}, std::move(owner)};
}

}  // namespace fw::gui
