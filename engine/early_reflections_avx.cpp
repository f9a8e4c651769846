// The early reflections' loops four lanes wide. Only this file is built for AVX, and nothing
// in it is shared with the rest of the program: all the loops call is inlined.
#include "engine/early_reflection_runs.h"

template struct er::Loops<er::FourLanes>;
