/*
 * Drives a Diag against a local fake support server and checks what reaches the server and what
 * stays on disk. An event is flushed and rotated into a batch file in the outbox, an upload pass
 * then sends it, and the state table records the batch as pending, uploading, uploaded or failed.
 * The tests read that table back and compare it with the requests the server saw. Most passes take
 * the moment as an argument, so back-off times are checked without sleeping.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <thread>

#include "app/diag/diag.h"
#include "tests/support/fake_support.h"

using namespace app::diag;
using json = nlohmann::ordered_json;
namespace fs = std::filesystem;
using Reply = test_support::FakeSupport::Reply;

namespace {

// Gives each test its own temporary folder and server, because gtest builds a new fixture object
// per test. Several Diag objects made in one test share the folder, which is how a restart is
// imitated.
class Upload : public ::testing::Test {
 protected:
  void SetUp() override { folder = fs::path(tmp.path().toStdString()) / "diag"; }
  // Closes every instance made, including those a test has already closed itself, so close() has
  // to accept a second call.
  void TearDown() override {
    for (auto& d : made) d->close();
  }
  static Identity identity() { return {"machine-7", "acct-9", "credential-secret"}; }
  // An absent server and an empty one are separate cases, hence the optional. The instance is also
  // kept in made, so it lives until TearDown even when the test lets go of it.
  std::shared_ptr<Diag> make(std::optional<QString> server, Auth auth = identity, int upload_every = 300) {
    Options o;
    o.folder = folder;
    o.public_key_hex = support.public_hex();
    o.version = "2.0.1";
    o.server = server;
    o.auth = auth;
    o.upload_every = upload_every;
    made.push_back(Diag::create(o));
    return made.back();
  }
  // The added slash checks that a base address ending in one still gives the path /api/v1/diag,
  // without a doubled slash.
  std::shared_ptr<Diag> make() { return make(support.base_url() + "/"); }
  // One batch of records, made the way the window makes them.
  std::string make_batch(Diag& d, const json& fields) {
    d.event("statement_read", fields);
    // Flushing comes before rotating so that the record is in the file that the rotation turns
    // into a batch.
    d.flush();
    d.rotate();
    // Returns the first pending batch, skipping keys that start with an underscore. Earlier
    // batches must therefore have left the pending state, or their id would come back instead of
    // the new one. The result is empty when nothing is pending.
    const json state = d.state();
    for (auto it = state.begin(); it != state.end(); ++it)
      if (it.key()[0] != '_' && it.value()["state"] == "pending") return it.key();
    return {};
  }
  // Reads the table at the moment of the call; a copy kept from before an upload does not change,
  // so call it again afterwards.
  json entry(Diag& d, const std::string& bid) { return d.state()[bid]; }

  QTemporaryDir tmp;
  fs::path folder;
  test_support::FakeSupport support;
  // Declared last and so destroyed first: these references go before the server and the folder
  // that the instances use.
  std::vector<std::shared_ptr<Diag>> made;
};

}  // namespace

TEST_F(Upload, TheServerReceivesBatchesItCanOpenWithSecretsRemoved) {
  auto d = make();
  d->set_level("detailed");
  d->event("login", {{"user", "asha"}, {"password", "hunter2"}, {"session_token", "t0k"}});
  d->detail("statement", {{"file", "HDFC \u20b9.pdf"}, {"settings", {{"pin", 1234}, {"zoom", 2}}}});
  d->error("reader", std::make_exception_ptr(std::runtime_error("bad page")));
  d->flush();
  d->rotate();
  // Only one batch exists here, so the first key should be its id; the assertion stops the test if
  // it is something else.
  const std::string bid = d->state().begin().key();
  ASSERT_TRUE(is_batch_id(bid));

  // The return value counts the batches stored in this pass. The file then goes away while the
  // state entry remains.
  EXPECT_EQ(d->upload_pending(), 1);
  EXPECT_FALSE(fs::exists(folder / "outbox" / (bid + ".batch")));
  const json e = entry(*d, bid);
  EXPECT_EQ(e["state"], "uploaded");
  EXPECT_NEAR(e["uploaded"].get<double>(), now_s(), 60);

  const auto requests = support.requests();
  ASSERT_EQ(requests.size(), 1u);
  const auto& r = requests[0];
  EXPECT_EQ(r.path, "/api/v1/diag");
  EXPECT_EQ(r.content_type, "application/json");
  EXPECT_EQ(r.user_agent, "Korvane/2.0.1");
  // The keys are collected in sequence, so the comparison fixes their order in the body as well as
  // their presence.
  std::vector<std::string> keys;
  for (auto it = r.body.begin(); it != r.body.end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"batch_id", "machine", "account", "key", "version", "level", "meta", "records"}));
  EXPECT_EQ(r.body["batch_id"], bid);
  EXPECT_EQ(r.body["machine"], "machine-7");
  EXPECT_EQ(r.body["account"], "acct-9");
  EXPECT_EQ(r.body["key"], "credential-secret");
  EXPECT_EQ(r.body["level"], "detailed");
  EXPECT_EQ(r.body["meta"]["events"], 3);
  // The exception appears under its type name without the namespace, and it also counts as one of
  // the three events.
  EXPECT_EQ(r.body["meta"]["errors"], json::array({"runtime_error"}));

  const auto records = support.opened_records();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0]["user"], "asha");
  EXPECT_EQ(records[0]["password"], "[removed]");
  EXPECT_EQ(records[0]["session_token"], "[removed]");
  EXPECT_EQ(records[1]["file"], "HDFC \u20b9.pdf");
  // Removal reaches nested objects and replaces a number with the marker text, while the
  // neighbouring zoom value stays.
  EXPECT_EQ(records[1]["settings"], json({{"pin", "[removed]"}, {"zoom", 2}}));
  EXPECT_EQ(records[2]["where"], "reader");
  EXPECT_EQ(records[2]["message"], "bad page");
  for (const auto& rec : records) EXPECT_EQ(rec["s"], d->session().toStdString());
}

TEST_F(Upload, RepliesThatCountAsStoredAndRepliesThatDoNot) {
  struct Case {
    Reply reply;
    bool stored;
  } cases[] = {{Reply::Stored, true},        {Reply::Duplicate, true},  {Reply::StoredZero, false},
               {Reply::EmptyBody, false},    {Reply::NotJson, false},   {Reply::NotObject, false},
               {Reply::ServerError, false},  {Reply::Redirect, false}};
  auto d = make();
  for (const auto& c : cases) {
    support.set_reply(c.reply);
    const std::string bid = make_batch(*d, {{"case", int(c.reply)}});
    // One fixed moment is used for the pass and for the check, so the first retry time can be
    // compared exactly as now + 60.
    const double now = now_s();
    EXPECT_EQ(d->upload_pending(now), c.stored ? 1 : 0) << int(c.reply);
    const json e = entry(*d, bid);
    EXPECT_EQ(e["state"], c.stored ? "uploaded" : "failed") << int(c.reply);
    // A batch that was not stored keeps its file, since a later attempt has to send it again.
    EXPECT_EQ(fs::exists(folder / "outbox" / (bid + ".batch")), !c.stored);
    if (!c.stored) {
      EXPECT_EQ(e["tries"], 1);
      EXPECT_DOUBLE_EQ(e["next"].get<double>(), now + 60);
      // Not due again until its back-off has passed: mark it uploaded to keep the table apart.
      json state = d->state();
      state[bid]["state"] = "uploaded";
      // The edit above changed a local copy; it takes effect only when the whole table is handed
      // back.
      d->set_state(state);
    }
  }
  // The redirect was not followed.
  for (const auto& r : support.requests()) EXPECT_EQ(r.path, "/api/v1/diag");
}

TEST_F(Upload, FailedAttemptsBackOffUpToAnHour) {
  support.set_reply(Reply::ServerError);
  auto d = make();
  const std::string bid = make_batch(*d, {{"a", 1}});
  // The delay is 60 s doubled per failure and capped at 3600: the sixth gives 60 * 32 = 1920, and
  // the seventh would give 3840 and is cut to 3600.
  const double delays[] = {60, 120, 240, 480, 960, 1920, 3600, 3600, 3600};
  double now = now_s();
  for (size_t i = 0; i < std::size(delays); ++i) {
    EXPECT_EQ(d->upload_pending(now), 0);
    const json e = entry(*d, bid);
    EXPECT_EQ(e["tries"], int(i + 1));
    EXPECT_DOUBLE_EQ(e["next"].get<double>(), now + delays[i]);
    // Not due a moment before "next"; due exactly at it.
    const size_t before = support.requests().size();
    d->upload_pending(now + delays[i] - 1);
    EXPECT_EQ(support.requests().size(), before);
    // Moves the pretended clock exactly to the retry time, so the next round is due without
    // waiting.
    now += delays[i];
  }
  support.set_reply(Reply::Stored);
  EXPECT_EQ(d->upload_pending(now), 1);
  EXPECT_EQ(entry(*d, bid)["state"], "uploaded");
  // Tries and retry times survive a restart in the state file.
  std::ifstream in(folder / "state.json");
  EXPECT_EQ(json::parse(in)[bid]["tries"], 9);
}

TEST_F(Upload, TheSendCommandsMomentMakesEveryBatchDue) {
  support.set_reply(Reply::ServerError);
  auto d = make();
  const std::string bid = make_batch(*d, {{"a", 1}});
  d->upload_pending();
  support.set_reply(Reply::Stored);
  EXPECT_EQ(d->upload_pending(), 0);  // still backing off
  // 1000000 s is more than eleven days, far beyond the one-hour cap, so no back-off can still hold
  // the batch.
  EXPECT_EQ(d->upload_pending(now_s() + 1000000), 1);
}

TEST_F(Upload, SendingNowTriesEveryWaitingBatchAndAFailureBacksOffFromThePresent) {
  support.set_reply(Reply::ServerError);
  auto d = make();
  const std::string bid = make_batch(*d, {{"a", 1}});
  d->upload_pending();
  EXPECT_EQ(d->upload_now(), 0);  // refused again: tried at once, not left for the back-off
  const json failed = entry(*d, bid);
  EXPECT_EQ(failed["tries"], 2);
  // Back-off counts from the moment given to the pass, so a far-future moment would postpone the
  // retry by days. upload_now has to count from the real time; 3601 is the cap plus one second.
  EXPECT_LT(failed["next"].get<double>(), now_s() + 3601) << "the next try is not pushed days ahead";

  support.set_reply(Reply::Stored);
  EXPECT_EQ(d->upload_pending(), 0);  // the uploader still waits for the back-off
  EXPECT_EQ(d->upload_now(), 1);
  EXPECT_EQ(entry(*d, bid)["state"], "uploaded");
}

TEST_F(Upload, WithoutServerOrIdentificationNothingIsSent) {
  auto none = make(std::nullopt);
  none->start_uploader();
  EXPECT_FALSE(none->has_uploader());
  make_batch(*none, {{"a", 1}});
  EXPECT_EQ(none->upload_pending(now_s() + 1000000), 0);
  auto empty = make(QString());
  empty->start_uploader();
  EXPECT_FALSE(empty->has_uploader());
  EXPECT_EQ(empty->upload_pending(), 0);
  // With a server but a default-constructed Auth the uploader does start, yet its passes send
  // nothing.
  auto anonymous = make(support.base_url(), Auth());
  anonymous->start_uploader();
  EXPECT_TRUE(anonymous->has_uploader());
  EXPECT_EQ(anonymous->upload_pending(now_s() + 1000000), 0);
  EXPECT_TRUE(support.requests().empty());
}

TEST_F(Upload, TheUploadThreadSendsFiveSecondsAfterItStarts) {
  auto d = make(support.base_url(), identity, 1);
  make_batch(*d, {{"a", 1}});
  d->start_uploader();
  d->start_uploader();  // at most one thread
  const double start = now_s();
  // The limit of 120 s only ends the test if the thread is stuck; normally the loop stops soon
  // after the upload.
  while (d->counts().value("uploaded", 0) == 0 && now_s() - start < 120)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(d->counts(), json({{"uploaded", 1}}));
  // The clock is read after the thread was started, so the measured wait may fall slightly short
  // of five seconds.
  EXPECT_GE(now_s() - start, 4.5);
  EXPECT_EQ(support.requests().size(), 1u);
}

TEST_F(Upload, AFailingIdentificationIsAFailedAttempt) {
  auto d = make(support.base_url(), []() -> Identity { throw std::runtime_error("no identity"); });
  const std::string bid = make_batch(*d, {{"a", 1}});
  // The exception from the identification must not leave the pass; it becomes a failed entry and
  // no request goes out.
  EXPECT_EQ(d->upload_pending(), 0);
  EXPECT_EQ(entry(*d, bid)["state"], "failed");
  EXPECT_TRUE(support.requests().empty());
}

TEST_F(Upload, ABatchWhoseFileIsGoneIsDroppedWithoutARequest) {
  auto d = make();
  const std::string bid = make_batch(*d, {{"a", 1}});
  fs::remove(folder / "outbox" / (bid + ".batch"));
  json state = d->state();
  state["../../etc/passwd"] = {{"state", "pending"}};  // never a file name
  d->set_state(state);
  EXPECT_EQ(d->upload_pending(), 0);
  EXPECT_TRUE(support.requests().empty());
  // Both entries are removed rather than marked failed, because there is no file that a retry
  // could send.
  EXPECT_FALSE(d->state().contains(bid));
  EXPECT_FALSE(d->state().contains("../../etc/passwd"));
}

TEST_F(Upload, ABatchLeftUploadingByAKilledRunIsSentAgain) {
  auto first = make();
  const std::string bid = make_batch(*first, {{"a", 1}});
  json state = first->state();
  state[bid]["state"] = "uploading";
  first->set_state(state);
  first->close();
  {
    // Written after close(), so nothing saved while closing can replace it. The block ends the
    // stream, which puts the text on disk before the next instance reads it.
    std::ofstream out(folder / "state.json");
    out << state.dump();
  }
  auto next = make();
  // Loading turns uploading back into pending, since no pass of the earlier run can still finish
  // it.
  EXPECT_EQ(next->state()[bid]["state"], "pending");
  EXPECT_EQ(next->upload_pending(), 1);
  EXPECT_EQ(support.opened_records().size(), 1u);
}

TEST_F(Upload, PlainHttpIsOnlyForThisMachine) {
  // A host that is not loopback is refused before any connection is tried.
  auto d = make(QStringLiteral("http://10.255.255.1:9"));
  const std::string bid = make_batch(*d, {{"a", 1}});
  const double start = now_s();
  EXPECT_EQ(d->upload_pending(), 0);
  // An attempt to connect could hang until a timeout; finishing within a second shows that the
  // address was refused beforehand.
  EXPECT_LT(now_s() - start, 1.0);
  EXPECT_EQ(entry(*d, bid)["state"], "failed");
}

TEST_F(Upload, HttpsRefusesAServerWhoseCertificateIsNotTrusted) {
  test_support::FakeSupport self_signed(true);
  auto d = make(self_signed.base_url());
  const std::string bid = make_batch(*d, {{"a", 1}});
  EXPECT_EQ(d->upload_pending(), 0);
  EXPECT_EQ(entry(*d, bid)["state"], "failed");
  // The connection fails while the certificate is checked, so the server has no request to record.
  EXPECT_TRUE(self_signed.requests().empty());
}

TEST_F(Upload, HttpsToAPlainServerSendsNothing) {
  QString url = support.base_url();
  url.replace("http://", "https://");
  auto d = make(url);
  make_batch(*d, {{"a", 1}});
  EXPECT_EQ(d->upload_pending(), 0);
  EXPECT_TRUE(support.requests().empty());
}

TEST_F(Upload, NeitherLoggingNorClosingWaitsOnAnUploadInFlight) {
  support.set_reply(Reply::Held);
  auto d = make();
  const std::string bid = make_batch(*d, {{"a", 1}});
  int sent = -1;
  // The pass blocks until the reply comes, so it needs its own thread. Use only EXPECT until the
  // join: a failing ASSERT would return with the thread still joinable, and its destructor would
  // end the program.
  std::thread pass([&] { sent = d->upload_pending(); });
  while (support.held() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_EQ(d->counts(), json({{"uploading", 1}}));
  d->event("while sending");
  d->flush();
  d->rotate();  // the lock is free: a rotation goes through meanwhile
  EXPECT_EQ(d->counts(), json({{"uploading", 1}, {"pending", 1}}));
  // If close() waited for the reply, the test would hang here, because the reply is released only
  // afterwards.
  d->close();
  EXPECT_EQ(support.held(), 1) << "the reply was waited for";
  support.let_go();
  pass.join();
  // sent is read only after the join, which makes the other thread's write visible here.
  EXPECT_EQ(sent, 1);
  EXPECT_EQ(entry(*d, bid)["state"], "uploaded");
}
