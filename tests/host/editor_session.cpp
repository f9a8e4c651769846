/*
 * Implements EditorSession. It loads the module, creates the plug-in against a TestHost, runs init
 * and looks up the gui extension. It then opens the editor in a parent window, pumps the host's
 * main loop, reads parameter values, flushes queued output events and renders off-screen
 * snapshots. Gestures tallies one flush's events for a parameter, and GestureUntilEnd repeats loop
 * runs and flushes until a gesture end arrives.
 */
#include "tests/host/editor_session.h"

#include <chrono>
#include <cmath>

#include "clap/editor_snapshot.h"
#include "tests/host/platform.h"

namespace testhost {

HostConfig EditorSession::Config(Offer fdSupport, Offer timerSupport) {
  HostConfig config;
  config.gui = Offer::Full;
  config.posixFdSupport = fdSupport;
  config.timerSupport = timerSupport;
  return config;
}

// The default config offers full fd and timer support.
EditorSession::EditorSession() : EditorSession(Config()) {}

EditorSession::EditorSession(HostConfig config) : host(std::move(config)), plugin(module, host) {
  // If creation failed, init is never called and gui_ stays null, so Open answers false.
  initialised_ = plugin && plugin->init(plugin.get());
  gui_ = initialised_ ? plugin.Extension<clap_plugin_gui_t>(CLAP_EXT_GUI) : nullptr;
}

EditorSession::~EditorSession() {
  // Destroy nulls the plug-in pointer, so Plugin's own destructor then does nothing.
  plugin.Destroy();
}

bool EditorSession::Open(uintptr_t nativeParent) {
  const clap_window_t window = ParentWindow(nativeParent);
  // Stops at the first step that fails and answers false.
  return gui_ && gui_->create(Get(), window.api, false) && gui_->set_parent(Get(), &window) &&
         gui_->show(Get());
}

void EditorSession::Run(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Each pass waits up to 2 ms, so the total can run past ms by about one pass.
  while (std::chrono::steady_clock::now() < end)
    host.RunMainLoopOnce(2);
}

double EditorSession::Value(clap_id param) const {
  double value = 0;
  const auto* params = plugin.Extension<clap_plugin_params_t>(CLAP_EXT_PARAMS);
  // NaN when there is no params extension or get_value fails.
  return params && params->get_value(Get(), param, &value) ? value : std::nan("");
}

OutputEvents EditorSession::Flush() const {
  OutputEvents out;
  InputEvents in;
  // Hands over an empty input list, so only what the plug-in had queued comes out.
  plugin.Extension<clap_plugin_params_t>(CLAP_EXT_PARAMS)->flush(Get(), in.List(), out.List());
  return out;
}

std::vector<uint32_t> EditorSession::Snapshot(double scale, uint32_t& width,
                                              uint32_t& height) const {
  const auto* snapshot =
      plugin.Extension<halvern_plugin_editor_snapshot_t>(HALVERN_EXT_EDITOR_SNAPSHOT);
  std::vector<uint32_t> pixels;
  // The first render, with no buffer, only reports the size; for example 200 by 100 then needs
  // 20000 words, or 80000 bytes.
  if (!snapshot || !snapshot->render(Get(), scale, nullptr, 0, &width, &height)) return pixels;
  pixels.resize(static_cast<size_t>(width) * height);
  snapshot->render(Get(), scale, reinterpret_cast<uint8_t*>(pixels.data()),
                   static_cast<uint32_t>(pixels.size() * 4), &width, &height);
  // Clears the top byte of every word.
  for (uint32_t& p : pixels)
    p &= 0xffffff;
  return pixels;
}

GestureCounts EditorSession::GestureUntilEnd(clap_id param) {
  GestureCounts counts = Gestures(Flush(), param);
  // Polls in 10 ms steps for at most 100 rounds, about a second.
  for (int waited = 0; counts.ends == 0 && waited < 1000; waited += 10) {
    Run(10);
    counts = Gestures(Flush(), param, counts);
  }
  return counts;
}

GestureCounts Gestures(const OutputEvents& out, clap_id param, GestureCounts counts) {
  for (std::size_t i = 0; i < out.Size(); ++i) {
    const uint16_t type = out.Header(i).type;
    if (type == CLAP_EVENT_PARAM_GESTURE_BEGIN &&
        out.As<clap_event_param_gesture_t>(i).param_id == param) {
      ++counts.begins;
    } else if (type == CLAP_EVENT_PARAM_GESTURE_END &&
               out.As<clap_event_param_gesture_t>(i).param_id == param) {
      ++counts.ends;
    } else if (type == CLAP_EVENT_PARAM_VALUE &&
               out.As<clap_event_param_value_t>(i).param_id == param) {
      ++counts.values;
      // Cleared as soon as a value arrives anywhere other than after exactly one begin and before
      // any end; it carries across flushes because earlier counts are passed back in.
      counts.ordered &= counts.begins == 1 && counts.ends == 0;
    }
  }
  return counts;
}

}  // namespace testhost
