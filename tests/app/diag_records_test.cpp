/*
 * Checks what a log record contains and how it travels from event(), detail() or error() through a
 * bounded queue to the writer, which seals it as one line of current.log and updates the running
 * summary under "_current" in the state. Writing happens in the background, so tests call flush()
 * before they read the log or the summary. Some tests take d->lock() to stall the writer, which
 * makes a full queue and a flush time-out repeatable. Redaction is tested both on bare values and
 * through written records.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/diag/diag.h"
#include "tests/support/fake_support.h"
#include "zel/errors.h"
#include "zel/system/diagcrypto.h"

using namespace app::diag;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

class Records : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(priv, pub) = zel::diagcrypto::new_keypair();
    folder = fs::path(tmp.path().toStdString()) / "diag";
  }
  void TearDown() override {
    for (auto& d : made) d->close();
  }
  // A test passes just the limits it cares about; folder and key are overwritten here, and the
  // version gets a fixed default that the layout tests compare with.
  std::shared_ptr<Diag> make(Options o = {}) {
    o.folder = folder;
    o.public_key_hex = pub;
    if (o.version.isEmpty()) o.version = "1.2.3";
    made.push_back(Diag::create(o));
    return made.back();
  }
  std::vector<json> log() { return test_support::open_sealed_file((folder / "current.log").string(), priv); }
  std::vector<std::string> keys(const json& record) {
    std::vector<std::string> out;
    for (auto it = record.begin(); it != record.end(); ++it) out.push_back(it.key());
    return out;
  }

  QTemporaryDir tmp;
  fs::path folder;
  QString priv, pub;
  std::vector<std::shared_ptr<Diag>> made;
};

}  // namespace

TEST_F(Records, RecordsAreWrittenInTheServersJsonLayout) {
  auto d = make();
  // One character inside and one outside the 16-bit range, plus raw bytes. The output must be pure
  // ASCII: U+1F600 becomes the surrogate pair d83d de00, and the bytes a and b become the text
  // b'ab'.
  d->event("x", {{"text", "\u00e9\U0001F600"}, {"raw", json::binary({'a', 'b'})}});
  d->flush();
  std::ifstream in(folder / "current.log");
  std::string line;
  // Log lines end in CR LF and getline removes just the LF, so the CR has to go before decrypting.
  std::getline(in, line);
  line.pop_back();  // CR
  const std::string text = zel::diagcrypto::decrypt(priv, QString::fromStdString(line)).toStdString();
  // The first 52 characters end right before the value of "t", which differs from run to run.
  // Together with the tail below, this pins the whole line except the time. In the raw string the
  // backslashes are literal, so escapes are expected, not the characters themselves.
  EXPECT_EQ(text.substr(0, 52), R"({"text": "\u00e9\ud83d\ude00", "raw": "b'ab'", "t": )");
  const std::string tail =
      QStringLiteral(R"(, "s": "%1", "v": "1.2.3", "k": "x"})").arg(d->session()).toStdString();
  EXPECT_TRUE(text.ends_with(tail)) << text;
}

TEST(DiagRedact, RemovesSecretKeysAtEveryDepthButNeverLooksAtText) {
  // Keys are matched by a part of their name, in either case. "mapping" loses its value because it
  // contains "pin", and "user_PASSWORD" loses its whole object rather than the values inside it.
  // The text under "note" stays, although it speaks of a password.
  const json in = {{"Api_Token", "abc"},
                   {"user_PASSWORD", {{"nested", 1}}},
                   {"mapping", "x"},
                   {"outer", {{"ok", 1}, {"pin", 1234}, {"list", {{{"secret_x", 1}, {"y", 2}}}}}},
                   {"note", "my password is hunter2"}};
  const json want = {{"Api_Token", "[removed]"},
                     {"user_PASSWORD", "[removed]"},
                     {"mapping", "[removed]"},
                     {"outer", {{"ok", 1}, {"pin", "[removed]"}, {"list", {{{"secret_x", "[removed]"}, {"y", 2}}}}}},
                     {"note", "my password is hunter2"}};
  EXPECT_EQ(redact(in), want);
  EXPECT_EQ(redact(json::array({1, "a"})), json::array({1, "a"}));
  EXPECT_EQ(redact("x"), "x");
}

TEST_F(Records, EventsAreSealedOnePerLineWithTheFixedFieldsLast) {
  auto d = make();
  // The caller's "t" is replaced by the real time but keeps its place at the front, since
  // assigning to an existing key of an ordered_json does not move it. The other fixed fields are
  // new and land at the end.
  d->event("opened", {{"t", "mine"}, {"level", "caller"}, {"pwd", "x"}, {"items", json::array({1, 2})}});
  d->event("plain");
  d->flush();
  const auto records = log();
  ASSERT_EQ(records.size(), 2u);
  const json& r = records[0];
  EXPECT_EQ(keys(r), (std::vector<std::string>{"t", "level", "pwd", "items", "s", "v", "k"}));
  EXPECT_TRUE(r["t"].is_number());
  EXPECT_NEAR(r["t"].get<double>(), now_s(), 60);
  EXPECT_EQ(r["level"], "caller");
  EXPECT_EQ(r["pwd"], "[removed]");
  EXPECT_EQ(r["items"], json::array({1, 2}));
  EXPECT_EQ(r["s"], d->session().toStdString());
  EXPECT_EQ(d->session().size(), 12);
  EXPECT_EQ(r["v"], "1.2.3");
  EXPECT_EQ(r["k"], "opened");
  EXPECT_EQ(keys(records[1]), (std::vector<std::string>{"t", "s", "v", "k"}));
}

TEST_F(Records, DetailIsWrittenOnlyAtTheDetailedLevel) {
  auto d = make();
  d->detail("statement", {{"file", "a.pdf"}});
  d->flush();
  EXPECT_TRUE(log().empty());
  // A suppressed detail leaves no trace in the running summary either: it is not counted as an
  // event.
  EXPECT_FALSE(d->state().contains("_current"));
  // The level can change on a running logger and holds for the calls that follow.
  d->set_level("detailed");
  d->detail("statement", {{"file", "a.pdf"}});
  d->flush();
  ASSERT_EQ(log().size(), 1u);
  EXPECT_EQ(log()[0]["file"], "a.pdf");
}

TEST_F(Records, ErrorsCarryWhereMemoryAndTheCutReport) {
  auto d = make();
  // A null exception pointer is allowed: the record then has the place, the memory and the
  // caller's fields, but no error, message or trace.
  d->error("no object", nullptr, {{"job", "read"}});
  // The message keeps its first 500 characters and the trace its last 4000. The trace ends with
  // the message, so 5000 m's fill the kept part completely; cutting from the other end would show
  // the start of the report instead.
  const std::string long_message(5000, 'm');
  d->error("job", std::make_exception_ptr(zel::ValueError(QString::fromStdString(long_message))),
           {{"job", "post"}, {"error", "caller's"}});
  d->error("std", std::make_exception_ptr(std::out_of_range("index")));
  d->flush();
  const auto records = log();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(keys(records[0]), (std::vector<std::string>{"where", "mem_mb", "job", "t", "s", "v", "k"}));
  EXPECT_EQ(records[0]["k"], "error");
  EXPECT_GT(records[0]["mem_mb"].get<double>(), 0.0);
  const json& e = records[1];
  EXPECT_EQ(keys(e), (std::vector<std::string>{"where", "mem_mb", "job", "error", "message", "trace", "t", "s", "v", "k"}));
  // The caller also passed an "error" field; the type name of the exception wins over it.
  EXPECT_EQ(e["error"], "ValueError");
  EXPECT_EQ(e["message"], std::string(500, 'm'));
  const std::string trace = e["trace"];
  EXPECT_EQ(trace.size(), 4000u);
  EXPECT_EQ(trace, std::string(4000, 'm'));
  const std::string short_trace = records[2]["trace"];
  EXPECT_NE(short_trace.find("Stack"), std::string::npos);
  // "out_of_range: index" is 12 + 2 + 5 = 19 characters: the trace ends with the type, without its
  // namespace, and the message.
  EXPECT_EQ(short_trace.substr(short_trace.size() - 19), "out_of_range: index");
  EXPECT_EQ(records[2]["error"], "out_of_range");
  EXPECT_EQ(records[2]["message"], "index");
  // The summary lists the types in order of arrival. The first call had no exception and so adds
  // nothing.
  EXPECT_EQ(d->state()["_current"]["errors"], json::array({"ValueError", "out_of_range"}));
}

// What statements and folders can put into an error's words.
TEST(DiagRedact, MessagesLoseFileNamesAndAccountNumbers) {
  // Pairs of input and expected text. An unquoted path with a space comes out as two marks, while
  // a quoted name goes as one, quotes included. Digit runs of 12 to 16 are removed even when split
  // by spaces or hyphens, as in 5010-0012-3456. The later cases guard against removing too much: a
  // web address with a port, the date 2024-04-05, the amount 1,23,456.78 and the slash in N/A must
  // survive.
  const std::vector<std::pair<QString, QString>> cases = {
      {"Cannot write /home/ravi/My Statements/hdfc jan.pdf: No space left on device",
       "Cannot write [removed] [removed]: No space left on device"},
      {R"(Cannot read C:\Users\Ravi\Documents\SBI 2024.xlsx - it is open in Excel)",
       "Cannot read [removed] [removed] - it is open in Excel"},
      {"The file 'Ravi Kumar April.csv' has no heading", "The file [removed] has no heading"},
      {"No such file: drafts/1a2b3c.json", "No such file: [removed]"},
      {"Bank ledger for A/C 50100123456789 not found", "Bank ledger for A/C [removed] not found"},
      {"card 4111 1111 1111 1111 or 5010-0012-3456 refused", "card [removed] or [removed] refused"},
      {"Tally at http://127.0.0.1:9000 answered 500 on 2024-04-05", "Tally at http://127.0.0.1:9000 answered 500 on 2024-04-05"},
      {"page 12 of 40: amount 1,23,456.78 N/A", "page 12 of 40: amount 1,23,456.78 N/A"},
      {"ValueError", "ValueError"},
  };
  for (const auto& [message, shown] : cases) EXPECT_EQ(redact_text(message).toStdString(), shown.toStdString());
  // Within a record, this text redaction applies to values under "message" and "error", in either
  // case and at depth. The same kind of file name under "note" is left as it is.
  const json in = {{"Message", "bad /tmp/x.pdf"}, {"outer", {{"error", "read 123456789012"}}}, {"note", "x.pdf"}};
  const json want = {{"Message", "bad [removed]"}, {"outer", {{"error", "read [removed]"}}}, {"note", "x.pdf"}};
  EXPECT_EQ(redact(in), want);
}

TEST_F(Records, AnErrorsMessageTraceAndSummaryTellNoFileOrAccount) {
  auto d = make();
  d->error("open", std::make_exception_ptr(zel::OSError("Cannot read /home/ravi/hdfc 50100123456789.pdf")));
  d->event("job_failed", {{"message", "OSError: Cannot read /home/ravi/x.pdf"}});
  d->event("pdf_failed", {{"error", "Cannot open /home/ravi/x.pdf"}});
  d->flush();
  const auto records = log();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["message"], "Cannot read [removed] [removed]");
  const std::string trace = records[0]["trace"];
  EXPECT_TRUE(trace.ends_with("OSError: Cannot read [removed] [removed]")) << trace;
  EXPECT_EQ(records[1]["message"], "OSError: Cannot read [removed]");
  EXPECT_EQ(records[2]["error"], "Cannot open [removed]");
  // The summary takes its words after redaction, so it cannot leak what the record hides. The
  // job_failed event had a message but no "error" field and is not listed.
  EXPECT_EQ(d->state()["_current"]["errors"], json::array({"OSError", "Cannot open [removed]"}));
}

TEST_F(Records, AFullQueueDropsAndCountsAndTheWaitingRecordsAreWrittenLater) {
  Options o;
  o.max_queue = 20;
  auto d = make(o);
  {
    std::unique_lock hold(d->lock());  // holds the writer at its append
    // The writer takes this record off the queue and then waits for the lock. Only once the queue
    // is seen empty do the next 20 events fill it exactly, so that the one after them is the first
    // to be dropped. event() must return although the writer is stuck.
    d->event("first");
    while (d->queued() > 0) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    for (int i = 0; i < 20; ++i) d->event("waiting", {{"i", i}});
    EXPECT_EQ(d->dropped(), 0);
    d->event("one too many");
    EXPECT_EQ(d->dropped(), 1);
  }
  d->flush();
  const auto records = log();
  // One record held by the writer plus 20 from the queue; the last of them carries i = 19.
  ASSERT_EQ(records.size(), 21u);
  EXPECT_EQ(records[20]["i"], 19);
  for (const auto& r : records) EXPECT_NE(r["k"], "one too many");
}

TEST_F(Records, FlushWaitsAtMostItsTimeout) {
  auto d = make();
  const double start = now_s();
  // With nothing waiting, flush must return at once; the 30 seconds allowed are far below the
  // time-out, yet generous for a slow machine.
  d->flush(60.0);
  EXPECT_LT(now_s() - start, 30.0) << "waited for its time-out, not for the records";
  // Now the record cannot be written, so flush has to give up by itself after 0.3 seconds; the
  // check allows a hundredth for clock differences. The lock is released when the test body ends,
  // before TearDown closes the logger and waits for its writer.
  std::unique_lock hold(d->lock());
  d->event("held");
  const double held = now_s();
  d->flush(0.3);
  EXPECT_GE(now_s() - held, 0.29);
}

TEST_F(Records, ARecordThatCannotBeWrittenIsLostAndTheNextOneSucceedsOnceTheFolderIsBack) {
  auto d = make();
  // Takes the folder away under a running logger. The writer does not recreate it, as the missing
  // current.log shows, so the test has to put it back.
  fs::remove_all(folder);
  d->event("lost");
  d->flush();
  EXPECT_FALSE(fs::exists(folder / "current.log"));
  fs::create_directories(folder / "outbox");
  d->event("kept");
  d->flush();
  const auto records = log();
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0]["k"], "kept");
}

TEST_F(Records, TheRunningSummaryFollowsEveryRecord) {
  auto d = make();
  // 25 different errors, E0 to E24, against a list that keeps 20: E5 to E24 remain. The repeated
  // E24 after them must not be listed again, or E5 would be pushed out.
  for (int i = 0; i < 25; ++i) d->event("error", {{"error", QStringLiteral("E%1").arg(i).toStdString()}});
  d->event("error", {{"error", "E24"}});
  d->event("usage", {{"active_s", 10}, {"pdfs", 2}, {"mem_mb", 50.5}});
  d->event("session_end", {{"mem_mb", 40.0}});
  d->event("x", {{"mem_mb", 0}});
  d->flush();
  const json cur = d->state()["_current"];
  // 25 errors, the repeated one and three other events make 29; the error kind alone counts 26.
  EXPECT_EQ(cur["events"], 29);
  EXPECT_EQ(cur["kinds"], json({{"error", 26}, {"usage", 1}, {"session_end", 1}, {"x", 1}}));
  ASSERT_EQ(cur["errors"].size(), 20u);
  EXPECT_EQ(cur["errors"][0], "E5");
  EXPECT_EQ(cur["errors"][19], "E24");
  EXPECT_LE(cur["first"].get<double>(), cur["last"].get<double>());
  const json usage = cur["usage"][d->session().toStdString()];
  EXPECT_EQ(usage["active_s"], 10);
  EXPECT_EQ(usage["pdfs"], 2);
  // A usage figure the event did not carry is stored as an explicit null. The key must exist,
  // since reading a missing key from a const json is undefined.
  EXPECT_TRUE(usage["ocr_s"].is_null());
  // The peak is the largest value seen, so the later 40.0 and 0 do not lower 50.5.
  EXPECT_EQ(cur["peak_mb"], 50.5);
}

TEST_F(Records, ReachingTheRotationSizeMakesABatchAndStartsANewLog) {
  Options o;
  o.rotate_bytes = 1000;
  auto d = make(o);
  // How many sealed lines reach 1000 bytes depends on their length, so the checks below fix no
  // split: they require one batch and six records between batch and log.
  for (int i = 0; i < 6; ++i) d->event("big", {{"pad", std::string(100, 'p')}});
  d->flush();
  const json state = d->state();
  std::vector<std::string> batches;
  for (auto it = state.begin(); it != state.end(); ++it)
    if (it.key()[0] != '_') batches.push_back(it.key());
  ASSERT_EQ(batches.size(), 1u);
  const auto batch = test_support::open_sealed_file((d->outbox() / (batches[0] + ".batch")).string(), priv);
  // The size is compared after a record has been appended, so a batch reaches the limit or passes
  // it instead of staying below.
  EXPECT_GE(fs::file_size(d->outbox() / (batches[0] + ".batch")), 1000u);
  EXPECT_EQ(state[batches[0]]["meta"]["events"], int(batch.size()));
  EXPECT_EQ(log().size() + batch.size(), 6u);
  // If the sixth record triggered the rotation, there is no new log and no running summary to
  // compare.
  if (!log().empty()) {
    EXPECT_EQ(state["_current"]["events"], int(log().size()));
  }
}

TEST_F(Records, LoggingAfterCloseIsAcceptedAndNeverWritten) {
  auto d = make();
  // Closing returns once the writer has gone: nothing is left that could write.
  d->close();
  // The logger is closed already, so it is taken off the list; d keeps it alive for the late
  // calls, which must neither throw nor write.
  made.clear();
  d->event("late");
  d->error("late", std::make_exception_ptr(std::runtime_error("x")));
  EXPECT_FALSE(fs::exists(folder / "current.log"));
}
