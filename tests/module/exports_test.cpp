// What the ELF module exports, read with nm.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <set>
#include <string>

#include "tests/host/test_host.h"

namespace {

using testhost::HalvernModulePath;

TEST(ModuleEntry, ExportsOnlyTheEntryAndTheFactory) {
  // -D reads the dynamic symbol table and --defined-only drops imported symbols, so only what the
  // module itself exports is listed. The path is single-quoted for the shell.
  const std::string command = std::string("nm -D --defined-only '") + HalvernModulePath() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  ASSERT_NE(pipe, nullptr);
  std::set<std::string> symbols;
  char line[512];
  while (std::fgets(line, sizeof line, pipe.get())) {
    std::string text(line);
    const std::size_t space = text.find_last_of(' ');
    // Each nm line ends in the symbol name after the last space. The length, last non-newline
    // index minus that space, cuts off the trailing newline.
    symbols.insert(text.substr(space + 1, text.find_last_not_of("\n") - space));
  }
  EXPECT_EQ(symbols, (std::set<std::string>{"clap_entry", "clap_factory"}));
}

}  // namespace
