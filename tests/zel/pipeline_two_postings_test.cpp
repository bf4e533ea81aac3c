// Two programs posting to one company at once, each from its own process:
// every line reaches Tally once, a posting waits for the other, is refused
// while the other holds on, and is never kept out by one that has died or by
// what a lock file holds. Every name of the company and address of the Tally
// take one lock.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <future>
#include <map>
#include <thread>
#include <unistd.h>

#include "tests/support/fake_tally.h"
#include "tests/support/qt_print.h"
#include "tests/support/second_program.h"
#include "tests/zel/two_postings.h"
#include "zel/system/winproc_lock.h"
#include "zel/tally/error.h"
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

  // A company as it was before anything was posted to it: the record this
  // computer keeps beside the locks of what postings sent it goes with its
  // books.
  void new_books() {
    tally.set_scenario(empty_books());
    QDir(locks()).removeRecursively();
  }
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

  // Waits for the second program `p`, posting lines `first` to `last`, to
  // end. A slow computer may take longer over the other posting than a
  // posting waits for it: the program kept out says that it waited and was
  // refused, and posts again, as its user would, until it is not kept out.
  void posted_in_the_end(std::unique_ptr<QProcess>& p, int first, int last) {
    for (int attempt = 1;; ++attempt) {
      test_support::finished(*p);
      const QString said = QString::fromUtf8(p->readAllStandardOutput());
      if (!said.contains(QStringLiteral("NOT POSTED: another posting to Acme Traders is still running"))) return;
      ASSERT_TRUE(said.contains(QStringLiteral("waiting for another posting"))) << said.toStdString();
      ASSERT_LT(attempt, 5) << "still kept out: " << said.toStdString();
      p = posting(first, last);
    }
  }

  // The posting's events, calling `act` once, when its first batch of
  // vouchers is about to go: its duplicate check is done, nothing is sent.
  static zel::pipeline::Progress at_first_batch(std::function<void()> act) {
    return [act = std::move(act), done = false](const QString& line) mutable {
      if (done || !line.startsWith(QStringLiteral("\u00A7batch|1|")) || !line.contains(QStringLiteral("|run|")))
        return;
      done = true;
      act();
    };
  }

  // The posting's progress, kept in `said`; the second program `holder` lets
  // go of the lock once the posting says that it waits for it, so the wait
  // is seen however long the posting takes to get there.
  static zel::pipeline::Progress told_into(QStringList& said, QProcess& holder) {
    return [&said, &holder](const QString& line) {
      said << line;
      if (line.contains(QStringLiteral("waiting for another posting"))) test_support::let_go(holder);
    };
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

// Waits until the second program's posting says that it waits for another
// posting (false) or it ends without having waited (true).
bool ends_without_waiting(QProcess& p) {
  const QDeadlineTimer deadline(120000);
  while (!deadline.hasExpired()) {
    while (p.canReadLine())
      if (p.readLine().contains("waiting for another posting")) return false;
    if (p.state() == QProcess::NotRunning) return true;
    p.waitForReadyRead(100);
  }
  ADD_FAILURE() << "the second program neither waited nor ended";
  return true;
}

}  // namespace

TEST_F(TwoPostings, TwoProgramsPostingAtOnceSendEachLineOnce) {
  struct Case {
    int first_a, last_a, first_b, last_b;
  };
  // The same download posted from two windows; two overlapping downloads.
  for (const Case& c : {Case{1, 6, 1, 6}, Case{1, 60, 31, 90}}) {
    new_books();
    auto a = posting(c.first_a, c.last_a);
    auto b = posting(c.first_b, c.last_b);
    posted_in_the_end(a, c.first_a, c.last_a);
    posted_in_the_end(b, c.first_b, c.last_b);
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
  auto other = test_support::holding(company_lock(), 0);
  zel::pipeline::post(s, told_into(said, *other));
  test_support::let_go(*other);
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
  EXPECT_TRUE(told.contains(QStringLiteral("the lock file %1 is held; the file says by second_korvane (process %2) of "
                                           "the user %3 on this computer. Post again")
                                .arg(QDir::toNativeSeparators(company_lock()))
                                .arg(pid)
                                .arg(zel::winproc::user_name())))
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
    new_books();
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
    auto other = test_support::holding(company_lock(), 0);
    QStringList said;
    zel::pipeline::PostingLocks held;
    EXPECT_EQ(zel::pipeline::lock_company(s, held, told_into(said, *other)), QString());
    EXPECT_EQ(said.size(), 1) << "waited for the other";
    EXPECT_FALSE(held.empty());
    test_support::let_go(*other);
    test_support::finished(*other);
  }

  // Another company, or the same name on another Tally, is another lock.
  for (const auto& [company, url] : {std::pair{QStringLiteral("Acme Exports"), tally.url()},
                                     std::pair{QStringLiteral("Acme Traders"), QStringLiteral("http://127.0.0.1:1")}})
    EXPECT_NE(zel::pipeline::posting_lock_path(locks(), url, company), company_lock()) << company.toStdString();
}

// A lock file removed, or replaced, while a posting holds it keeps no other
// posting out: a second one takes a fresh lock and posts every line. The
// first, whose duplicate check ran before, sends nothing more once it sees
// that its lock is gone, and says so: every line reaches Tally once.
TEST_F(TwoPostings, ALockFileRemovedWhileHeldLetsNoLineInTwice) {
  for (const bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "replaced" : "removed");
    new_books();
    Session s = analysed(locked_config());
    std::unique_ptr<QProcess> other;
    zel::pipeline::post(s, [](const QString&) {}, at_first_batch([&] {
                          if (replaced) {
                            const QString fresh = dir.filePath(QStringLiteral("fresh.lock"));
                            QFile(fresh).open(QIODevice::WriteOnly);
                            ASSERT_EQ(std::rename(QFile::encodeName(fresh).constData(),
                                                  QFile::encodeName(company_lock()).constData()),
                                      0);
                          } else {
                            ASSERT_TRUE(QFile::remove(company_lock()));
                          }
                          other = posting(1, 6);
                          test_support::finished(*other);
                        }));
    EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));
    EXPECT_TRUE(s.confirmed.empty());
    ASSERT_FALSE(s.problems.isEmpty());
    EXPECT_EQ(s.problems.last(),
              QStringLiteral("NOT POSTED: the lock file %1 was removed or replaced while this posting held it, so "
                             "another posting to Acme Traders may have started since. Korvane sent nothing more; the "
                             "lines it had not sent are not posted. Post again once no other posting runs: the lines "
                             "Tally holds by then are held back.")
                  .arg(QDir::toNativeSeparators(company_lock())));
  }
}

// The company box takes any spelling of a company, and Tally reaches one
// company by every spelling that differs in case or in its runs of blanks:
// all of them take one lock. A posting to the company by its own name waits
// for this one, then holds back what this one posted.
TEST_F(TwoPostings, EverySpellingOfACompanyPostsUnderOneLock) {
  for (const QString& spelling : {QStringLiteral("acme  traders"), QStringLiteral(" ACME\t Traders")}) {
    SCOPED_TRACE(spelling.toStdString());
    new_books();
    zel::config::Map cfg = locked_config();
    cfg["tally"]["company"] = spelling.toStdString();
    Session s = analysed(cfg);
    std::unique_ptr<QProcess> other;
    zel::pipeline::post(s, [](const QString&) {}, at_first_batch([&] {
                          other = posting(1, 6);
                          EXPECT_FALSE(ends_without_waiting(*other)) << "the other posting did not wait";
                        }));
    test_support::finished(*other);
    EXPECT_EQ(s.confirmed.size(), 6u);
    EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));
  }
}

// A posting that names no company posts to Tally's current one, which Tally
// lists only once it has loaded it: the posting waits for that list and
// takes that company's lock, so a posting naming the company waits for it.
// A Tally that lists no company for as long as a posting waits is told.
TEST_F(TwoPostings, APostingToTallysCurrentCompanyWaitsForTallyToListIt) {
  zel::config::Map cfg = locked_config();
  cfg["tally"]["company"] = "";
  Session s = analysed(cfg);
  tally.update_scenario([](test_support::FakeScenario& books) { books.lists_before_loaded = 3; });
  QStringList said;
  std::unique_ptr<QProcess> other;
  zel::pipeline::post(s, [&](const QString& line) { said << line; }, at_first_batch([&] {
                        other = posting(1, 6);
                        EXPECT_FALSE(ends_without_waiting(*other)) << "the other posting did not wait";
                      }));
  test_support::finished(*other);
  EXPECT_TRUE(said.contains(QStringLiteral("  waiting for Tally to list its open companies \u2026")))
      << said.join(u'\n').toStdString();
  EXPECT_EQ(s.confirmed.size(), 6u);
  EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));

  new_books();
  Session never = analysed(cfg);
  tally.update_scenario([](test_support::FakeScenario& books) { books.lists_before_loaded = 1000; });
  zel::pipeline::post(never, [](const QString&) {});
  ASSERT_FALSE(never.problems.isEmpty());
  EXPECT_EQ(never.problems.last(),
            QStringLiteral("NOT POSTED: Tally lists no open company, so Korvane cannot tell which company the lines "
                           "would go to (a company may still be loading). Open the company in Tally, or choose it in "
                           "Korvane's Company box, and post again."));
  EXPECT_TRUE(tally.scenario().companies[0].vouchers.empty());
}

// The lock folder is one every user of the computer meets. One that another
// user owns (who may remove any file in it) could lose a posting's lock, and
// one this user may not write in holds none: the posting is refused before
// anything is sent, saying what is wrong with the folder and what to do.
TEST_F(TwoPostings, APostingIsRefusedALockFolderThatCannotKeepItsLock) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can give a folder to another user or post as one";
  const QByteArray folder = QFile::encodeName(locks());
  const QString shown = QDir::toNativeSeparators(locks());
  ASSERT_TRUE(QDir().mkpath(locks()));
  ASSERT_EQ(::chown(folder.constData(), 4242, 4242), 0);
  ASSERT_EQ(::chmod(folder.constData(), 01777), 0);
  Session s = analysed(locked_config());
  zel::pipeline::post(s, [](const QString&) {});
  ASSERT_FALSE(s.problems.isEmpty());
  EXPECT_EQ(s.problems.last(),
            QStringLiteral("NOT POSTED: Korvane cannot make sure that no other posting to Acme Traders runs at the "
                           "same time: the lock folder %1 belongs to the user with id 4242, who could remove a lock "
                           "held in it; a lock folder every user shares is used only when it belongs to the system "
                           "(root) or to you. Have the folder made the system's (root's) or yours, with the sticky "
                           "bit when other users may write in it, or name another lock folder with KORVANE_LOCKS, and "
                           "post again.")
                .arg(shown));
  EXPECT_TRUE(tally.scenario().companies[0].vouchers.empty());

  // Another user posting with the system's folder that only root may write in.
  ASSERT_EQ(::chown(folder.constData(), 0, 0), 0);
  ASSERT_EQ(::chmod(folder.constData(), 0755), 0);
  ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
  ASSERT_TRUE(QDir().mkpath(out()));
  ASSERT_EQ(::chmod(QFile::encodeName(out()).constData(), 0777), 0);
  auto other = test_support::start_second_as(
      test_support::OTHER_USER, {QStringLiteral("post"), tally.url(), locks(), out(), QStringLiteral("1"),
                                 QStringLiteral("6")});
  test_support::finished(*other);
  const QString said = QString::fromUtf8(other->readAllStandardOutput());
  EXPECT_TRUE(said.contains(QStringLiteral("NOT POSTED: Korvane cannot make sure that no other posting to Acme Traders "
                                           "runs at the same time: Korvane may not write in the lock folder %1. Make "
                                           "that folder writable for you, or name another lock folder with "
                                           "KORVANE_LOCKS, and post again.")
                                .arg(shown)))
      << said.toStdString();
  EXPECT_TRUE(tally.scenario().companies[0].vouchers.empty());
}

// The posting's lock is lost while Tally takes its last import (its only one
// here): the lock file is removed, or is another user's and is removed by its
// owner, or the posting is killed. Another posting starts meanwhile, takes a
// fresh lock and reads Tally before Tally has stored the import. What the
// first sent was recorded beside the locks before it left, readable by every
// user, so the other believes no reading that shows none of it and sends
// nothing; the first, finding its lock gone once Tally answered, reads Tally
// back and says what happened. Every line reaches Tally once, and a posting
// after Tally has stored the import sends none of them again.
TEST_F(TwoPostings, ALockLostWhileTallyTakesTheLastImportLetsNoLineInTwice) {
  struct Case {
    const char* name;
    bool killed;      // the first posting is killed, else its lock file removed
    bool other_user;  // the other posting is another user's
  };
  const Case cases[] = {{"lock file removed", false, false},
                        {"another user's lock file, removed by its owner", false, true},
                        {"the posting killed", true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.other_user && ::geteuid() != 0) continue;  // only root can post as another user
    new_books();
    if (c.other_user) {
      ASSERT_TRUE(QDir().mkpath(locks()));
      ASSERT_TRUE(QDir().mkpath(out()));
      for (const QString& open : {dir.path(), out()})
        ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0777), 0);
      ASSERT_EQ(::chmod(QFile::encodeName(locks()).constData(), 01777), 0);
      auto owner = test_support::start_second_as(test_support::OTHER_USER,
                                                 {QStringLiteral("hold"), company_lock(), QStringLiteral("1"),
                                                  QStringLiteral("shared")});
      test_support::finished(*owner);
    }
    std::unique_ptr<QProcess> first;
    std::atomic<qint64> first_pid{0};
    QString other_said;
    std::atomic<int> imports{0};
    // Once the other posting is done, the first one's import is stored.
    std::atomic<bool> other_done{false};
    std::promise<void> stored;
    tally.keep_books_with([&, told = false](const test_support::FakeScenario&) mutable {
      if (!other_done || told) return;
      told = true;
      stored.set_value();
    });
    tally.hold_imports_with([&] {
      if (++imports != 1) return;
      if (c.killed) {
        while (first_pid == 0) std::this_thread::yield();
        ::kill(static_cast<pid_t>(first_pid.load()), SIGKILL);
      } else {
        EXPECT_TRUE(QFile::remove(company_lock()));
      }
      if (c.other_user) {
        auto other = test_support::start_second_as(test_support::OTHER_USER,
                                                   {QStringLiteral("post"), tally.url(), locks(), out(),
                                                    QStringLiteral("1"), QStringLiteral("6")});
        test_support::finished(*other);
        other_said = QString::fromUtf8(other->readAllStandardOutput());
      } else {
        try {
          const Session other = two_postings::post_download(tally.url(), locks(), out(), 1, 6);
          other_said = other.problems.join(u'\n');
        } catch (const zel::tally::TallyError& e) {
          other_said = e.message();
        }
      }
      other_done = true;
    });
    std::optional<Session> s;
    if (c.killed) {
      first = posting(1, 6);
      first_pid = first->processId();
      ASSERT_TRUE(first->waitForFinished(120000));
      EXPECT_EQ(first->exitStatus(), QProcess::CrashExit);
    } else {
      s = analysed(locked_config());
      zel::pipeline::post(*s, [](const QString&) {});
    }
    stored.get_future().wait();
    tally.hold_imports_with({});
    tally.keep_books_with({});
    EXPECT_TRUE(other_said.contains(QStringLiteral("none of the 6 line(s) sent to Tally on ")))
        << other_said.toStdString();
    EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));
    if (s) {
      EXPECT_EQ(s->confirmed.size(), 6u);
      ASSERT_FALSE(s->problems.isEmpty());
      EXPECT_EQ(s->problems.last(),
                QStringLiteral("Posting lock lost: the lock file %1 was removed or replaced while this posting held "
                               "it, so another posting to Acme Traders may have started since, while Tally took the "
                               "last batch. Another posting may have sent lines of this one meanwhile; Korvane read "
                               "Tally back and it shows no line of this posting in more than one voucher.")
                    .arg(QDir::toNativeSeparators(company_lock())));
    }
    Session later = analysed(locked_config());
    zel::pipeline::post(later, [](const QString&) {});
    EXPECT_EQ(vouchers_per_line(1, 6), once_each(1, 6));
  }
}
