#pragma once

#include <cstdint>

#include "clap/abi.h"

namespace fw {

class ClapPlugin;

// The instance's side of the host's "clap.gui": whether an editor was created, the
// parent window it lives in, a size the host set while the window was closed, and the
// resizes asked of the host by the editor's corner handle. Main thread only.
class EditorEmbedding {
 public:
  explicit EditorEmbedding(ClapPlugin& plugin) : plugin_(plugin) {}

  static bool IsApiSupported(const char* api, bool isFloating);
  bool Create(const char* api, bool isFloating);
  void Destroy();
  bool IsCreated() const { return created_; }
  bool SetScale(double scale);
  bool GetSize(uint32_t* width, uint32_t* height) const;
  bool CanResize() const;
  bool AdjustSize(uint32_t* width, uint32_t* height) const;
  bool SetSize(uint32_t width, uint32_t height);
  bool SetParent(const clap_window_t* window);
  bool Show();
  bool Hide();

  // The editor asks the host for a new window size.
  bool HostResize(int32_t width, int32_t height);

 private:
  bool HasEditor() const;
  bool Open();

  ClapPlugin& plugin_;
  bool created_ = false;
  void* parent_ = nullptr;
  bool editorOpen_ = false;
  bool sizePending_ = false;
  int32_t pendingWidth_ = 0;
  int32_t pendingHeight_ = 0;
  bool ownResizeRequest_ = false;
};

}  // namespace fw
