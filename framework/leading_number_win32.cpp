#include <locale.h>
#include <stdlib.h>

#include <string>

#include "framework/parameter.h"

namespace fw {

// The system C library reads neither hexadecimal numbers nor inf and nan; the mingw
// runtime's C99 strtod does, but follows the locale's decimal point. A host may have set a
// locale that writes a decimal comma, so the call runs under a "C" numeric locale of this
// thread's own, and the thread's locale settings are put back afterwards.
double ReadLeadingNumber(const char* text, const char** end) {
  const int threadMode = _configthreadlocale(_ENABLE_PER_THREAD_LOCALE);
  const char* current = setlocale(LC_NUMERIC, nullptr);
  const std::string previous = current ? current : "C";
  setlocale(LC_NUMERIC, "C");
  char* stop = nullptr;
  const double value = strtod(text, &stop);
  setlocale(LC_NUMERIC, previous.c_str());
  if (threadMode != -1) _configthreadlocale(threadMode);
  if (end) *end = stop;
  return value;
}

}  // namespace fw
