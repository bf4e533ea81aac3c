/*
 * Exercises the life of the diagnostics logger: the choice between a do-nothing logger and a
 * working one, construction over an existing folder, recovery of a crash report left in fault.txt,
 * and closing. The fixture gives a test a temporary folder and a fresh key pair; the logger gets
 * the public half, and log() opens current.log with the private half. Loggers from make() are kept
 * in a list, and TearDown closes them before the folder is deleted. The native crash test spans
 * two processes that find the same folder through an environment variable.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <filesystem>
#include <fstream>

#include "app/diag/diag.h"
#include "app/diag/pubkey.h"
#include "tests/support/fake_support.h"
#include "zel/system/diagcrypto.h"

using namespace app::diag;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class Lifecycle : public ::testing::Test {
 protected:
  void SetUp() override {
    // The private key comes first in the pair, which is why tests that need just the public one
    // take .second.
    std::tie(priv, pub) = zel::diagcrypto::new_keypair();
    folder = fs::path(tmp.path().toStdString()) / "diag";
  }
  // Repeated calls use the same folder and key, so a second make() plays the next run of the
  // program and its records can be read together with those of the first.
  std::shared_ptr<Diag> make() {
    Options o;
    o.folder = folder;
    o.public_key_hex = pub;
    o.version = "9.9";
    auto d = Diag::create(o);
    made.push_back(d);
    return d;
  }
  // Runs before the members are destroyed, so the loggers are closed while the folder still
  // exists. A test may have closed its logger already, so close() must bear a second call.
  void TearDown() override {
    for (auto& d : made) d->close();
  }
  std::vector<json> log() { return test_support::open_sealed_file((folder / "current.log").string(), priv); }

  QTemporaryDir tmp;
  fs::path folder;
  QString priv, pub;
  std::vector<std::shared_ptr<Diag>> made;
};

}  // namespace

TEST(DiagNull, DoesNothingAndReadsOff) {
  Null nothing;
  Logger& null = nothing;
  EXPECT_EQ(null.level(), "off");
  null.event("x", {{"a", 1}});
  null.error("w", std::make_exception_ptr(std::runtime_error("e")));
  null.end_session();
  EXPECT_EQ(null.counts(), json::object());
  EXPECT_EQ(null.upload_pending(), 0);
}

TEST(DiagSetup, WithoutAKeyOrAWritableFolderTheDoNothingLoggerStays) {
  QTemporaryDir tmp;
  const fs::path base(tmp.path().toStdString());
  // With an empty key, setup must give up before it touches the disk; the next check sees that no
  // folder was made.
  EXPECT_EQ(setup_with_key("", base / "diag", "1.0")->level(), "off");
  EXPECT_FALSE(fs::exists(base / "diag"));
  // Only a build given the support key starts diagnostics by itself.
  EXPECT_EQ(setup(base / "diag", "1.0")->level(), DIAG_PUBLIC_KEY_HEX[0] ? "standard" : "off");
  write_file(base / "plain_file", "x");
  const auto pub = zel::diagcrypto::new_keypair().second;
  // A plain file stands where a parent directory is needed, so creating the folder fails whatever
  // rights the user running the test has.
  EXPECT_EQ(setup_with_key(pub, base / "plain_file" / "diag", "1.0")->level(), "off");
  EXPECT_EQ(get()->level(), "off");
  // This and the next case are valid JSON of the wrong shape: an array instead of an object, then
  // an entry that is a number. Both turn diagnostics off, whereas text that does not parse makes
  // Diag::create start with an empty state (see diag_rotation_test.cpp).
  write_file(base / "broken" / "state.json", "[1, 2]");
  EXPECT_EQ(setup_with_key(pub, base / "broken", "1.0")->level(), "off");
  write_file(base / "entries" / "state.json", R"({"abc": 1})");
  EXPECT_EQ(setup_with_key(pub, base / "entries", "1.0")->level(), "off");
}

TEST(DiagSetup, AWorkingSetupBecomesTheProcessWideLogger) {
  QTemporaryDir tmp;
  const auto pub = zel::diagcrypto::new_keypair().second;
  auto logger = setup_with_key(pub, fs::path(tmp.path().toStdString()) / "diag", "1.0", "detailed");
  EXPECT_EQ(logger->level(), "detailed");
  EXPECT_EQ(get(), logger);
  auto diag = std::dynamic_pointer_cast<Diag>(logger);
  ASSERT_TRUE(diag);
  EXPECT_FALSE(diag->has_uploader());  // no server configured
  EXPECT_TRUE(diag->fault_file_open());
  logger->close();
  EXPECT_FALSE(diag->fault_file_open());
}

TEST_F(Lifecycle, ConstructionMakesFoldersAndOffersUnfinishedUploadsAgain) {
  // An entry still marked uploading belongs to a run that ended during the upload, so it must be
  // offered again as pending. A failed entry keeps its state.
  write_file(folder / "state.json",
             R"({"_current": {"events": 2}, "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa": {"state": "uploading", "tries": 1},)"
             R"( "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb": {"state": "failed"}})");
  auto d = make();
  EXPECT_TRUE(fs::is_directory(folder / "outbox"));
  const json state = d->state();
  EXPECT_EQ(state["aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"]["state"], "pending");
  EXPECT_EQ(state["bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"]["state"], "failed");
  EXPECT_EQ(state["_current"]["events"], 2);
  // Nothing is saved by construction.
  EXPECT_NE(read_file(folder / "state.json").find("uploading"), std::string::npos);
}

TEST_F(Lifecycle, AFaultReportIsRecoveredOnceWithItsLastCharacters) {
  // The report is 10000 characters between white space. Trimming first and then keeping the last
  // 8000 leaves just the b's; without the trimming the trace would end in blanks.
  std::string report(2000, 'a');
  report += std::string(8000, 'b');
  write_file(folder / "fault.txt", "\n  " + report + "  \n");
  auto d = make();
  // The record is written before construction ends.
  auto records = log();
  ASSERT_EQ(records.size(), 1u);
  const json& r = records[0];
  std::vector<std::string> keys;
  for (auto it = r.begin(); it != r.end(); ++it) keys.push_back(it.key());
  // ordered_json keeps insertion order, so this pins the layout of the record as well as its
  // fields.
  EXPECT_EQ(keys, (std::vector<std::string>{"t", "s", "v", "k", "trace"}));
  EXPECT_EQ(r["k"], "native_crash");
  EXPECT_EQ(r["v"], "9.9");
  EXPECT_EQ(r["s"], d->session().toStdString());
  EXPECT_EQ(r["trace"], std::string(8000, 'b'));
  EXPECT_EQ(read_file(folder / "fault.txt"), "");
  d->close();
  // The first run emptied fault.txt after recording it, so this second run adds nothing and the
  // log still holds one record.
  make();
  EXPECT_EQ(log().size(), 1u);
}

TEST_F(Lifecycle, AFaultFileOfWhiteSpaceIsLeftAlone) {
  write_file(folder / "fault.txt", " \n\t ");
  make();
  EXPECT_FALSE(fs::exists(folder / "current.log"));
  EXPECT_EQ(read_file(folder / "fault.txt"), " \n\t ");
}

TEST_F(Lifecycle, ANativeCrashOfOneRunIsRecordedByTheNext) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The child process runs this test again from the start: it must find the
  // folder of the parent, not make its own.
  if (!qEnvironmentVariableIsSet("KORVANE_DIAG_CRASH_DIR")) qputenv("KORVANE_DIAG_CRASH_DIR", tmp.path().toUtf8());
  const fs::path crash_folder = fs::path(qgetenv("KORVANE_DIAG_CRASH_DIR").toStdString()) / "crashed";
  // The re-run child makes a different pair here. That does not matter, because its report goes to
  // fault.txt as plain text; the sealed record is written by the parent's next logger with the
  // parent's pair.
  const auto keys = zel::diagcrypto::new_keypair();
  Options o;
  o.folder = crash_folder;
  o.public_key_hex = keys.second;
  // Expects death by the signal, not an exit code: the handler must write its report and then let
  // SIGSEGV end the process.
  EXPECT_EXIT(
      {
        auto d = Diag::create(o);
        std::raise(SIGSEGV);
      },
      ::testing::KilledBySignal(SIGSEGV), "");
  const std::string report = read_file(crash_folder / "fault.txt");
  EXPECT_NE(report.find("Segmentation fault (signal 11)"), std::string::npos) << report;
  EXPECT_NE(report.find("most recent call first"), std::string::npos);

  auto next = Diag::create(o);
  made.push_back(next);
  const auto records = test_support::open_sealed_file((crash_folder / "current.log").string(), keys.first);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["k"], "native_crash");
  EXPECT_NE(records[0]["trace"].get<std::string>().find("Segmentation fault"), std::string::npos);
  EXPECT_EQ(read_file(crash_folder / "fault.txt"), "");
  // Left set, the variable would send a repeat of this test in the same process to a deleted
  // folder.
  qunsetenv("KORVANE_DIAG_CRASH_DIR");
}

TEST_F(Lifecycle, CloseStopsTheWriterAndLeavesTheLogInPlace) {
  auto d = make();
  d->event("before");
  // There is no flush() before this, so the count below relies on close() letting the writer
  // finish what is queued.
  d->close();
  made.clear();
  EXPECT_EQ(log().size(), 1u);
  EXPECT_FALSE(d->fault_file_open());
  EXPECT_TRUE(fs::exists(folder / "current.log"));
  // No state file: closing neither rotates the log nor saves the running summary.
  EXPECT_FALSE(fs::exists(folder / "state.json"));
}
