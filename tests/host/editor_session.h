#pragma once

// One instance of the built module with its editor, opened in a parent window the test
// made, as a host does it on this platform (an X11 window id or an HWND).
#include <cstdint>
#include <vector>

#include "tests/host/test_host.h"

namespace testhost {

// Gestures and values the host received for one parameter.
struct GestureCounts {
  int begins = 0, values = 0, ends = 0;
  bool ordered = true;  // every value between the begin and the end
};
// One Halvern instance with the editor's gui extension, initialised, not activated.
// Used by tests and benchmarks alike, so it reports failures by its answers.
class EditorSession {
 public:
  EditorSession();
  explicit EditorSession(HostConfig config);
  ~EditorSession();

  static HostConfig Config(Offer fdSupport = Offer::Full, Offer timerSupport = Offer::Full);

  const clap_plugin_t* Get() const { return plugin.get(); }
  const clap_plugin_gui_t* Gui() const { return gui_; }
  bool Initialised() const { return initialised_; }
  // create, set_parent and show with the platform's window API.
  bool Open(uintptr_t nativeParent);
  // Runs the host's main loop for about ms milliseconds.
  void Run(int ms);
  // The parameter's value as the host reads it (NaN when it cannot).
  double Value(clap_id param) const;
  // Gesture and value events the plug-in queued for the host, as a flush delivers them.
  OutputEvents Flush() const;
  // Runs the main loop and flushes until the parameter's gesture has ended (at most a
  // second: a loaded machine may be slow to deliver the release), counting what came.
  GestureCounts GestureUntilEnd(clap_id param);
  // The editor drawn off screen at the scale, as the snapshot extension renders it, in
  // BGR words (alpha cleared).
  std::vector<uint32_t> Snapshot(double scale, uint32_t& width, uint32_t& height) const;

  InitialisedModule module;
  TestHost host;
  Plugin plugin;

 private:
  const clap_plugin_gui_t* gui_ = nullptr;
  bool initialised_ = false;
};

// Counts the events of one flush, continuing from what earlier flushes counted.
GestureCounts Gestures(const OutputEvents& out, clap_id param, GestureCounts counts = {});

}  // namespace testhost
