#include <locale.h>
#include <stdlib.h>

#include "framework/parameter.h"

namespace fw {

double ReadLeadingNumber(const char* text, const char** end) {
  // A host may have set a locale that writes a decimal comma; texts keep the point.
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  char* stop = nullptr;
  const double value = strtod_l(text, &stop, cLocale);
  if (end) *end = stop;
  return value;
}

}  // namespace fw
