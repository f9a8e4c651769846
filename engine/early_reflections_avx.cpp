// The early reflections' inner loops four lanes wide. Only this file is built for AVX, and
// nothing in it is shared with the rest of the program: everything it calls is inlined.
#include "engine/early_reflection_runs.h"

namespace er {
namespace {
using Quad = double __attribute__((vector_size(32)));
}  // namespace

void AddTapRunAvx(const Plane (&sides)[2], int32_t mask, const TapRun& run, const RunSums& sums,
                  bool keepReads) {
  AddTapRun<Quad>(sides, mask, run, sums, keepReads);
}

void AddRepeatedTapAvx(const RunSums& sums, int32_t frames, double gain) {
  AddRepeatedTap<Quad>(sums, frames, gain);
}

void DeriveRunAvx(const Plane (&sides)[2], int32_t mask, int32_t first, int32_t frames) {
  DeriveRun<Quad>(sides, mask, first, frames);
}

}  // namespace er
