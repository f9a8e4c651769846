// What one instance costs, in one run: ns per stereo frame of `process` through the built
// module at the defaults and with everything on, beside a plain comb-and-allpass reverb
// written here as the yardstick, and the engine alone to show what `process` adds; then
// the resident anonymous memory of one instance at the usual sample rates.
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "bench/plugin/everything_on.h"
#include "engine/reverb_engine.h"
#include "tests/host/test_host.h"

namespace {

constexpr uint32_t kBlock = 512;
constexpr double kRate = 48000.0;

using bench::kEverythingOn;
using bench::Setting;

// The same settings in real units, for the engine alone.
EngineSettings::Values EverythingOnValues() {
  EngineSettings s;
  s.preDelayMs = 20;
  s.density = 6;
  s.erDensity = 8;
  s.erLevel = 0.5;
  s.hpfHz = 200;
  s.thresholdDb = -40;
  s.shelfDb = -6;
  s.shelfHz = 8000;
  return s.ToValues();
}

std::vector<double> Noise(unsigned seed) {
  std::vector<double> samples(kBlock);
  for (double& s : samples) {
    seed = seed * 1664525u + 1013904223u;
    s = 0.25 * (static_cast<double>(seed >> 8) / 8388608.0 - 1.0);
  }
  return samples;
}

// CPU time of this thread: time the thread spends descheduled on the shared machine does
// not count.
double ThreadCpuNs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e9 + static_cast<double>(now.tv_nsec);
}

// Times the candidates in turn, round after round, so that a change of load on the shared
// machine touches them all alike. Per candidate: its best round, in ns per frame of a
// 512-frame block; and per round, every candidate's time, for differences taken in one round.
struct Timings {
  std::vector<double> best;
  std::vector<std::vector<double>> rounds;
};

Timings TimeInTurn(const std::vector<std::function<void()>>& candidates) {
  constexpr int kRounds = 31;
  constexpr int kBlocks = 100;
  for (const auto& block : candidates) {
    for (int i = 0; i < 200; ++i)
      block();
  }
  Timings timings{std::vector<double>(candidates.size(), 1e300), {}};
  for (int round = 0; round < kRounds; ++round) {
    std::vector<double>& times = timings.rounds.emplace_back();
    for (std::size_t c = 0; c < candidates.size(); ++c) {
      const double start = ThreadCpuNs();
      for (int i = 0; i < kBlocks; ++i)
        candidates[c]();
      times.push_back((ThreadCpuNs() - start) / (kBlocks * kBlock));
      timings.best[c] = std::min(timings.best[c], times.back());
    }
  }
  return timings;
}

// The median over the rounds of f(that round's times).
template <class F>
double MedianOverRounds(const Timings& timings, F f) {
  std::vector<double> values;
  for (const std::vector<double>& times : timings.rounds)
    values.push_back(f(times));
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

// The yardstick: eight lowpass-feedback combs and four allpasses per side in double, with
// the classic tunings, a mono sum into both sides and the usual wet/dry mix.
class PlainReverb {
 public:
  PlainReverb() {
    constexpr std::array<int, 8> kCombs = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
    constexpr std::array<int, 4> kAllpasses = {556, 441, 341, 225};
    for (int side = 0; side < 2; ++side) {
      const int spread = side * 23;
      for (std::size_t i = 0; i < kCombs.size(); ++i)
        combs_[side][i].Size(kCombs[i] + spread);
      for (std::size_t i = 0; i < kAllpasses.size(); ++i)
        allpasses_[side][i].Size(kAllpasses[i] + spread);
    }
  }

  void Process(const double* inL, const double* inR, double* outL, double* outR, uint32_t n) {
    for (uint32_t i = 0; i < n; ++i) {
      const double input = (inL[i] + inR[i]) * 0.015;
      double l = 0.0;
      double r = 0.0;
      for (Comb& comb : combs_[0])
        l += comb.Step(input);
      for (Comb& comb : combs_[1])
        r += comb.Step(input);
      for (Allpass& allpass : allpasses_[0])
        l = allpass.Step(l);
      for (Allpass& allpass : allpasses_[1])
        r = allpass.Step(r);
      outL[i] = l * 0.9 + inL[i] * 0.5;
      outR[i] = r * 0.9 + inR[i] * 0.5;
    }
  }

 private:
  struct Line {
    void Size(int n) { buffer.assign(n, 0.0); }
    std::vector<double> buffer;
    std::size_t position = 0;
  };
  struct Comb : Line {
    double Step(double x) {
      const double out = buffer[position];
      store = out * 0.8 + store * 0.2;
      buffer[position] = x + store * 0.84;
      if (++position == buffer.size()) position = 0;
      return out;
    }
    double store = 0.0;
  };
  struct Allpass : Line {
    double Step(double x) {
      const double delayed = buffer[position];
      buffer[position] = x + delayed * 0.5;
      if (++position == buffer.size()) position = 0;
      return delayed - x;
    }
  };
  std::array<std::array<Comb, 8>, 2> combs_;
  std::array<std::array<Allpass, 4>, 2> allpasses_;
};

// One activated instance in the module with a stereo block of noise.
class Session {
 public:
  Session(testhost::Module& module, double rate, const std::vector<Setting>& settings)
      : plugin_(module, host_), block_({2}, {2}, kBlock, true) {
    plugin_.Start(rate, kBlock);
    for (const Setting& s : settings)
      events_.AddParamValue(s.id, s.value);
    block_.SetInput(0, 0, Noise(1));
    block_.SetInput(0, 1, Noise(2));
    Process();  // applies the settings
    events_.Clear();
  }

  void Process() {
    clap_process_t process = block_.Process(&events_, &out_);
    plugin_->process(plugin_.get(), &process);
  }

 private:
  testhost::TestHost host_;
  testhost::Plugin plugin_;
  testhost::AudioBlock block_;
  testhost::InputEvents events_;
  testhost::OutputEvents out_;
};

// The engine on its own, without `process` around it, with a stereo block of the same noise.
class EngineAlone {
 public:
  explicit EngineAlone(const EngineSettings::Values& values)
      : engine_(std::make_unique<ReverbEngine>()), left_(Noise(1)), right_(Noise(2)) {
    engine_->OnParamChange(values);
    if (engine_->Prepare(kRate)) engine_->ResetProcessing(kRate, values);
  }

  void Process() {
    const double* in[2] = {left_.data(), right_.data()};
    double* out[2] = {outLeft_.data(), outRight_.data()};
    engine_->RenderBlock(in, out, {2, 2, 2, 0}, kBlock);
  }

 private:
  std::unique_ptr<ReverbEngine> engine_;
  std::vector<double> left_, right_;
  std::vector<double> outLeft_ = std::vector<double>(kBlock);
  std::vector<double> outRight_ = std::vector<double>(kBlock);
};

// Resident anonymous memory (heap and stacks): the code and data pages of the module and
// its libraries, which a process maps once however many instances it makes, do not count.
double ResidentAnonymousKiB() {
  double kib = NAN;
  if (FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status)) {
      if (std::sscanf(line, "RssAnon: %lf kB", &kib) == 1) break;
    }
    std::fclose(status);
  }
  return kib;
}

// Ten instances, each with its own host, created and, when `activate`, activated and run
// through one shared block for a second and a half with everything on. One instance made the
// same way beforehand and kept pays what the module sets up once for all of them.
double CreateTen(testhost::Module& module, double rate, bool activate) {
  std::vector<std::unique_ptr<testhost::TestHost>> hosts;
  std::vector<std::unique_ptr<testhost::Plugin>> plugins;
  testhost::AudioBlock block({2}, {2}, kBlock, true);
  block.SetInput(0, 0, Noise(1));
  block.SetInput(0, 1, Noise(2));
  testhost::InputEvents settings;
  for (const Setting& s : kEverythingOn)
    settings.AddParamValue(s.id, s.value);
  testhost::InputEvents none;
  testhost::OutputEvents out;
  hosts.reserve(11);
  plugins.reserve(11);
  auto make = [&] {
    // As hosts on this platform do, it offers timers, so no instance needs a timer thread.
    hosts.push_back(std::make_unique<testhost::TestHost>(
        testhost::HostConfig{.timerSupport = testhost::Offer::Full}));
    plugins.push_back(std::make_unique<testhost::Plugin>(module, *hosts.back()));
    testhost::Plugin& plugin = *plugins.back();
    if (!activate) {
      plugin->init(plugin.get());
      return;
    }
    plugin.Start(rate, kBlock);
    for (int b = 0; b < 1.5 * rate / kBlock; ++b) {
      clap_process_t process = block.Process(b == 0 ? &settings : &none, &out);
      plugin->process(plugin.get(), &process);
    }
  };
  make();
  const double before = ResidentAnonymousKiB();
  for (int i = 0; i < 10; ++i)
    make();
  return (ResidentAnonymousKiB() - before) / 10;
}

// Resident memory per instance, measured in a child process so that memory freed by an
// earlier measurement cannot hide a later one.
double KiBPerInstance(testhost::Module& module, double rate, bool activate) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return NAN;
  const pid_t child = fork();
  if (child == 0) {
    close(pipeEnds[0]);
    const double perInstance = CreateTen(module, rate, activate);
    const bool sent = write(pipeEnds[1], &perInstance, sizeof perInstance) == sizeof perInstance;
    _exit(sent ? 0 : 1);
  }
  close(pipeEnds[1]);
  double perInstance = NAN;
  if (read(pipeEnds[0], &perInstance, sizeof perInstance) != sizeof perInstance) perInstance = NAN;
  close(pipeEnds[0]);
  waitpid(child, nullptr, 0);
  return perInstance;
}

// Runs a candidate for `blocks` blocks, out of line so that an instruction count names it.
template <class Candidate>
[[gnu::noinline]] void RunBlocks(Candidate& candidate, int blocks) {
  for (int i = 0; i < blocks; ++i)
    candidate.Process();
}

// Time on this shared machine is too noisy to show a few ns; instructions are not. Each of
// the defaults and everything on, through `process` and the engine alone, `blocks` blocks;
// under callgrind the inclusive counts of RunBlocks<Session> and RunBlocks<EngineAlone>,
// over 2 × blocks × 512 frames, give what `process` adds per frame.
void RunForCount(testhost::Module& module, int blocks) {
  Session defaults(module, kRate, {});
  Session everythingOn(module, kRate, kEverythingOn);
  EngineAlone engineDefaults(EngineSettings{}.ToValues());
  EngineAlone engineEverythingOn(EverythingOnValues());
  RunBlocks(defaults, blocks);
  RunBlocks(everythingOn, blocks);
  RunBlocks(engineDefaults, blocks);
  RunBlocks(engineEverythingOn, blocks);
  std::printf("%d blocks of %u frames each for the defaults and everything on\n", blocks, kBlock);
}

}  // namespace

int main(int argc, char** argv) {
  testhost::InitialisedModule module;
  if (argc == 3 && std::string_view(argv[1]) == "--count") {
    RunForCount(module, std::atoi(argv[2]));
    return 0;
  }

  PlainReverb plain;
  const std::vector<double> l = Noise(1), r = Noise(2);
  std::vector<double> outL(kBlock), outR(kBlock);
  Session defaults(module, kRate, {});
  Session everythingOn(module, kRate, kEverythingOn);
  EngineAlone engineDefaults(EngineSettings{}.ToValues());
  EngineAlone engineEverythingOn(EverythingOnValues());
  enum { kPlain, kDefaults, kEverything, kEngineDefaults, kEngineEverything };
  const Timings t = TimeInTurn({
      [&] { plain.Process(l.data(), r.data(), outL.data(), outR.data(), kBlock); },
      [&] { defaults.Process(); },
      [&] { everythingOn.Process(); },
      [&] { engineDefaults.Process(); },
      [&] { engineEverythingOn.Process(); },
  });
  const double baseline = t.best[kPlain];

  std::printf(
      "process, 512-frame stereo blocks at 48 kHz, 64-bit buffers (ns per frame, best\n"
      "of %zu rounds; ratios and overheads are medians of the same-round figures)\n",
      t.rounds.size());
  std::printf("  plain reverb (8 combs + 4 allpasses per side)  %7.1f\n", baseline);
  for (const auto& [name, index] :
       {std::pair{"defaults", kDefaults}, std::pair{"everything on", kEverything}}) {
    const double ratio =
        MedianOverRounds(t, [&](const auto& times) { return times[index] / times[kPlain]; });
    std::printf("  %-46s %7.1f  %.2fx\n", name, t.best[index], ratio);
  }
  for (const auto& [name, index, engine] :
       {std::tuple{"defaults", kDefaults, kEngineDefaults},
        std::tuple{"everything on", kEverything, kEngineEverything}}) {
    const double adds =
        MedianOverRounds(t, [&](const auto& times) { return times[index] - times[engine]; });
    std::printf("  engine alone, %-32s %7.1f  (process adds %.1f)\n", name, t.best[engine], adds);
  }

  std::printf("resident anonymous memory per instance (KiB)\n");
  std::printf("  created, never activated                       %7.0f\n",
              KiBPerInstance(module, kRate, false));
  for (double rate : {44100.0, 48000.0, 96000.0, 192000.0}) {
    std::printf("  activated and run at %6.0f Hz                 %7.0f\n", rate,
                KiBPerInstance(module, rate, true));
  }
  return 0;
}
