// A static Cairo sets up its global locks when it creates its first object, which is not
// safe from two threads at once (a shared Cairo does it when Windows loads its DLL). The
// module makes that first object while Windows loads it, before any thread can use it.
#include <cairo.h>

namespace {

struct CairoStartup {
  CairoStartup() { cairo_surface_destroy(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)); }
};

const CairoStartup startup;

}  // namespace
