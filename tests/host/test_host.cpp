/*
 * Implements the test host's pieces. Module wraps a loaded shared library and its clap_entry.
 * TestHost fills a clap_host_t and every host extension record with capture-free lambdas that find
 * the TestHost through host_data and record each call under lock_. The config decides which
 * records Extension offers, and a Partial offer nulls one function. Timers, fds and requested
 * callbacks are only stored until a test or RunMainLoopOnce calls FireTimers, PollFds or
 * ServiceCallback. Plugin creates an instance from the factory and hands it to the host with
 * Attach. Helper types build event lists, audio buffers, streams and preset-discovery callbacks
 * for the plug-in to call.
 */
#include "tests/host/test_host.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "tests/host/platform.h"

namespace testhost {
namespace {

std::string Text(const char* text) {
  // std::string cannot be built from a null pointer, so null C strings are stored as "(null)".
  return text ? text : "(null)";
}

template <class T>
std::string Number(T value) {
  return std::to_string(value);
}

}  // namespace

// ---------------------------------------------------------------- Module

Module::Module(std::string path) : path_(std::move(path)) {
  std::string error;
  handle_ = OpenLibrary(path_, error);
  // Throws, so no Module exists without a loaded library.
  if (!handle_) throw std::runtime_error("cannot load module: " + error);
  entry_ = static_cast<const clap_plugin_entry_t*>(LibrarySymbol(handle_, "clap_entry"));
  if (!entry_) throw std::runtime_error("module has no clap_entry");
}

Module::~Module() {
  CloseLibrary(handle_);
}

void* Module::Symbol(const char* name) const {
  return LibrarySymbol(handle_, name);
}

const clap_plugin_factory_t* Module::PluginFactory() const {
  // get_factory may answer null; the Plugin constructor accepts a null factory.
  return static_cast<const clap_plugin_factory_t*>(entry_->get_factory(CLAP_PLUGIN_FACTORY_ID));
}

const clap_preset_discovery_factory_t* Module::PresetDiscoveryFactory() const {
  return static_cast<const clap_preset_discovery_factory_t*>(
      entry_->get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID));
}

const char* HalvernModulePath() {
  return HALVERN_MODULE_PATH;
}
const char* ProbeModulePath() {
  return PROBE_MODULE_PATH;
}

InitialisedModule::InitialisedModule(const char* path) : Module(path) {
  // Throwing here means the destructor's Deinit only ever follows a successful Init.
  if (!Init()) throw std::runtime_error("module init failed");
}

InitialisedModule::~InitialisedModule() {
  Deinit();
}

// ---------------------------------------------------------------- TestHost

TestHost& TestHost::Of(const clap_host_t* host) {
  // host_data is set to this in the constructor, so a TestHost must stay at the same address while
  // the plug-in holds its host pointer.
  return *static_cast<TestHost*>(host->host_data);
}

TestHost::TestHost(HostConfig config)
    : config_(std::move(config)), mainThread_(std::this_thread::get_id()) {
  host_ = clap_host_t{};
  host_.clap_version = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};
  host_.host_data = this;
  // name and version point into config_'s strings, so they live as long as the TestHost.
  host_.name = config_.name.c_str();
  host_.vendor = "Test Vendor";
  host_.url = "";
  host_.version = config_.version.c_str();
  // Without this, get_extension stays null from the zeroed host_, so a test can present a host
  // with no extension lookup.
  if (config_.hasGetExtension) {
    host_.get_extension = [](const clap_host_t* h, const char* id) -> const void* {
      Of(h).Record("get_extension", {Text(id)});
      return Of(h).Extension(id);
    };
  }
  host_.request_restart = [](const clap_host_t* h) { Of(h).Record("request_restart"); };
  host_.request_process = [](const clap_host_t* h) { Of(h).Record("request_process"); };
  host_.request_callback = [](const clap_host_t* h) {
    TestHost& self = Of(h);
    self.Record("request_callback");
    // With callbackAtOnce the plug-in's on_main_thread runs inside the request, on whichever
    // thread asked; otherwise the request is counted for ServiceCallback.
    if (self.config_.callbackAtOnce && self.plugin_) {
      self.plugin_->on_main_thread(self.plugin_);
    } else {
      ++self.callbacksRequested_;
    }
  };

  log_.log = [](const clap_host_t* h, clap_log_severity severity, const char* text) {
    Of(h).Record("log", {Number(severity), Text(text)});
  };
  threadCheck_.is_main_thread = [](const clap_host_t* h) {
    // The thread that constructed the TestHost counts as the main thread.
    return std::this_thread::get_id() == Of(h).mainThread_;
  };
  threadCheck_.is_audio_thread = [](const clap_host_t* h) {
    return std::this_thread::get_id() == Of(h).audioThread_.load();
  };
  params_.rescan = [](const clap_host_t* h, clap_param_rescan_flags flags) {
    Of(h).Record("params.rescan", {Number(flags)});
  };
  params_.clear = [](const clap_host_t* h, clap_id id, clap_param_clear_flags flags) {
    Of(h).Record("params.clear", {Number(id), Number(flags)});
  };
  params_.request_flush = [](const clap_host_t* h) { Of(h).Record("params.request_flush"); };
  latency_.changed = [](const clap_host_t* h) { Of(h).Record("latency.changed"); };
  // Counted, not recorded: it comes from `process`, where nothing may allocate.
  tail_.changed = [](const clap_host_t* h) {
    TestHost& self = Of(h);
    // Keeps the last reporting thread so a test can check where the change came from.
    self.tailChangedThread_.store(std::this_thread::get_id());
    self.tailChanges_.fetch_add(1);
  };
  trackInfo_.get = [](const clap_host_t* h, clap_track_info_t* info) {
    TestHost& self = Of(h);
    self.Record("track_info.get");
    // The call is recorded even when the host then declines to answer.
    if (!self.config_.trackInfoAnswers) return false;
    info->flags = CLAP_TRACK_INFO_HAS_AUDIO_CHANNEL;
    info->audio_channel_count = self.config_.trackChannels;
    return true;
  };
  gui_ = clap_host_gui_t{};
  gui_.resize_hints_changed = [](const clap_host_t* h) {
    Of(h).Record("gui.resize_hints_changed");
  };
  gui_.request_resize = [](const clap_host_t* h, uint32_t w, uint32_t hh) {
    Of(h).Record("gui.request_resize", {Number(w), Number(hh)});
    return true;
  };
  // The comma operator records and then answers true.
  gui_.request_show = [](const clap_host_t* h) { return Of(h).Record("gui.request_show"), true; };
  gui_.request_hide = [](const clap_host_t* h) { return Of(h).Record("gui.request_hide"), true; };
  gui_.closed = [](const clap_host_t* h, bool destroyed) {
    Of(h).Record("gui.closed", {Number(destroyed)});
  };
  state_.mark_dirty = [](const clap_host_t* h) { Of(h).Record("state.mark_dirty"); };
  presetLoad_.on_error = [](const clap_host_t* h, uint32_t kind, const char* location,
                            const char* key, int32_t osError, const char* message) {
    Of(h).Record("preset_load.on_error",
                 {Number(kind), Text(location), Text(key), Number(osError), Text(message)});
  };
  presetLoad_.loaded = [](const clap_host_t* h, uint32_t kind, const char* location,
                          const char* key) {
    Of(h).Record("preset_load.loaded", {Number(kind), Text(location), Text(key)});
  };
  timerSupport_.register_timer = [](const clap_host_t* h, uint32_t period, clap_id* id) {
    TestHost& self = Of(h);
    {
      // The scope ends before Record, which takes lock_ itself.
      std::lock_guard guard(self.lock_);
      *id = self.nextTimer_++;
      self.timers_[*id] = period;
    }
    self.Record("timer_support.register_timer", {Number(period), Number(*id)});
    return true;
  };
  timerSupport_.unregister_timer = [](const clap_host_t* h, clap_id id) {
    TestHost& self = Of(h);
    bool known;
    {
      std::lock_guard guard(self.lock_);
      // An unknown id answers false but is still recorded.
      known = self.timers_.erase(id) > 0;
    }
    self.Record("timer_support.unregister_timer", {Number(id)});
    return known;
  };
  posixFdSupport_ = clap_host_posix_fd_support_t{};
  posixFdSupport_.register_fd = [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
    TestHost& self = Of(h);
    bool added;
    {
      std::lock_guard guard(self.lock_);
      // emplace fails for an fd already registered, so a second registration answers false and
      // keeps the first flags.
      added = self.fds_.emplace(fd, flags).second;
    }
    self.Record("posix_fd_support.register_fd", {Number(fd), Number(flags)});
    return added;
  };
  posixFdSupport_.modify_fd = [](const clap_host_t* h, int fd, clap_posix_fd_flags_t flags) {
    TestHost& self = Of(h);
    // Recorded before lock_ is taken here, because Record takes lock_ itself.
    self.Record("posix_fd_support.modify_fd", {Number(fd), Number(flags)});
    std::lock_guard guard(self.lock_);
    auto found = self.fds_.find(fd);
    if (found == self.fds_.end()) return false;
    found->second = flags;
    return true;
  };
  posixFdSupport_.unregister_fd = [](const clap_host_t* h, int fd) {
    TestHost& self = Of(h);
    bool known;
    {
      std::lock_guard guard(self.lock_);
      known = self.fds_.erase(fd) > 0;
    }
    self.Record("posix_fd_support.unregister_fd", {Number(fd)});
    return known;
  };

  // A partial record lacks the one function the plug-in needs most.
  if (config_.log == Offer::Partial) log_.log = nullptr;
  // The record stays offered by Extension; only the named function is missing.
  if (config_.threadCheck == Offer::Partial) threadCheck_.is_audio_thread = nullptr;
  if (config_.params == Offer::Partial) params_.rescan = nullptr;
  if (config_.latency == Offer::Partial) latency_.changed = nullptr;
  if (config_.tail == Offer::Partial) tail_.changed = nullptr;
  if (config_.trackInfo == Offer::Partial) trackInfo_.get = nullptr;
  if (config_.gui == Offer::Partial) gui_.closed = nullptr;
  if (config_.state == Offer::Partial) state_.mark_dirty = nullptr;
  if (config_.presetLoad == Offer::Partial) presetLoad_.loaded = nullptr;
  if (config_.timerSupport == Offer::Partial) timerSupport_.unregister_timer = nullptr;
  if (config_.posixFdSupport == Offer::Partial) posixFdSupport_.unregister_fd = nullptr;
}

TestHost::~TestHost() = default;

const void* TestHost::Extension(const char* id) const {
  auto offered = [](Offer offer, const void* record) {
    // Absent hides the record; Full and Partial both offer it.
    return offer == Offer::Absent ? nullptr : record;
  };
  if (!id) return nullptr;
  const std::string name(id);
  if (name == CLAP_EXT_LOG) return offered(config_.log, &log_);
  if (name == CLAP_EXT_THREAD_CHECK) return offered(config_.threadCheck, &threadCheck_);
  if (name == CLAP_EXT_PARAMS) return offered(config_.params, &params_);
  if (name == CLAP_EXT_LATENCY) return offered(config_.latency, &latency_);
  if (name == CLAP_EXT_TAIL) return offered(config_.tail, &tail_);
  if (name == CLAP_EXT_TRACK_INFO) return offered(config_.trackInfo, &trackInfo_);
  if (name == CLAP_EXT_GUI) return offered(config_.gui, &gui_);
  if (name == CLAP_EXT_STATE) return offered(config_.state, &state_);
  if (name == CLAP_EXT_PRESET_LOAD) return offered(config_.presetLoad, &presetLoad_);
  if (name == CLAP_EXT_TIMER_SUPPORT) return offered(config_.timerSupport, &timerSupport_);
  if (name == CLAP_EXT_POSIX_FD_SUPPORT) return offered(config_.posixFdSupport, &posixFdSupport_);
  return nullptr;
}

void TestHost::Record(std::string name, std::vector<std::string> args) {
  std::lock_guard guard(lock_);
  // Each call is stamped with the calling thread.
  calls_.push_back({std::move(name), std::move(args), std::this_thread::get_id()});
}

std::vector<HostCall> TestHost::Calls() const {
  std::lock_guard guard(lock_);
  // Answers a copy, so callers read it without holding lock_ while plug-in threads keep recording.
  return calls_;
}

std::vector<HostCall> TestHost::Calls(const std::string& name) const {
  std::lock_guard guard(lock_);
  std::vector<HostCall> matching;
  std::copy_if(calls_.begin(), calls_.end(), std::back_inserter(matching),
               [&](const HostCall& call) { return call.name == name; });
  return matching;
}

int TestHost::Count(const std::string& name) const {
  return static_cast<int>(Calls(name).size());
}

void TestHost::ClearCalls() {
  std::lock_guard guard(lock_);
  calls_.clear();
}

std::vector<std::string> TestHost::LogMessages() const {
  std::vector<std::string> messages;
  for (const HostCall& call : Calls("log"))
    messages.push_back(call.Arg(1));
  return messages;
}

std::vector<std::pair<clap_id, uint32_t>> TestHost::Timers() const {
  std::lock_guard guard(lock_);
  return {timers_.begin(), timers_.end()};
}

void TestHost::FireTimers() {
  if (!plugin_) return;
  // Thread timers are dispatched before the host's registered timers.
  DispatchThreadTimers();
  FireHostTimers();
}

void TestHost::FireHostTimers() {
  if (!plugin_) return;
  const auto* timers = static_cast<const clap_plugin_timer_support_t*>(
      plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
  if (!timers) return;
  // Iterates over a copy, so on_timer may register or unregister timers; every registered id fires
  // once per call, whatever its period.
  for (const auto& [id, period] : Timers())
    timers->on_timer(plugin_, id);
}

void TestHost::FireTimer(clap_id id) {
  if (!plugin_) return;
  const auto* timers = static_cast<const clap_plugin_timer_support_t*>(
      plugin_->get_extension(plugin_, CLAP_EXT_TIMER_SUPPORT));
  // Fires the id whether or not it was registered.
  if (timers) timers->on_timer(plugin_, id);
}

bool TestHost::ServiceCallback() {
  // exchange(0) folds all requests since the last service into one call, so three requests give
  // one on_main_thread and leave the count at 0.
  if (!plugin_ || callbacksRequested_.exchange(0) == 0) return false;
  plugin_->on_main_thread(plugin_);
  return true;
}

std::vector<int> TestHost::Fds() const {
  std::lock_guard guard(lock_);
  std::vector<int> fds;
  for (const auto& [fd, flags] : fds_)
    fds.push_back(fd);
  return fds;
}

void TestHost::PollFds(int timeoutMs) {
  const std::vector<int> fds = Fds();
  // Returns at once without waiting, which is why RunMainLoopOnce only takes this path when fds
  // exist.
  if (fds.empty() || !plugin_) return;
  const std::vector<int> readable = WaitReadable(fds, timeoutMs);
  if (readable.empty()) return;
  const auto* fdSupport = static_cast<const clap_plugin_posix_fd_support_t*>(
      plugin_->get_extension(plugin_, CLAP_EXT_POSIX_FD_SUPPORT));
  if (!fdSupport) return;
  for (int fd : readable)
    fdSupport->on_fd(plugin_, fd, CLAP_POSIX_FD_READ);
}

void TestHost::RunMainLoopOnce(int timeoutMs) {
  // With no fds the message dispatch is the wait; otherwise the poll is. Timers and a pending
  // callback are serviced after either.
  if (Fds().empty()) {
    DispatchMessagesFor(timeoutMs);
  } else {
    PollFds(timeoutMs);
  }
  FireHostTimers();
  ServiceCallback();
}

// ---------------------------------------------------------------- Plugin

Plugin::Plugin(const Module& module, TestHost& host, const char* id)
    : Plugin(module.PluginFactory(), host, id) {}

Plugin::Plugin(const clap_plugin_factory_t* factory, TestHost& host, const char* id) {
  // With no factory no instance is created and nothing is attached.
  if (!factory) return;
  const clap_plugin_descriptor_t* descriptor = factory->get_plugin_descriptor(factory, 0);
  // Without an id the first descriptor's id is used.
  if (!id && descriptor) id = descriptor->id;
  plugin_ = factory->create_plugin(factory, host.Host(), id);
  host.Attach(plugin_);
}

Plugin::~Plugin() {
  Destroy();
}

bool Plugin::Start(double sampleRate, uint32_t maxFrames) {
  // Stops at the first failing step; activate is given 1 as minimum frames and maxFrames as
  // maximum.
  return plugin_->init(plugin_) && plugin_->activate(plugin_, sampleRate, 1, maxFrames) &&
         plugin_->start_processing(plugin_);
}

void Plugin::Destroy() {
  if (plugin_) plugin_->destroy(plugin_);
  // Nulled so later calls, including the destructor's, do nothing.
  plugin_ = nullptr;
}

// ---------------------------------------------------------------- Events

InputEvents::InputEvents() {
  // ctx points at this object, so an InputEvents must not move once its list has been handed out;
  // the other helpers below do the same.
  list_.ctx = this;
  list_.size = [](const clap_input_events_t* list) {
    return static_cast<uint32_t>(static_cast<const InputEvents*>(list->ctx)->events_.size());
  };
  list_.get = [](const clap_input_events_t* list, uint32_t index) -> const clap_event_header_t* {
    const auto& events = static_cast<const InputEvents*>(list->ctx)->events_;
    // An out-of-range index answers null.
    return index < events.size()
               ? reinterpret_cast<const clap_event_header_t*>(events[index].data())
               : nullptr;
  };
}

void InputEvents::Add(const void* event, std::size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(event);
  // Kept 8-byte aligned, as a host's event storage is.
  std::vector<uint8_t> copy((size + 7) / 8 * 8, 0);
  std::memcpy(copy.data(), bytes, size);
  events_.push_back(std::move(copy));
}

void InputEvents::AddParamValue(clap_id id, double value, uint32_t time) {
  clap_event_param_value_t event{};
  event.header = {sizeof event, time, CLAP_CORE_EVENT_SPACE_ID, CLAP_EVENT_PARAM_VALUE, 0};
  event.param_id = id;
  // -1 is CLAP's wildcard for note id, port, channel and key.
  event.note_id = -1;
  event.port_index = -1;
  event.channel = -1;
  event.key = -1;
  event.value = value;
  Add(event);
}

OutputEvents::OutputEvents() {
  list_.ctx = this;
  list_.try_push = [](const clap_output_events_t* list, const clap_event_header_t* event) {
    auto* self = static_cast<OutputEvents*>(list->ctx);
    // Copies at most 4096 bytes and allocates at least a full header, zero-padded.
    const std::size_t size = std::min<std::size_t>(event->size, 4096);
    std::vector<uint8_t> copy(std::max<std::size_t>(size, sizeof(clap_event_header_t)), 0);
    std::memcpy(copy.data(), event, size);
    // The sysex payload lives in the plug-in's memory, so it is copied separately, keyed by the
    // index this event is about to take.
    if (event->type == CLAP_EVENT_MIDI_SYSEX && event->size >= sizeof(clap_event_midi_sysex_t)) {
      const auto* sysex = reinterpret_cast<const clap_event_midi_sysex_t*>(event);
      self->sysex_[self->events_.size()] =
          std::vector<uint8_t>(sysex->buffer, sysex->buffer + sysex->size);
    }
    self->events_.push_back(std::move(copy));
    // Every push is accepted.
    return true;
  };
}

// ---------------------------------------------------------------- Audio

AudioBlock::AudioBlock(std::vector<uint32_t> inputPorts, std::vector<uint32_t> outputPorts,
                       uint32_t frames, bool use64, bool inPlace)
    : frames_(frames), use64_(use64) {
  Build(inputPorts_, inputs_, inputPorts);
  Build(outputPorts_, outputs_, outputPorts);
  if (!inPlace) return;
  // In place, each output channel pointer is replaced by the matching input's, for ports and
  // channels both sides have; extra channels keep their own buffers.
  for (std::size_t p = 0; p < outputPorts_.size() && p < inputPorts_.size(); ++p) {
    Port& out = outputPorts_[p];
    Port& in = inputPorts_[p];
    for (std::size_t c = 0; c < out.pointers64.size() && c < in.pointers64.size(); ++c) {
      out.pointers64[c] = in.pointers64[c];
      out.pointers32[c] = in.pointers32[c];
    }
  }
}

void AudioBlock::Build(std::vector<Port>& ports, std::vector<clap_audio_buffer_t>& buffers,
                       const std::vector<uint32_t>& layout) {
  ports.resize(layout.size());
  buffers.resize(layout.size());
  for (std::size_t p = 0; p < layout.size(); ++p) {
    Port& port = ports[p];
    // Both widths are always allocated; Process picks which one the plug-in sees.
    port.samples64.assign(layout[p], std::vector<double>(frames_, 0.0));
    port.samples32.assign(layout[p], std::vector<float>(frames_, 0.0f));
    for (uint32_t c = 0; c < layout[p]; ++c) {
      // The inner vectors are already sized and never resized afterwards, so these pointers stay
      // valid.
      port.pointers64.push_back(port.samples64[c].data());
      port.pointers32.push_back(port.samples32[c].data());
    }
  }
  for (std::size_t p = 0; p < layout.size(); ++p) {
    buffers[p] = clap_audio_buffer_t{};
    // Data pointers stay null here; Process sets them on each call.
    buffers[p].channel_count = layout[p];
  }
}

void AudioBlock::SetInput(uint32_t port, uint32_t channel, const std::vector<double>& samples) {
  Port& p = inputPorts_.at(port);
  // Samples beyond the frame count are ignored, and a short vector leaves the remaining frames
  // unchanged; both widths are written.
  for (uint32_t i = 0; i < frames_ && i < samples.size(); ++i) {
    p.pointers64.at(channel)[i] = samples[i];
    p.pointers32.at(channel)[i] = static_cast<float>(samples[i]);
  }
}

void AudioBlock::FillInputs(double value) {
  for (Port& port : inputPorts_) {
    for (std::size_t c = 0; c < port.pointers64.size(); ++c) {
      std::fill_n(port.pointers64[c], frames_, value);
      std::fill_n(port.pointers32[c], frames_, static_cast<float>(value));
    }
  }
}

void AudioBlock::FillOutputs(double value) {
  for (Port& port : outputPorts_) {
    for (std::size_t c = 0; c < port.pointers64.size(); ++c) {
      std::fill_n(port.pointers64[c], frames_, value);
      std::fill_n(port.pointers32[c], frames_, static_cast<float>(value));
    }
  }
}

double AudioBlock::OutputSample(uint32_t port, uint32_t channel, uint32_t frame) const {
  const Port& p = outputPorts_.at(port);
  // Reads from the width that Process exposed.
  return use64_ ? p.pointers64.at(channel)[frame] : p.pointers32.at(channel)[frame];
}

std::vector<double> AudioBlock::Output(uint32_t port, uint32_t channel) const {
  std::vector<double> samples(frames_);
  for (uint32_t i = 0; i < frames_; ++i)
    samples[i] = OutputSample(port, channel, i);
  return samples;
}

clap_process_t AudioBlock::Process(const InputEvents* in, OutputEvents* out,
                                   const clap_event_transport_t* transport) {
  auto point = [this](std::vector<Port>& ports, std::vector<clap_audio_buffer_t>& buffers) {
    for (std::size_t p = 0; p < ports.size(); ++p) {
      // Exactly one of data64 and data32 is set per buffer.
      buffers[p].data64 = use64_ ? ports[p].pointers64.data() : nullptr;
      buffers[p].data32 = use64_ ? nullptr : ports[p].pointers32.data();
    }
  };
  point(inputPorts_, inputs_);
  point(outputPorts_, outputs_);
  clap_process_t process{};
  // -1 tells the plug-in no steady time is available.
  process.steady_time = -1;
  process.frames_count = frames_;
  process.transport = transport;
  process.audio_inputs = inputs_.empty() ? nullptr : inputs_.data();
  process.audio_outputs = outputs_.empty() ? nullptr : outputs_.data();
  process.audio_inputs_count = static_cast<uint32_t>(inputs_.size());
  process.audio_outputs_count = static_cast<uint32_t>(outputs_.size());
  process.in_events = in ? in->List() : nullptr;
  process.out_events = out ? out->List() : nullptr;
  // The result points into this block and into in and out, so it is valid only while they live.
  return process;
}

// ---------------------------------------------------------------- Streams

MemoryOStream::MemoryOStream(int64_t maxPerCall, int failAtCall)
    : maxPerCall_(maxPerCall), failAtCall_(failAtCall) {
  stream_.ctx = this;
  stream_.write = [](const clap_ostream_t* stream, const void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<MemoryOStream*>(stream->ctx);
    // The call with index failAtCall, counted from 0, answers -1 and still counts; so failAtCall 0
    // fails the first write.
    if (self->calls_++ == self->failAtCall_) return -1;
    // Writes are capped, so maxPerCall 3 with 10 bytes offered takes 3 and answers 3, leaving the
    // caller to write again.
    const int64_t n = std::min<int64_t>(static_cast<int64_t>(size), self->maxPerCall_);
    const auto* bytes = static_cast<const uint8_t*>(buffer);
    self->bytes_.insert(self->bytes_.end(), bytes, bytes + n);
    return n;
  };
}

MemoryIStream::MemoryIStream(std::vector<uint8_t> bytes, std::vector<int64_t> pieces,
                             int failAtCall)
    : bytes_(std::move(bytes)), pieces_(std::move(pieces)), failAtCall_(failAtCall) {
  stream_.ctx = this;
  stream_.read = [](const clap_istream_t* stream, void* buffer, uint64_t size) -> int64_t {
    auto* self = static_cast<MemoryIStream*>(stream->ctx);
    const int call = self->calls_++;
    if (call == self->failAtCall_) return -1;
    auto* out = static_cast<uint8_t*>(buffer);
    if (self->endless_) {
      // An endless stream fills every request with one fixed byte and never reaches an end.
      std::memset(out, 0x42, size);
      self->delivered_ += static_cast<int64_t>(size);
      return static_cast<int64_t>(size);
    }
    // Bounded by the bytes left; at the end a read answers 0.
    int64_t n =
        static_cast<int64_t>(std::min<uint64_t>(size, self->bytes_.size() - self->position_));
    // pieces_ caps the read with the same index, so 10 bytes with pieces {4} and reads of 8 answer
    // 4, then 6, then 0.
    if (static_cast<std::size_t>(call) < self->pieces_.size()) n = std::min(n, self->pieces_[call]);
    if (n > 0) std::memcpy(out, self->bytes_.data() + self->position_, static_cast<std::size_t>(n));
    self->position_ += static_cast<std::size_t>(n);
    self->delivered_ += n;
    return n;
  };
}

MemoryIStream MemoryIStream::Endless() {
  MemoryIStream stream({});
  stream.endless_ = true;
  return stream;
}

std::vector<uint8_t> StateBytes(const std::vector<double>& values) {
  std::vector<uint8_t> bytes(values.size() * 8);
  // Eight bytes per double in little-endian order whatever the machine, so StateValues reverses it
  // exactly.
  for (std::size_t i = 0; i < values.size(); ++i) {
    uint64_t bits;
    std::memcpy(&bits, &values[i], 8);
    for (int b = 0; b < 8; ++b)
      bytes[i * 8 + b] = static_cast<uint8_t>(bits >> (8 * b));
  }
  return bytes;
}

std::vector<double> StateValues(const std::vector<uint8_t>& bytes) {
  // A trailing part shorter than 8 bytes is dropped, so 20 bytes give 2 values.
  std::vector<double> values(bytes.size() / 8);
  for (std::size_t i = 0; i < values.size(); ++i) {
    uint64_t bits = 0;
    for (int b = 0; b < 8; ++b)
      bits |= uint64_t{bytes[i * 8 + b]} << (8 * b);
    std::memcpy(&values[i], &bits, 8);
  }
  return values;
}

// ---------------------------------------------------------------- Presets

PresetIndexer::PresetIndexer(bool acceptLocations, bool withDeclareLocation)
    : accept_(acceptLocations) {
  indexer_ = clap_preset_discovery_indexer_t{};
  indexer_.clap_version = {CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};
  indexer_.name = "Test Indexer";
  indexer_.vendor = "";
  indexer_.url = "";
  indexer_.version = "1.0";
  indexer_.indexer_data = this;
  indexer_.declare_filetype = [](const clap_preset_discovery_indexer_t*,
                                 const clap_preset_discovery_filetype_t*) { return true; };
  // Without it declare_location stays null from the zeroed record.
  if (withDeclareLocation) {
    indexer_.declare_location = [](const clap_preset_discovery_indexer_t* indexer,
                                   const clap_preset_discovery_location_t* location) {
      auto* self = static_cast<PresetIndexer*>(indexer->indexer_data);
      // The struct is copied; the strings it points to are not.
      self->locations_.push_back(*location);
      return self->accept_;
    };
  }
  indexer_.declare_soundpack = [](const clap_preset_discovery_indexer_t*,
                                  const clap_preset_discovery_soundpack_t*) { return true; };
  // Offers no indexer extensions.
  indexer_.get_extension = [](const clap_preset_discovery_indexer_t*, const char*) -> const void* {
    return nullptr;
  };
}

PresetReceiver::PresetReceiver(int refuseAt) : refuseAt_(refuseAt) {
  receiver_ = clap_preset_discovery_metadata_receiver_t{};
  receiver_.receiver_data = this;
  receiver_.begin_preset = [](const clap_preset_discovery_metadata_receiver_t* r, const char* name,
                              const char* key) {
    auto* self = static_cast<PresetReceiver*>(r->receiver_data);
    // Refuses the preset that would make the count exceed refuseAt, so refuseAt 2 accepts two
    // presets and refuses the third.
    if (static_cast<int>(self->presets_.size()) == self->refuseAt_) return false;
    self->presets_.push_back({Text(name), Text(key), {}, 0});
    return true;
  };
  receiver_.add_plugin_id = [](const clap_preset_discovery_metadata_receiver_t* r,
                               const clap_universal_plugin_id_t* id) {
    auto* self = static_cast<PresetReceiver*>(r->receiver_data);
    // Plug-in ids and flags apply to the preset begun most recently.
    self->presets_.back().pluginIds.push_back(Text(id->abi) + ":" + Text(id->id));
  };
  receiver_.set_flags = [](const clap_preset_discovery_metadata_receiver_t* r, uint32_t flags) {
    static_cast<PresetReceiver*>(r->receiver_data)->presets_.back().flags = flags;
  };
}

}  // namespace testhost
