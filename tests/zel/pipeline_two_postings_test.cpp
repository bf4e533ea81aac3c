// Two programs posting to one company at once, each from its own process:
// every line reaches Tally once, a posting waits for the other, is refused
// while the other holds on, and is never kept out by one that has died or by
// what a lock file holds. Every name of the company and address of the Tally
// take one lock.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <map>

#include "tests/support/fake_tally.h"
#include "tests/support/second_program.h"
#include "tests/zel/two_postings.h"
#include "zel/tally/imports.h"

using pipeline_fake_books::empty_books;
using test_support::FakeTally;
using zel::pipeline::Session;

namespace {

class TwoPostings : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    // Every request takes a while, as TallyPrime's do, so that two postings
    // started together are both under way before either imports.
    test_support::Misbehaviour slow;
    slow.delay = std::chrono::milliseconds(100);
    tally.misbehave(slow);
  }

  QString locks() const { return dir.filePath(QStringLiteral("locks")); }
  QString out() const { return dir.filePath(QStringLiteral("out")); }
  QString company_lock() const {
    return zel::pipeline::posting_lock_path(locks(), tally.url(), QStringLiteral("Acme Traders"));
  }

  Session analysed(const zel::config::Map& cfg) {
    return zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, out(), [](const QString&) {},
                                  two_postings::download(1, 6));
  }

  zel::config::Map locked_config() const {
    zel::config::Map cfg = pipeline_fake_books::config_for(tally);
    cfg[zel::pipeline::POSTING_LOCKS] = locks().toStdString();
    return cfg;
  }

  // A second program posting lines `first` to `last` of the June download.
  std::unique_ptr<QProcess> posting(int first, int last) {
    return test_support::start_second(
        {QStringLiteral("post"), tally.url(), locks(), out(), QString::number(first), QString::number(last)});
  }

  // How many vouchers in Tally carry each line's marker, by line number.
  std::map<int, int> vouchers_per_line(int first, int last) const {
    const auto st = two_postings::download(first, last);
    std::map<int, int> out;
    const auto vouchers = tally.scenario().companies[0].vouchers;
    for (const auto& t : st.txns) {
      const QString marker = zel::tally::narration_marker(t->key());
      int& n = out[first + t->idx - 1];
      for (const auto& v : vouchers) n += v.narration.endsWith(marker);
    }
    return out;
  }

  QTemporaryDir dir;
  FakeTally tally{empty_books()};
};

std::map<int, int> once_each(int first, int last) {
  std::map<int, int> out;
  for (int n = first; n <= last; ++n) out[n] = 1;
  return out;
}

}  // namespace

TEST_F(TwoPostings, TwoProgramsPostingAtOnceSendEachLineOnce) {
  struct Case {
    int first_a, last_a, first_b, last_b;
  };
  // The same download posted from two windows; two overlapping downloads.
  for (const Case& c : {Case{1, 6, 1, 6}, Case{1, 60, 31, 90}}) {
    tally.set_scenario(empty_books());
    auto a = posting(c.first_a, c.last_a);
    auto b = posting(c.first_b, c.last_b);
    test_support::finished(*a);
    test_support::finished(*b);
    const int last = std::max(c.last_a, c.last_b);
    EXPECT_EQ(vouchers_per_line(1, last), once_each(1, last)) << c.last_a << " and " << c.first_b;
    EXPECT_EQ(tally.scenario().companies[0].vouchers.size(), static_cast<size_t>(last));
  }
}

TEST_F(TwoPostings, APostingWaitsForAnotherToFinish) {
  QStringList said;
  zel::config::Map cfg = pipeline_fake_books::config_for(tally);
  cfg[zel::pipeline::POSTING_LOCKS] = locks().toStdString();
  Session s = zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, out(), [](const QString&) {},
                                     two_postings::download(1, 6));
  // Taken only now, so that a slow analysis cannot outlast the other's hold.
  auto other = test_support::holding(company_lock(), 1500);
  zel::pipeline::post(s, [&](const QString& line) { said << line; });
  test_support::finished(*other);
  EXPECT_TRUE(said.contains(QStringLiteral("  waiting for another posting to Acme Traders to finish \u2026")))
      << said.join(u'\n').toStdString();
  EXPECT_EQ(s.confirmed.size(), 6u);
  EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));
}

TEST_F(TwoPostings, APostingThatWouldWaitTooLongIsRefusedAndADeadHolderKeepsNoneOut) {
  auto other = test_support::holding(company_lock(), 0);
  const qint64 pid = other->processId();
  Session refused = analysed(locked_config());
  tally.clear_requests();
  zel::pipeline::post(refused, [](const QString&) {});
  ASSERT_FALSE(refused.problems.isEmpty());
  const QString told = refused.problems.last();
  EXPECT_TRUE(told.startsWith(QStringLiteral("NOT POSTED: another posting to Acme Traders is still running: ")))
      << told.toStdString();
  EXPECT_TRUE(told.contains(QStringLiteral("(process %1) on this computer holds the lock file %2. Post again")
                                .arg(pid)
                                .arg(QDir::toNativeSeparators(company_lock()))))
      << told.toStdString();
  EXPECT_TRUE(tally.requests().empty()) << "nothing is asked of Tally, let alone sent";
  EXPECT_TRUE(refused.confirmed.empty());

  // The other program is killed holding the lock: the next posting is not kept out.
  other->kill();
  ASSERT_TRUE(other->waitForFinished(10000));
  Session s = analysed(locked_config());
  zel::pipeline::post(s, [](const QString&) {});
  EXPECT_EQ(s.problems, refused.problems.mid(0, refused.problems.size() - 1)) << "the analysis's notes alone";
  EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));
}

// What a lock file holds is only for the message of a program kept out: one
// left empty by a writer killed half way, or naming a program long gone or
// another computer, keeps no posting out, nor makes it wait.
TEST_F(TwoPostings, WhatALockFileHoldsKeepsNoPostingOut) {
  struct Case {
    const char* name;
    QByteArray left;
  };
  const Case cases[] = {
      {"empty", QByteArray()},
      {"another computer's", "4242\nKorvane\nACCOUNTS-PC-2\n"},
      {"a program long gone", "999999\nKorvane\n" + QSysInfo::machineHostName().toUtf8() + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tally.set_scenario(empty_books());
    QDir().mkpath(locks());
    QFile file(company_lock());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(c.left);
    file.close();
    QStringList said;
    Session s = analysed(locked_config());
    zel::pipeline::post(s, [&](const QString& line) { said << line; });
    EXPECT_FALSE(said.join(u'\n').contains(QStringLiteral("waiting for another posting"))) << said.join(u'\n').toStdString();
    EXPECT_EQ(s.confirmed.size(), 6u);
    EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));
  }
}

// The lock is the company's in Tally: a posting that names it in another
// case, one that names none (Tally's current company) and one that reaches
// this computer's Tally by another address all wait for the same lock.
TEST_F(TwoPostings, EveryNameOfTheCompanyAndAddressOfTallyTakeOneLock) {
  const QString port = QString::number(QUrl(tally.url()).port());
  struct Case {
    const char* name;
    QString company;
    QString url;
  };
  const Case cases[] = {
      {"another case and blanks", QStringLiteral(" ACME traders "), tally.url()},
      {"no company named", QString(), tally.url()},
      {"localhost", QStringLiteral("Acme Traders"), QStringLiteral("http://localhost:") + port},
  };
  Session s = analysed(locked_config());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    s.cfg["tally"]["company"] = c.company.toStdString();
    s.client.emplace(c.url, c.company);
    auto other = test_support::holding(company_lock(), 1500);
    QStringList said;
    zel::pipeline::PostingLocks held;
    EXPECT_EQ(zel::pipeline::lock_company(s, held, [&](const QString& line) { said << line; }), QString());
    EXPECT_EQ(said.size(), 1) << "waited for the other";
    EXPECT_FALSE(held.empty());
    test_support::finished(*other);
  }

  // Another company, or the same name on another Tally, is another lock.
  for (const auto& [company, url] : {std::pair{QStringLiteral("Acme Exports"), tally.url()},
                                     std::pair{QStringLiteral("Acme Traders"), QStringLiteral("http://127.0.0.1:1")}})
    EXPECT_NE(zel::pipeline::posting_lock_path(locks(), url, company), company_lock()) << company.toStdString();
}
