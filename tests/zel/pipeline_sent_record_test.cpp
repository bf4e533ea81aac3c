// The record beside the posting locks of what every posting on this computer
// sent to Tally: a batch Tally never answered for is settled only by a
// reading that shows some of it, and the record is every user's to read and
// its owner's alone to write.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "pipeline_fake_books.h"
#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "zel/pipeline/posting_lock.h"
#include "zel/pipeline/settle.h"
#include "zel/tally/error.h"
#include "zel/tally/imports.h"

using namespace pipeline_fake_books;
using test_support::FakeScenario;
using test_support::FakeTally;
using zel::pipeline::Session;

namespace {

class SentRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    cfg[zel::pipeline::POSTING_LOCKS] = locks().toStdString();
    for (int i = 0; i < 30; ++i)
      st.txns.push_back(june_line(i, (i % 2 ? 1 : -1) * (1300000 + 100LL * i), QStringLiteral("NEFT PARTY %1").arg(i)));
    keys = zel::models::line_keys(st);
  }

  QString locks() const { return dir.filePath(QStringLiteral("locks")); }

  // What this user's record of postings to the company is called.
  QString own_record() const {
    return zel::pipeline::posting_lock_path(locks(), tally.url(), QStringLiteral("Acme Traders")).chopped(5) +
           QStringLiteral(".sent-%1.json").arg(::geteuid());
  }

  Session analysed() {
    return zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, dir.path(), [](const QString&) {}, st);
  }

  int imports_sent() const {
    int n = 0;
    for (const auto& r : tally.requests()) n += r.text().contains(QStringLiteral("<TALLYREQUEST>Import Data"));
    return n;
  }

  std::vector<test_support::FakeVoucher> vouchers() const { return tally.scenario().companies[0].vouchers; }

  // The vouchers in Tally whose narration carries each line's marker.
  std::vector<int> copies() const {
    std::vector<int> out;
    for (const auto& t : st.txns) {
      int n = 0;
      for (const auto& v : vouchers()) n += v.narration.endsWith(zel::tally::narration_marker(keys.value(t.get())));
      out.push_back(n);
    }
    return out;
  }

  // Posts, in a fresh session, the lines a settling freed.
  void post_freed(const zel::pipeline::Settling& settled) {
    if (settled.not_taken.isEmpty()) return;
    Session next = analysed();
    std::set<int> only;
    for (const auto& t : st.txns)
      if (settled.not_taken.contains(keys.value(t.get()))) only.insert(t->idx);
    next.only = only;
    zel::pipeline::post(next, [](const QString&) {});
  }

  QTemporaryDir dir;
  FakeTally tally{empty_books()};
  zel::config::Map cfg = config_for(tally);
  zel::models::Statement st;
  zel::models::LineKeys keys;
};

// Three vouchers were entered by hand before. Tally closes after storing 2
// of the first batch's 30 vouchers, without answering. It comes back showing
// its books as they were before the post: that reading shows none of the
// batch, so it settles nothing and frees no line however often it is read,
// and a posting of the statement sends nothing on it. Once Tally shows the
// two it stored, the other 28 are freed, and each line is in Tally once.
TEST_F(SentRecord, ABatchTallyNeverAnsweredForIsSettledOnlyByAReadingThatShowsSomeOfIt) {
  tally.update_scenario([](FakeScenario& sc) {
    for (int n = 0; n < 3; ++n)
      sc.companies[0].vouchers.push_back(
          bank_voucher(QDate(2024, 6, 2 + n), QString::number(n + 1), 55500 + n, QStringLiteral("by hand")));
    sc.import_faults.stop_at_vouchers = 5;
  });
  Session s = analysed();
  EXPECT_THROW(zel::pipeline::post(s, [](const QString&) {}), zel::tally::TallyError);
  tally.listen_again();
  ASSERT_EQ(vouchers().size(), 5u);
  ASSERT_EQ(s.unanswered.size(), 30u);
  const QStringList pending(s.unanswered.begin(), s.unanswered.end());

  tally.update_scenario([](FakeScenario& sc) { sc.shows_first_vouchers = 3; });
  for (int press = 0; press < 2; ++press) {
    const zel::pipeline::Settling settled = zel::pipeline::settle(analysed(), pending, zel::pipeline::knowledge_of(s));
    EXPECT_TRUE(settled.why_not.contains(QStringLiteral("none of the 30 line(s) sent to Tally on "))) << settled.why_not;
    EXPECT_TRUE(settled.not_taken.isEmpty());
    EXPECT_TRUE(settled.in_tally.isEmpty());
    post_freed(settled);
  }
  Session other = analysed();
  tally.clear_requests();
  EXPECT_THROW(zel::pipeline::post(other, [](const QString&) {}), zel::tally::TallyError);
  EXPECT_EQ(imports_sent(), 0);
  EXPECT_EQ(vouchers().size(), 5u);

  tally.update_scenario([](FakeScenario& sc) { sc.shows_first_vouchers.reset(); });
  const zel::pipeline::Settling settled = zel::pipeline::settle(analysed(), pending, zel::pipeline::knowledge_of(s));
  EXPECT_TRUE(settled.why_not.isEmpty()) << settled.why_not;
  EXPECT_EQ(settled.in_tally.size(), 2);
  EXPECT_EQ(settled.not_taken.size(), 28);
  post_freed(settled);
  EXPECT_EQ(copies(), std::vector<int>(30, 1));
  EXPECT_EQ(vouchers().size(), 33u);
}

// A link put in the place of this user's record (by another user of the
// shared folder) is never followed: the posting is refused before anything
// is sent, and the link's target is left as it was. A record under another
// user's name that that user does not own was planted: it counts for nothing.
TEST_F(SentRecord, ARecordPlantedOrLinkedInTheSharedFolderIsNeverUsed) {
  struct Case {
    const char* name;
    bool link;  // else a planted record naming every line as taken
  };
  for (const Case c : {Case{"a link in the place of this user's record", true},
                       Case{"a record under another user's name", false}}) {
    SCOPED_TRACE(c.name);
    tally.set_scenario(empty_books());
    QDir(locks()).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(locks()));
    const QString target = dir.filePath(QStringLiteral("target"));
    QFile(target).remove();
    if (c.link) {
      QFile file(target);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("mine");
      file.close();
      ASSERT_TRUE(QFile::link(target, own_record()));
    } else {
      nlohmann::ordered_json lines = nlohmann::ordered_json::object();
      for (const auto& t : st.txns)
        lines[keys.value(t.get()).toStdString()] = {{"state", "taken"}, {"ledger", "HDFC Bank"},
                                                    {"date", t->date.toString(Qt::ISODate).toStdString()},
                                                    {"at", 1}};
      QFile file(own_record().replace(QStringLiteral(".sent-%1.").arg(::geteuid()), QStringLiteral(".sent-4242.")));
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write(QByteArray::fromStdString(nlohmann::ordered_json{{"lines", lines}}.dump()));
    }
    Session s = analysed();
    tally.clear_requests();
    zel::pipeline::post(s, [](const QString&) {});
    if (c.link) {
      EXPECT_EQ(imports_sent(), 0);
      ASSERT_FALSE(s.problems.isEmpty());
      EXPECT_TRUE(s.problems.last().startsWith(QStringLiteral(
          "NOT POSTED: Korvane writes down what it sends to Tally before it sends it, and could not (Cannot write ")))
          << s.problems.last();
      EXPECT_TRUE(s.problems.last().contains(QStringLiteral("a link stands in its place"))) << s.problems.last();
      QFile file(target);
      ASSERT_TRUE(file.open(QIODevice::ReadOnly));
      EXPECT_EQ(file.readAll(), "mine");
      EXPECT_TRUE(QFileInfo(own_record()).isSymLink());
    } else {
      EXPECT_EQ(s.confirmed.size(), 30u);
      EXPECT_EQ(copies(), std::vector<int>(30, 1));
    }
  }
}

}  // namespace
