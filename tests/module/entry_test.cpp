// The module entry and the plug-in and preset-discovery factories, as a host meets them.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/host/test_host.h"

namespace {

using testhost::HalvernModulePath;
using testhost::Module;

// Checks that the entry and the only plug-in descriptor both report CLAP 1.2.10 and that every
// descriptor string read here is non-null. The manual URL must be an empty string rather than
// null, and the support URL must have the same text as the main URL.
TEST(ModuleEntry, DescriptorDescribesTheReverb) {
  testhost::InitialisedModule module;
  const clap_plugin_entry_t& entry = module.Entry();
  EXPECT_EQ(entry.clap_version.major, 1u);
  EXPECT_EQ(entry.clap_version.minor, 2u);
  EXPECT_EQ(entry.clap_version.revision, 10u);

  const clap_plugin_factory_t* factory = module.PluginFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  const clap_plugin_descriptor_t* d = factory->get_plugin_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->clap_version.major, 1u);
  EXPECT_EQ(d->clap_version.minor, 2u);
  EXPECT_EQ(d->clap_version.revision, 10u);
  EXPECT_STREQ(d->id, "com.brackwateraudio.halvern");
  EXPECT_STREQ(d->name, "Halvern");
  EXPECT_STREQ(d->vendor, "Brackwater Audio");
  ASSERT_NE(d->url, nullptr);
  EXPECT_GT(std::strlen(d->url), 0u);
  ASSERT_NE(d->manual_url, nullptr);
  EXPECT_STREQ(d->manual_url, "");
  EXPECT_STREQ(d->support_url, d->url);
  EXPECT_STREQ(d->version, "4.1.2");
  EXPECT_STREQ(d->description, "Halvern audio plug-in");
  ASSERT_NE(d->features, nullptr);
  std::vector<std::string> features;
  // The features array ends at a null pointer, so the loop stops there; the names are collected in
  // order because the vector comparison below is order-sensitive.
  for (const char* const* f = d->features; *f; ++f)
    features.push_back(*f);
  EXPECT_EQ(features, (std::vector<std::string>{"audio-effect", "reverb", "stereo"}));
  // Index 1 is one past the only descriptor, so the factory must answer null rather than read past
  // its table.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 1), nullptr);
}

// Init and deinit are counted: two inits need two deinits before the factory stops serving
// descriptors, and a deinit beyond the count is ignored.
TEST(ModuleEntry, ReferenceCountKeepsTheModuleUntilTheLastDeinit) {
  Module module(HalvernModulePath());
  const clap_plugin_entry_t& entry = module.Entry();
  // Before init: no factory, but the count answers all the same.
  EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  entry.deinit();  // without init: nothing happens
  ASSERT_TRUE(module.Init());
  ASSERT_TRUE(module.Init());
  const clap_plugin_factory_t* factory = module.PluginFactory();
  ASSERT_NE(factory, nullptr);
  module.Deinit();
  // After one deinit of two the count is still 1, so the factory pointer kept from before still
  // serves the descriptor.
  EXPECT_NE(factory->get_plugin_descriptor(factory, 0), nullptr);
  module.Deinit();
  // After the last deinit the same factory pointer stays callable: it refuses descriptors but
  // still reports a count of 1.
  EXPECT_EQ(factory->get_plugin_descriptor(factory, 0), nullptr);
  EXPECT_EQ(factory->get_plugin_count(factory), 1u);
  // Once closed, get_factory also answers null again.
  EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  module.Deinit();  // once more than init: still nothing
  EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
}

// init refuses a null or empty path. While the module is open, it also refuses any path that
// differs from the one it was opened with.
TEST(ModuleEntry, InitRefusesBadPathsAndASecondPath) {
  Module module(HalvernModulePath());
  const clap_plugin_entry_t& entry = module.Entry();
  EXPECT_FALSE(entry.init(nullptr));
  EXPECT_FALSE(entry.init(""));
  EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);

  ASSERT_TRUE(module.Init());
  // Appending ".other" gives a path that cannot equal the one in use, which is all the refusal
  // check needs.
  const std::string other = module.Path() + ".other";
  EXPECT_FALSE(entry.init(other.c_str()));
  // The refusal changed nothing: one deinit still closes the module.
  module.Deinit();
  EXPECT_EQ(entry.get_factory(CLAP_PLUGIN_FACTORY_ID), nullptr);
  // A different path is accepted once the module is closed again.
  ASSERT_TRUE(entry.init(other.c_str()));
  // Balances the init just above, so the module is left closed.
  entry.deinit();
}

// Factory ids are matched exactly. A trailing space, different case or a near-miss id gives null,
// while the compat preset-discovery id returns the very same pointer as the current one.
TEST(ModuleEntry, FactoriesByExactId) {
  testhost::InitialisedModule module;
  const clap_plugin_entry_t& entry = module.Entry();
  const void* plugins = entry.get_factory(CLAP_PLUGIN_FACTORY_ID);
  const void* presets = entry.get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID);
  EXPECT_NE(plugins, nullptr);
  // The plug-in factory handed out must be the same object the module exports under the symbol
  // clap_factory.
  EXPECT_EQ(plugins, module.Symbol("clap_factory"));
  EXPECT_NE(presets, nullptr);
  EXPECT_EQ(entry.get_factory(CLAP_PRESET_DISCOVERY_FACTORY_ID_COMPAT), presets);
  for (const char* id :
       {"clap.plugin-factory ", "CLAP.PLUGIN-FACTORY", "clap.preset-discovery-factory", ""}) {
    EXPECT_EQ(entry.get_factory(id), nullptr) << id;
  }
  // A null id is refused rather than dereferenced.
  EXPECT_EQ(entry.get_factory(nullptr), nullptr);
}

// create_plugin needs a host, an id that matches exactly (case-sensitive, not a prefix) and a host
// whose CLAP version is compatible.
TEST(ModuleEntry, CreatePluginChecksHostAndId) {
  testhost::InitialisedModule module;
  const clap_plugin_factory_t* factory = module.PluginFactory();
  testhost::TestHost host;
  EXPECT_EQ(factory->create_plugin(factory, nullptr, "com.brackwateraudio.halvern"), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.Host(), nullptr), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.Host(), "com.brackwateraudio.Halvern"), nullptr);
  EXPECT_EQ(factory->create_plugin(factory, host.Host(), "com.brackwateraudio.halver"), nullptr);

  // Copying the host and zeroing only the major version isolates the version check, since the rest
  // of the copy is as valid as the original.
  clap_host_t old = *host.Host();
  old.clap_version.major = 0;
  EXPECT_EQ(factory->create_plugin(factory, &old, "com.brackwateraudio.halvern"), nullptr);

  const clap_plugin_t* plugin =
      factory->create_plugin(factory, host.Host(), "com.brackwateraudio.halvern");
  ASSERT_NE(plugin, nullptr);
  // The instance points at the same descriptor the factory serves, not at a copy.
  EXPECT_EQ(plugin->desc, factory->get_plugin_descriptor(factory, 0));
  // The instance comes back as a raw pointer with no owner, so it is released explicitly.
  plugin->destroy(plugin);
}

// The preset provider shares the plug-in's id. create checks the indexer, its version and the id
// in the same way create_plugin checks the host.
TEST(ModuleEntry, PresetDiscoveryFactory) {
  testhost::InitialisedModule module;
  const clap_preset_discovery_factory_t* factory = module.PresetDiscoveryFactory();
  ASSERT_NE(factory, nullptr);
  EXPECT_EQ(factory->count(factory), 1u);
  const clap_preset_discovery_provider_descriptor_t* d = factory->get_descriptor(factory, 0);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->clap_version.major, 1u);
  EXPECT_EQ(d->clap_version.minor, 2u);
  EXPECT_EQ(d->clap_version.revision, 10u);
  EXPECT_STREQ(d->id, "com.brackwateraudio.halvern");
  EXPECT_STREQ(d->name, "Halvern Factory Presets");
  EXPECT_STREQ(d->vendor, "Brackwater Audio");
  EXPECT_EQ(factory->get_descriptor(factory, 1), nullptr);

  testhost::PresetIndexer indexer;
  // An indexer built with these two flags must be refused by create even though the id is right.
  testhost::PresetIndexer noDeclare(true, false);
  EXPECT_EQ(factory->create(factory, noDeclare.Indexer(), d->id), nullptr);
  EXPECT_EQ(factory->create(factory, nullptr, d->id), nullptr);
  EXPECT_EQ(factory->create(factory, indexer.Indexer(), nullptr), nullptr);
  EXPECT_EQ(factory->create(factory, indexer.Indexer(), "com.brackwateraudio.other"), nullptr);
  // As with the host, only the major version is zeroed, so the version check alone causes the
  // refusal.
  clap_preset_discovery_indexer_t old = *indexer.Indexer();
  old.clap_version.major = 0;
  EXPECT_EQ(factory->create(factory, &old, d->id), nullptr);

  const clap_preset_discovery_provider_t* provider =
      factory->create(factory, indexer.Indexer(), d->id);
  ASSERT_NE(provider, nullptr);
  // The provider points at the factory's own descriptor, so the two pointers compare equal.
  EXPECT_EQ(provider->desc, d);
  provider->destroy(provider);
}

}  // namespace
