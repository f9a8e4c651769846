/*
 * Implements the CLAP lifecycle of one instance and the host side of the framework's hooks. Init
 * looks up the host's extensions, picks a channel configuration and starts the idle timer on a
 * clock chosen for this host. Activate validates the host's figures, prepares processing and
 * applies any latency change left pending. Work for the host's main thread goes through a
 * mutex-guarded task queue. Editor gestures and values go into a lock-free queue, with a flush
 * requested from the host while not processing. Destroy runs last, after which no member may be
 * touched.
 */
#include "clap/clap_plugin.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "clap/extensions.h"
#include "clap/host_values.h"
#include "clap/window_api.h"
#include "framework/trace.h"

namespace fw {
namespace {

// A block larger than this would make the per-channel scratch buffers absurd.
constexpr uint32_t kMaxBlockFrames = 1u << 20;

// "major.minor.patch" into major * 65536 + minor * 256 + patch; missing numbers are 0.
int32_t ParseHostVersion(const char* text) {
  // Each part is read with strtol and stops at the first part without digits, so "1.2.3" gives
  // 65536 + 512 + 3 = 66051, and "2.x" gives 2 * 65536 = 131072.
  uint32_t parts[3] = {0, 0, 0};
  if (text) {
    for (uint32_t& part : parts) {
      char* end = nullptr;
      long value = std::strtol(text, &end, 10);
      if (end == text) break;
      part = static_cast<uint32_t>(value);
      text = end;
      // Only a dot leads to another part: "1.4-beta" gives 1, 4 and 0.
      if (*text != '.') break;
      ++text;
    }
  }
  return static_cast<int32_t>(parts[0] * 65536u + parts[1] * 256u + parts[2]);
}

bool SameId(const char* a, const char* b) {
  return std::strcmp(a, b) == 0;
}

}  // namespace

ClapPlugin::ClapPlugin(const InstanceInfo& info, const PlugConfig& config)
    : PluginApiBase(config, kApiClap),
      Processor(config),
      ClapGlue(info.descriptor, info.host),
      presetScanOnly_(info.presetScanOnly) {
  // One pointer array per sample width, sized to the wider direction, serves both inputs and
  // outputs.
  const std::size_t pointers =
      std::max(ChannelCount(BusDirection::Input), ChannelCount(BusDirection::Output));
  hostPointers32_.assign(pointers, nullptr);
  hostPointers64_.assign(pointers, nullptr);
  const clap_host_t* host = info.host;
  // A null host, or a null or empty version string, reports version 0.
  SetHost(host ? host->name : nullptr,
          host && host->version && *host->version ? ParseHostVersion(host->version) : 0);
  Trace(__func__, __LINE__, "fw::ClapPlugin::ClapPlugin");
}

ClapPlugin::~ClapPlugin() {
  // The idle tick reaches the whole instance and the clock; stop it first.
  StopIdleTimer();
}

bool ClapPlugin::Init() {
  // Host extensions are looked up before anything here queries them.
  hostExtensions_.LookUp();
  SelectConfig(0);
  clap_track_info_t track{};
  if (HostTrackInfoUsable() && hostExtensions_.trackInfo->get(Host().host, &track)) {
    // A track count with no matching configuration falls back to stereo. When the track is already
    // stereo, or stereo also fails, configuration 0 from the line above stays selected.
    if (!SelectConfigForChannels(track.audio_channel_count) && track.audio_channel_count != 2) {
      SelectConfigForChannels(2);
    }
  } else {
    SelectConfigForChannels(2);
  }
  if (!presetScanOnly_) {
    // The running tick is stopped before timerClock_ is replaced, because the tick runs on that
    // clock.
    StopIdleTimer();
    timerClock_ = ClapTimerClock::For(Host().host, Host().timerSupport);
    StartIdleTimer(*timerClock_);
  }
  return true;
}

void ClapPlugin::Destroy() {
  // An editor a host opened without create is closed too: its frame timer runs on the
  // clock that is freed below.
  if (gui_.IsCreated() || GetGraphics()) gui_.Destroy();
  // Set before the queue is drained, so queued restart and flush tasks see IsBeingDestroyed and
  // skip the host.
  beingDestroyed_ = true;
  StopIdleTimer();
  if (IsActive()) Deactivate();
  // Drains tasks still queued, so none is left pointing at the deleted instance.
  RunMainThreadTasks();
  delete this;
}

bool ClapPlugin::Activate(double sampleRate, uint32_t /*minFrames*/, uint32_t maxFrames) {
  if (IsActive()) {
    LogToHost(CLAP_LOG_HOST_MISBEHAVING, "clap_plugin.activate called while already active");
    return false;
  }
  // Rejects NaN, infinite and non-positive rates, and block sizes of zero or above 1,048,576
  // frames.
  if (!std::isfinite(sampleRate) || sampleRate <= 0.0 || maxFrames == 0 ||
      maxFrames > kMaxBlockFrames) {
    LogToHost(CLAP_LOG_HOST_MISBEHAVING,
              "clap_plugin.activate called with an unusable sample "
              "rate or maximum frame count");
    return false;
  }
  // A failed scratch allocation becomes a refusal to activate rather than an exception thrown into
  // the host.
  try {
    PrepareBlockSize(static_cast<int32_t>(maxFrames));
  } catch (const std::bad_alloc&) {
    return false;
  }
  SetSampleRate(sampleRate);
  if (!PrepareProcessing()) return false;
  ActivationChanged(true);
  OnParamReset(ParamSource::Reset);
  ResetProcessing();
  silentSampleCount_ = 0;
  // A latency change made while inactive, or while waiting for the requested restart, takes effect
  // here. Clearing restartRequested_ lets a later change request another restart.
  if (latencyChangePending_) {
    const bool changed = pendingLatency_ != Latency();
    latencyChangePending_ = false;
    restartRequested_ = false;
    // The host hears only of a real change. For example, pending 64 with current latency 64
    // notifies nothing.
    if (changed) {
      SetLatency(pendingLatency_);
      if (HostLatencyUsable()) Host().latency->changed(Host().host);
    }
  }
  // Set only after every step has succeeded, so any early return leaves the instance inactive.
  active_ = true;
  return true;
}

void ClapPlugin::Deactivate() {
  ActivationChanged(false);
  // Deactivating also ends processing, whether or not stop_processing came first.
  processing_ = false;
  active_ = false;
}

bool ClapPlugin::StartProcessing() {
  processing_ = true;
  return true;
}

void ClapPlugin::StopProcessing() {
  processing_ = false;
}

void ClapPlugin::Reset() {
  ResetProcessing();
}

const void* ClapPlugin::GetExtension(const char* id) {
  // Extensions with nothing behind them return null: preset load without presets, audio ports
  // without buses, configurations without any, note ports without MIDI, and gui without an editor.
  if (SameId(id, CLAP_EXT_STATE)) return StateExtension();
  if (SameId(id, CLAP_EXT_PRESET_LOAD) || SameId(id, CLAP_EXT_PRESET_LOAD_COMPAT)) {
    return PresetCount() > 0 ? PresetLoadExtension() : nullptr;
  }
  if (SameId(id, CLAP_EXT_RENDER)) return RenderExtension();
  if (SameId(id, CLAP_EXT_LATENCY)) return LatencyExtension();
  if (SameId(id, CLAP_EXT_AUDIO_PORTS)) {
    return Maxima().inputBuses > 0 || Maxima().outputBuses > 0 ? AudioPortsExtension() : nullptr;
  }
  if (SameId(id, CLAP_EXT_AUDIO_PORTS_CONFIG)) {
    return Maxima().configCount > 0 ? AudioPortsConfigExtension() : nullptr;
  }
  if (SameId(id, CLAP_EXT_PARAMS)) return ParamsExtension();
  if (SameId(id, CLAP_EXT_NOTE_PORTS)) {
    return MidiIn() || MidiOut() ? NotePortsExtension() : nullptr;
  }
  if (SameId(id, CLAP_EXT_TAIL)) return TailExtension();
  // Linux hosts fire main-thread timers through this extension.
  if (SameId(id, CLAP_EXT_TIMER_SUPPORT)) return TimerSupportExtension();
  if (SameId(id, CLAP_EXT_GUI)) return HasEditor() ? GuiExtension() : nullptr;
  if (kOffersPosixFdSupport && SameId(id, CLAP_EXT_POSIX_FD_SUPPORT)) {
    return PosixFdSupportExtension();
  }
  return nullptr;
}

void ClapPlugin::OnMainThread() {
  RunMainThreadTasks();
  if (timerClock_) timerClock_->OnMainThreadCallback();
}

void ClapPlugin::RunOnMainThread(std::function<void()> task) {
  const clap_host_t* host = Host().host;
  // Without a usable thread check, every task is queued, even one posted from the main thread.
  if (HostThreadCheckUsable() && hostExtensions_.threadCheck->is_main_thread(host)) {
    task();
    return;
  }
  {
    std::lock_guard guard(mainThreadQueue_.lock);
    mainThreadQueue_.tasks.push_back(std::move(task));
  }
  // Outside the lock: a host may answer with on_main_thread from inside this call.
  if (host && host->request_callback) host->request_callback(host);
}

// Each task is taken under the lock but run outside it, so a task may queue another, which this
// same loop then runs.
void ClapPlugin::RunMainThreadTasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard guard(mainThreadQueue_.lock);
      if (mainThreadQueue_.tasks.empty()) return;
      task = std::move(mainThreadQueue_.tasks.front());
      mainThreadQueue_.tasks.pop_front();
    }
    task();
  }
}

void ClapPlugin::LogToHost(clap_log_severity severity, const char* text) const {
  const clap_host_log_t* log = Host().log;
  if (log && log->log) {
    log->log(Host().host, severity, text);
    return;
  }
  // Without a host log, text goes to stderr with a newline; errors and host misbehaviour are
  // flushed at once.
  std::fputs(text, stderr);
  std::fputc('\n', stderr);
  if (severity == CLAP_LOG_ERROR || severity == CLAP_LOG_HOST_MISBEHAVING) std::fflush(stderr);
}

bool ClapPlugin::HostParamsUsable() const {
  const clap_host_params_t* params = Host().params;
  if (!params) return false;
  // An extension that is present but lacks a needed function counts as absent and is reported to
  // the log on every check.
  if (params->rescan && params->clear && params->request_flush) return true;
  LogToHost(CLAP_LOG_HOST_MISBEHAVING, "clap_host_params is partially implemented");
  return false;
}

bool ClapPlugin::HostPresetLoadUsable() const {
  const clap_host_preset_load_t* presetLoad = Host().presetLoad;
  if (!presetLoad) return false;
  if (presetLoad->on_error && presetLoad->loaded) return true;
  LogToHost(CLAP_LOG_HOST_MISBEHAVING, "clap_host_preset_load is partially implemented");
  return false;
}

bool ClapPlugin::HostTrackInfoUsable() const {
  const clap_host_track_info_t* trackInfo = Host().trackInfo;
  if (!trackInfo) return false;
  if (trackInfo->get) return true;
  LogToHost(CLAP_LOG_HOST_MISBEHAVING, "clap_host_track_info is partially implemented");
  return false;
}

bool ClapPlugin::HostLatencyUsable() const {
  const clap_host_latency_t* latency = Host().latency;
  if (!latency) return false;
  if (latency->changed) return true;
  LogToHost(CLAP_LOG_HOST_MISBEHAVING, "clap_host_latency is partially implemented");
  return false;
}

bool ClapPlugin::HostThreadCheckUsable() const {
  const clap_host_thread_check_t* threadCheck = Host().threadCheck;
  // Unlike the other checks, this one logs nothing.
  return threadCheck && threadCheck->is_main_thread && threadCheck->is_audio_thread;
}

bool ClapPlugin::HostPosixFdSupportUsable() const {
  const clap_host_posix_fd_support_t* fds = Host().posixFdSupport;
  if (!fds) return false;
  if (fds->register_fd && fds->unregister_fd) return true;
  LogToHost(CLAP_LOG_HOST_MISBEHAVING, "clap_host_posix_fd_support is partially implemented");
  return false;
}

bool ClapPlugin::WatchEditorFd(int fd, std::function<void()> onReady) {
  // A descriptor already watched, or one the host refuses to register, stays as it was and returns
  // false.
  if (!HostPosixFdSupportUsable() || watchedFds_.contains(fd)) return false;
  if (!Host().posixFdSupport->register_fd(Host().host, fd, CLAP_POSIX_FD_READ)) return false;
  watchedFds_.emplace(fd, std::move(onReady));
  return true;
}

void ClapPlugin::UnwatchEditorFd(int fd) {
  // Only descriptors registered above have entries, so the host extension is known to be usable
  // when unregister_fd is reached.
  if (watchedFds_.erase(fd) == 0) return;
  Host().posixFdSupport->unregister_fd(Host().host, fd);
}

void ClapPlugin::OnHostFd(int fd) {
  auto watched = watchedFds_.find(fd);
  if (watched == watchedFds_.end()) return;
  // A copy: the callback may unwatch its own descriptor.
  const std::function<void()> onReady = watched->second;
  onReady();
}

bool ClapPlugin::SelectConfigForChannels(int32_t channels) {
  const std::vector<ChannelIOConfig>& configs = Configs();
  for (std::size_t i = 0; i < configs.size(); ++i) {
    const ChannelIOConfig& config = configs[i];
    // The first configuration whose first output bus has `channels` channels wins, if its first
    // input bus matches too.
    if (config.outputs.empty() || config.outputs[0].channelCount != channels) continue;
    const bool inputMatches = !config.inputs.empty() && config.inputs[0].channelCount == channels;
    // A plugin of kind 1 with no input buses matches on its outputs alone.
    const bool instrumentWithoutInput = PluginKind() == 1 && config.inputs.empty();
    if (inputMatches || instrumentWithoutInput) {
      SelectConfig(static_cast<int32_t>(i));
      return true;
    }
  }
  return false;
}

void ClapPlugin::ChangeLatency(int32_t samples) {
  // Compared with the pending value when there is one. For example, latency 0 then
  // ChangeLatency(64) twice queues a single change.
  if (samples == (latencyChangePending_ ? pendingLatency_ : Latency())) return;
  pendingLatency_ = samples;
  latencyChangePending_ = true;
  // While active, only one restart request is made per pending change; an inactive instance simply
  // applies the change at its next Activate.
  if (IsActive() && !restartRequested_) {
    restartRequested_ = true;
    RunOnMainThread([this] {
      const clap_host_t* host = Host().host;
      if (!IsBeingDestroyed() && host && host->request_restart) host->request_restart(host);
    });
  }
}

void ClapPlugin::HostGestureBegin(int32_t index) {
  QueueForHost({HostParamChange::GestureBegin, index, 0.0});
}

void ClapPlugin::HostParamValue(int32_t index, double normalizedValue) {
  const Parameter* param = Param(index);
  // Changes for an unknown index are dropped.
  if (!param) return;
  QueueForHost(
      {HostParamChange::Value, index,
       CrossesNormalised(*param) ? normalizedValue : param->Denormalized(normalizedValue)});
}

void ClapPlugin::HostGestureEnd(int32_t index) {
  QueueForHost({HostParamChange::GestureEnd, index, 0.0});
}

void ClapPlugin::QueueForHost(const HostParamChange& change) {
  hostParamQueue_.Push(change);
  RequestParamsFlush();
}

void ClapPlugin::RequestParamsFlush() {
  if (IsProcessing()) return;  // the next process call sends the queue
  // Outside processing, the flush is requested from the host's main thread, and never once
  // destruction has begun.
  RunOnMainThread([this] {
    if (!IsBeingDestroyed() && HostParamsUsable()) Host().params->request_flush(Host().host);
  });
}

}  // namespace fw
