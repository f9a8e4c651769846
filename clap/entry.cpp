// The module's exported entry and plug-in factory, and the module-wide state behind them.
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <type_traits>

#include "clap/abi.h"
#include "clap/preset_discovery.h"
#include "clap/product.h"

namespace fw {
namespace {

// Module-wide state. It has no destructor, so a host's late deinit from an exit handler
// still finds it intact; what it owns is freed by the last deinit.
struct ModuleState {
  // Recursive like the critical sections of Windows; unlike a plain mutex, constant-
  // initialised there too, so usable before any initialisation on every platform.
  std::recursive_mutex lock;
  // Counts successful inits not yet matched by a deinit; the path and descriptor are held only
  // while it is above zero.
  uint32_t referenceCount = 0;
  char* path = nullptr;  // a copy of what the first successful init received
  clap_plugin_descriptor_t* descriptor = nullptr;
};

// constinit makes the state ready before any code runs, so an init from another module's static
// constructor finds the lock usable.
constinit ModuleState theModule;
// Fails the build if a member with a destructor is added.
static_assert(std::is_trivially_destructible_v<ModuleState>);

ModuleState& Module() {
  return theModule;
}

void ForgetPath(ModuleState& state) {
  std::free(state.path);
  state.path = nullptr;
}

constexpr clap_version_t kVersion{CLAP_VERSION_MAJOR, CLAP_VERSION_MINOR, CLAP_VERSION_REVISION};

void Describe(clap_plugin_descriptor_t& descriptor) {
  const ProductInfo& product = Product();
  descriptor.clap_version = kVersion;
  descriptor.id = product.id;
  descriptor.name = product.name;
  descriptor.vendor = product.vendor;
  descriptor.url = product.url;
  descriptor.manual_url = "";
  descriptor.support_url = product.url;
  descriptor.version = product.version;
  descriptor.description = product.description;
  descriptor.features = product.features;
}

bool Init(const char* path) {
  // A null or empty path is refused before the lock is taken and leaves the state untouched.
  if (!path || *path == '\0') return false;
  ModuleState& module = Module();
  std::lock_guard guard(module.lock);
  // Repeated inits from the same path only count up, and each one needs its own Deinit.
  if (module.referenceCount != 0) {
    // A second initialisation from another path is refused and changes nothing.
    if (std::strcmp(module.path, path) != 0) return false;
    ++module.referenceCount;
    return true;
  }
  // Clears anything left from an earlier cycle; on the first init both pointers are null, and free
  // and delete do nothing with null.
  ForgetPath(module);
  module.path = strdup(path);
  // The nothrow allocation reports failure as null, so the C entry point gets false instead of an
  // exception.
  auto* descriptor = new (std::nothrow) clap_plugin_descriptor_t{};
  delete module.descriptor;
  module.descriptor = descriptor;
  // If either allocation failed, both are released and the count stays zero, so a later init
  // starts over.
  if (!descriptor || !module.path) {
    ForgetPath(module);
    delete module.descriptor;
    module.descriptor = nullptr;
    return false;
  }
  Describe(*descriptor);
  module.referenceCount = 1;
  return true;
}

void Deinit() {
  ModuleState& module = Module();
  std::lock_guard guard(module.lock);
  // A Deinit without a matching Init is ignored instead of wrapping the count below zero.
  if (module.referenceCount == 0) return;
  if (--module.referenceCount == 0) {
    ForgetPath(module);
    delete module.descriptor;
    module.descriptor = nullptr;
  }
}

uint32_t PluginCount(const clap_plugin_factory_t*) {
  return 1;
}

const clap_plugin_descriptor_t* PluginDescriptor(const clap_plugin_factory_t*, uint32_t index) {
  ModuleState& module = Module();
  std::lock_guard guard(module.lock);
  // Answers null before init and after the last deinit, when no descriptor exists.
  return index == 0 && module.referenceCount > 0 ? module.descriptor : nullptr;
}

const clap_plugin_t* CreatePlugin(const clap_plugin_factory_t*, const clap_host_t* host,
                                  const char* pluginId) {
  ModuleState& module = Module();
  std::lock_guard guard(module.lock);
  // Hosts with a major CLAP version below 1 are refused, and only the id from this product's
  // descriptor creates an instance.
  if (!host || !pluginId || !module.descriptor || module.referenceCount == 0 ||
      host->clap_version.major < 1 || std::strcmp(pluginId, module.descriptor->id) != 0) {
    return nullptr;
  }
  // The host receives the instance's clap_plugin record; a failed creation yields null.
  ClapPlugin* instance = CreatePluginInstance({module.descriptor, host, false});
  return instance ? instance->Record() : nullptr;
}

uint32_t ProviderCount(const clap_preset_discovery_factory_t*) {
  return 1;
}

const clap_preset_discovery_provider_descriptor_t* ProviderDescriptor(
    const clap_preset_discovery_factory_t*, uint32_t index) {
  // Reads no module state, so this also answers before init.
  return index == 0 ? PresetProvider::Descriptor() : nullptr;
}

const clap_preset_discovery_provider_t* CreateProvider(
    const clap_preset_discovery_factory_t*, const clap_preset_discovery_indexer_t* indexer,
    const char* providerId) {
  ModuleState& module = Module();
  std::lock_guard guard(module.lock);
  // The indexer must offer declare_location, and the requested provider id must be the product id.
  if (module.referenceCount == 0 || !indexer || !indexer->declare_location ||
      indexer->clap_version.major < 1 || !providerId ||
      std::strcmp(providerId, Product().id) != 0) {
    return nullptr;
  }
  // The provider keeps the module's descriptor pointer, which the last Deinit deletes.
  auto* provider = new (std::nothrow) PresetProvider(indexer, module.descriptor);
  return provider ? provider->Record() : nullptr;
}

const clap_preset_discovery_factory_t kPresetDiscoveryFactory{ProviderCount, ProviderDescriptor,
                                                              CreateProvider};

// Declared here because clap_entry below needs its address, and defined after clap_factory, which
// it returns.
const void* GetFactory(const char* factoryId);

}  // namespace
}  // namespace fw

extern "C" {

// Default visibility keeps the entry and factory findable by name even when the build hides other
// symbols.
__attribute__((visibility("default"))) extern const clap_plugin_factory_t clap_factory;
__attribute__((visibility("default"))) extern const clap_plugin_entry_t clap_entry;

const clap_plugin_factory_t clap_factory{fw::PluginCount, fw::PluginDescriptor, fw::CreatePlugin};
const clap_plugin_entry_t clap_entry{fw::kVersion, fw::Init, fw::Deinit, fw::GetFactory};

}  // extern "C"

namespace fw {
namespace {

const void* GetFactory(const char* factoryId) {
  ModuleState& module = Module();
  std::lock_guard guard(module.lock);
  // No factory is given out before init or after the last deinit.
  if (module.referenceCount == 0 || !factoryId) return nullptr;
  if (std::strcmp(factoryId, CLAP_PLUGIN_FACTORY_ID) == 0) return &clap_factory;
  // The current and the compatibility preset-discovery ids both return the same factory.
  if (std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID) == 0 ||
      std::strcmp(factoryId, CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT) == 0) {
    return &kPresetDiscoveryFactory;
  }
  return nullptr;
}

}  // namespace
}  // namespace fw
