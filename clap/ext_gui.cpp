/*
 * Builds the gui extension record that an instance answers from get_extension, passing most calls
 * through kEntry to the calling instance's EditorEmbedding. The calls that take the clap_plugin_t
 * pointer directly answer the same way for every instance: no preferred API, no resize hints, no
 * transient window and no title handling.
 */
#include "clap/clap_plugin.h"
#include "clap/entry_point.h"
#include "clap/extensions.h"

namespace fw {
namespace {

// Answered without an instance too: it says only what this build can embed into.
bool IsApiSupported(const clap_plugin_t* plugin, const char* api, bool isFloating) {
  // FromRecord is checked only for a non-null result; the answer itself depends on the api string
  // and the floating flag.
  return ClapGlue::FromRecord(plugin) && EditorEmbedding::IsApiSupported(api, isFloating);
}

// Returning false leaves the choice of API to the host, and IsApiSupported then checks that
// choice.
bool GetPreferredApi(const clap_plugin_t*, const char**, bool*) {
  return false;
}

bool Create(ClapPlugin& p, const char* api, bool isFloating) {
  return p.Gui().Create(api, isFloating);
}
void Destroy(ClapPlugin& p) {
  p.Gui().Destroy();
}
bool SetScale(ClapPlugin& p, double scale) {
  return p.Gui().SetScale(scale);
}
bool GetSize(ClapPlugin& p, uint32_t* w, uint32_t* h) {
  return p.Gui().GetSize(w, h);
}
bool CanResize(ClapPlugin& p) {
  return p.Gui().CanResize();
}
bool GetResizeHints(const clap_plugin_t*, clap_gui_resize_hints_t*) {
  return false;
}
bool AdjustSize(ClapPlugin& p, uint32_t* w, uint32_t* h) {
  return p.Gui().AdjustSize(w, h);
}
bool SetSize(ClapPlugin& p, uint32_t w, uint32_t h) {
  return p.Gui().SetSize(w, h);
}
bool SetParent(ClapPlugin& p, const clap_window_t* window) {
  return p.Gui().SetParent(window);
}
bool SetTransient(const clap_plugin_t*, const clap_window_t*) {
  return false;
}
void SuggestTitle(const clap_plugin_t*, const char*) {}
bool Show(ClapPlugin& p) {
  return p.Gui().Show();
}
bool Hide(ClapPlugin& p) {
  return p.Gui().Hide();
}

constexpr clap_plugin_gui_t kGui{
    IsApiSupported,    GetPreferredApi,   kEntry<Create>, kEntry<Destroy>,    kEntry<SetScale>,
    kEntry<GetSize>,   kEntry<CanResize>, GetResizeHints, kEntry<AdjustSize>, kEntry<SetSize>,
    kEntry<SetParent>, SetTransient,      SuggestTitle,   kEntry<Show>,       kEntry<Hide>,
};

}  // namespace

const clap_plugin_gui_t* GuiExtension() {
  return &kGui;
}

}  // namespace fw
