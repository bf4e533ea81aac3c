/*
 * Checks how rotate() moves current.log into the outbox as a pending batch, enters it in
 * state.json with the running summary as its "meta", and then applies the limits on age and total
 * size. Some tests log real records, others plant logs, batch files or a state file by hand, since
 * rotate() does not look at whether the contents are sealed records. A planted state file must be
 * there before make(), because it is read at construction; set_state() replaces the state of a
 * running logger.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>

#include "app/diag/diag.h"
#include "tests/support/fake_support.h"
#include "zel/system/diagcrypto.h"

using namespace app::diag;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

constexpr double DAY = 86400.0;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// One repeated character gives an id that is easy to tell apart and has the accepted form, so the
// logger will use it as a file name, unlike "../outside" further down.
std::string batch_id(char c) { return std::string(32, c); }

class Rotation : public ::testing::Test {
 protected:
  void SetUp() override {
    std::tie(priv, pub) = zel::diagcrypto::new_keypair();
    folder = fs::path(tmp.path().toStdString()) / "diag";
  }
  void TearDown() override {
    for (auto& d : made) d->close();
  }
  // The default limit is far above what these tests write, so the size rule stays out of the way
  // unless a test lowers it.
  std::shared_ptr<Diag> make(qint64 max_outbox = 20000000) {
    Options o;
    o.folder = folder;
    o.public_key_hex = pub;
    o.max_outbox_bytes = max_outbox;
    made.push_back(Diag::create(o));
    return made.back();
  }
  std::vector<std::string> batch_keys(const json& state) {
    std::vector<std::string> out;
    for (auto it = state.begin(); it != state.end(); ++it)
      if (it.key()[0] != '_') out.push_back(it.key());
    return out;
  }
  // A batch file of the given size, its modification time `age` seconds ago.
  void put_batch(const std::string& bid, size_t size, int age) {
    const fs::path path = folder / "outbox" / (bid + ".batch");
    write_file(path, std::string(size, 'x'));
    // Set after writing, because writing would reset it. The size limit decides by this time which
    // file is the oldest.
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(age));
  }

  QTemporaryDir tmp;
  fs::path folder;
  QString priv, pub;
  std::vector<std::shared_ptr<Diag>> made;
};

}  // namespace

TEST_F(Rotation, NothingToRotateChangesNothing) {
  auto d = make();
  d->rotate();
  EXPECT_FALSE(fs::exists(folder / "state.json"));
  // An empty log counts as no log: it makes no batch and no state file.
  write_file(folder / "current.log", "");
  d->rotate();
  EXPECT_FALSE(fs::exists(folder / "state.json"));
  EXPECT_TRUE(fs::is_empty(folder / "outbox"));
}

TEST_F(Rotation, TheLogBecomesAPendingBatchWithItsSummary) {
  auto d = make();
  d->event("one", {{"mem_mb", 12.5}});
  d->event("two");
  d->flush();
  d->rotate();
  d->rotate();  // nothing new since: no second batch
  EXPECT_FALSE(fs::exists(folder / "current.log"));
  const json state = d->state();
  const auto keys = batch_keys(state);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_TRUE(is_batch_id(keys[0]));
  // The running summary has moved into the batch's "meta", so the next log starts counting from
  // nothing.
  EXPECT_FALSE(state.contains("_current"));
  const json& entry = state[keys[0]];
  EXPECT_EQ(entry["state"], "pending");
  EXPECT_EQ(entry["tries"], 0);
  EXPECT_EQ(entry["next"], 0);
  EXPECT_NEAR(entry["created"].get<double>(), now_s(), 60);
  EXPECT_EQ(entry["meta"]["events"], 2);
  EXPECT_EQ(entry["meta"]["peak_mb"], 12.5);
  const auto records =
      test_support::open_sealed_file((folder / "outbox" / (keys[0] + ".batch")).string(), priv);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[1]["k"], "two");
  // The state file holds exactly the state, in the server's JSON layout.
  std::ifstream in(folder / "state.json");
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(json::parse(text), state);
  // Parsing cannot see spacing or the order of keys, so this part compares the text itself.
  EXPECT_NE(text.find("{\"" + keys[0] + "\": {\"state\": \"pending\", \"tries\": 0, \"next\": 0, \"created\": "),
            std::string::npos);
  // A finished save leaves no temporary file behind.
  EXPECT_FALSE(fs::exists(folder / "state.tmp"));
}

TEST_F(Rotation, ALogWithoutSummaryGetsTheEmptyOne) {
  auto d = make();
  // The file is written past the logger, so no record has been counted and there is no running
  // summary. The batch then gets zero events and empty lists, without times, usage or peak memory.
  write_file(folder / "current.log", "abc\r\n");
  d->rotate();
  const json state = d->state();
  EXPECT_EQ(state[batch_keys(state)[0]]["meta"], json({{"events", 0}, {"kinds", json::object()}, {"errors", json::array()}}));
}

TEST_F(Rotation, RetentionByAgeRemovesOldBatchesAndTheirFiles) {
  const double now = now_s();
  const std::string old_failed = batch_id('a'), limit_pending = batch_id('b'), old_uploaded = batch_id('c');
  // Age comes from "created" in the state: both files planted below are brand new. The limit is 30
  // days, whatever the upload state: the first entry is one second past it, while the second is
  // five seconds inside, which leaves the test time to run. The uploaded entry has no file, and
  // its removal must work all the same.
  json state = {{old_failed, {{"state", "failed"}, {"created", now - 30 * DAY - 1}}},
                {limit_pending, {{"state", "pending"}, {"created", now - 30 * DAY + 5}}},
                {old_uploaded, {{"state", "uploaded"}, {"created", now - 31 * DAY}}},
                {"../outside", {{"state", "failed"}, {"created", now - 40 * DAY}}}};
  write_file(folder / "state.json", state.dump());
  put_batch(old_failed, 10, 0);
  put_batch(limit_pending, 10, 0);
  // Seen from the outbox, "../outside" plus ".batch" is exactly this file, so it would vanish if
  // the id were used as a path.
  write_file(folder / "outside.batch", "must stay");
  auto d = make();
  // Gives rotate() a log to move; that batch and the one inside the limit are the two left at the
  // end.
  d->event("x");
  d->flush();
  d->rotate();
  const json after = d->state();
  EXPECT_FALSE(after.contains(old_failed));
  EXPECT_FALSE(fs::exists(folder / "outbox" / (old_failed + ".batch")));
  EXPECT_TRUE(after.contains(limit_pending));
  EXPECT_TRUE(fs::exists(folder / "outbox" / (limit_pending + ".batch")));
  EXPECT_FALSE(after.contains(old_uploaded));
  // An id that is not ours is dropped from the state but never used as a path.
  EXPECT_FALSE(after.contains("../outside"));
  EXPECT_TRUE(fs::exists(folder / "outside.batch"));
  EXPECT_EQ(batch_keys(after).size(), 2u);
}

TEST_F(Rotation, RetentionBySizeDeletesTheOldestFilesWhateverTheirState) {
  const std::string oldest = batch_id('1'), middle = batch_id('2'), unknown = batch_id('3');
  // Both entries have the same kind of creation time, so the order of deletion can come just from
  // the file times set below.
  json state = {{oldest, {{"state", "uploading"}, {"created", now_s()}}},
                {middle, {{"state", "failed"}, {"created", now_s()}}}};
  write_file(folder / "state.json", state.dump());
  put_batch(oldest, 400, 300);
  put_batch(unknown, 300, 200);  // a file the state does not know
  put_batch(middle, 200, 100);
  write_file(folder / "current.log", std::string(100, 'r'));
  // 400 + 300 + 200 + the new batch of 100 = 1000.
  auto exact = make(1000);
  exact->rotate();
  EXPECT_TRUE(fs::exists(folder / "outbox" / (oldest + ".batch")));
  // Three, not four: the two known batches and the new one. The unknown file counts towards the
  // size but gets no entry. A total equal to the limit deletes nothing.
  EXPECT_EQ(batch_keys(exact->state()).size(), 3u);
  // Closed before a second logger opens the same folder.
  exact->close();

  write_file(folder / "current.log", "1");
  auto over = make(1000);  // now 1001 bytes: the oldest file goes, and only it
  over->rotate();
  EXPECT_FALSE(fs::exists(folder / "outbox" / (oldest + ".batch")));
  EXPECT_FALSE(over->state().contains(oldest));
  EXPECT_TRUE(fs::exists(folder / "outbox" / (unknown + ".batch")));
  EXPECT_TRUE(over->state().contains(middle));

  // The 601 bytes left from the last step and these 700 make 1301. Removing the unknown 300 leaves
  // 1001, still one too many, so the 200 of the failed batch go as well and 801 remain.
  write_file(folder / "current.log", std::string(700, 'r'));
  over->rotate();  // 300 + 200 + 100 + 1 + 700: the unknown file goes, then the failed batch
  EXPECT_FALSE(fs::exists(folder / "outbox" / (unknown + ".batch")));
  EXPECT_FALSE(fs::exists(folder / "outbox" / (middle + ".batch")));
  EXPECT_FALSE(over->state().contains(middle));
  // The batches of 100, 1 and 700 bytes made by the three rotations.
  EXPECT_EQ(batch_keys(over->state()).size(), 3u);
}

TEST_F(Rotation, CountsGroupBatchesByState) {
  auto d = make();
  EXPECT_EQ(d->counts(), json::object());
  d->set_state({{"_current", {{"events", 1}}},
                {batch_id('a'), {{"state", "pending"}}},
                {batch_id('b'), {{"state", "failed"}}},
                {batch_id('c'), {{"state", "pending"}}},
                {batch_id('d'), {{"state", "uploaded"}}}});
  // "_current" is no batch and is not counted. ordered_json compares keys in order, so the groups
  // must appear as their states are first met.
  EXPECT_EQ(d->counts(), json({{"pending", 2}, {"failed", 1}, {"uploaded", 1}}));
  d->set_state({{"_current", {{"events", 1}}}});
  EXPECT_EQ(d->counts(), json::object());
}

TEST_F(Rotation, ALostStateFileStartsAfreshAtTheNextRotation) {
  // Text that does not parse costs the old entries but must not stop the logger, which begins with
  // an empty state.
  write_file(folder / "state.json", "{not json");
  auto d = make();
  EXPECT_EQ(d->state(), json::object());
  d->event("x");
  d->flush();
  d->rotate();
  std::ifstream in(folder / "state.json");
  const json saved = json::parse(in);
  EXPECT_EQ(batch_keys(saved).size(), 1u);
  EXPECT_EQ(saved.size(), 1u);
}

TEST_F(Rotation, AFailedSaveKeepsThePreviousStateFileAndTheChangesInMemory) {
  auto d = make();
  d->event("x");
  d->flush();
  d->rotate();
  std::ifstream in(folder / "state.json");
  const json first = json::parse(in);
  fs::create_directories(folder / "state.tmp");  // the temporary file cannot be written
  d->event("y");
  d->flush();
  // The failure reaches the caller of rotate() instead of being swallowed.
  EXPECT_ANY_THROW(d->rotate());
  std::ifstream again(folder / "state.json");
  EXPECT_EQ(json::parse(again), first);
  // The second batch was entered in memory before the save failed, so it is not forgotten by the
  // running logger although state.json still shows one.
  EXPECT_EQ(batch_keys(d->state()).size(), 2u);
}
