// Which plug-in extensions an instance answers, for Halvern and for the MIDI probe.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "clap/window_api.h"
#include "tests/extensions/session.h"

namespace {

using exttest::ProbeSession;
using exttest::Session;

// posix-fd-support only where the editor watches a descriptor of its window system.
const std::vector<std::string> kAnswered = [] {
  // Ids that must return a non-null record; the list is built once, when the program starts.
  std::vector<std::string> ids = {
      "clap.state",
      "clap.preset-load/2",
      "clap.preset-load.draft/2",
      "clap.render",
      "clap.latency",
      "clap.audio-ports",
      "clap.audio-ports-config",
      "clap.params",
      "clap.tail",
      "clap.timer-support",
      "clap.gui",
  };
  // Added only when fw::kOffersPosixFdSupport is true, so both the expected list and the record
  // count below follow the build.
  if (fw::kOffersPosixFdSupport) ids.push_back("clap.posix-fd-support");
  return ids;
}();

// Ids, the empty one included, for which every instance must return null.
const std::vector<std::string> kNeverAnswered = {
    "clap.webview/3",
    "clap.state-context/2",
    "clap.track-info/1",
    "clap.audio-ports-activation/2",
    "clap.surround/4",
    "clap.configurable-audio-ports/1",
    "clap.param-indication/4",
    "clap.remote-controls/2",
    "clap.note-name",
    "clap.thread-pool",
    "clap.voice-info",
    "clap.context-menu/1",
    "clap.resource-directory/1",
    "clap.unknown",
    "",
};

void ExpectAnswers(const Session& session, const std::vector<std::string>& answered) {
  // Distinct record pointers, counting how many separate records the answered ids map to.
  std::set<const void*> records;
  for (const std::string& id : answered) {
    const void* record = session.plugin->get_extension(session.Get(), id.c_str());
    EXPECT_NE(record, nullptr) << id;
    records.insert(record);
  }
  // Both preset-load ids share one record; every other id has its own.
  EXPECT_EQ(records.size(), answered.size() - 1);
  for (const std::string& id : kNeverAnswered) {
    EXPECT_EQ(session.plugin->get_extension(session.Get(), id.c_str()), nullptr) << id;
  }
  // A null id must give null as well.
  EXPECT_EQ(session.plugin->get_extension(session.Get(), nullptr), nullptr);
}

TEST(GetExtension, HalvernAnswersItsExtensionsAndNothingElse) {
  Session session;
  ExpectAnswers(session, kAnswered);
  // This instance must not answer note ports, which the probe below does.
  EXPECT_EQ(session.plugin->get_extension(session.Get(), "clap.note-ports"), nullptr);
}

TEST(GetExtension, AMidiPlugInAlsoAnswersNotePorts) {
  ProbeSession session({}, false);
  std::vector<std::string> answered = kAnswered;
  answered.push_back("clap.note-ports");
  // Both added ids get records of their own, so the count stays one less than the list.
  answered.push_back(probe::kExtensionId);
  ExpectAnswers(session, answered);
}

}  // namespace
