// Two programs posting to one company at once from two data folders (an
// installed copy and a portable one, two KORVANE_HOMEs, two users of one
// computer): the posting lock is the company's on this computer, so every
// line reaches Tally once.
#include <gtest/gtest.h>

#include <QProcessEnvironment>
#include <QTemporaryDir>

#include "tests/support/fake_tally.h"
#include "tests/support/second_program.h"
#include "tests/zel/two_postings.h"
#include "tests/zel/pipeline_fake_books.h"
#include "zel/tally/imports.h"

TEST(TwoDataFolders, TwoProgramsOfTwoDataFoldersPostingAtOnceSendEachLineOnce) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  test_support::FakeTally tally(pipeline_fake_books::empty_books());
  // Every request takes a while, as TallyPrime's do, so that both postings
  // are under way before either imports.
  test_support::Misbehaviour slow;
  slow.delay = std::chrono::milliseconds(100);
  tally.misbehave(slow);

  std::vector<std::unique_ptr<QProcess>> programs;
  for (const QString& folder : {QStringLiteral("installed"), QStringLiteral("portable")}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVANE_HOME"), dir.filePath(folder));
    programs.push_back(test_support::start_second({QStringLiteral("post"), tally.url(), QStringLiteral("window"),
                                                   dir.filePath(folder + QStringLiteral("-out")), QStringLiteral("1"),
                                                   QStringLiteral("7")},
                                                  environment));
  }
  for (auto& p : programs) test_support::finished(*p);

  const auto vouchers = tally.scenario().companies[0].vouchers;
  for (const auto& t : two_postings::download(1, 7).txns) {
    const QString marker = zel::tally::narration_marker(t->key());
    EXPECT_EQ(std::count_if(vouchers.begin(), vouchers.end(), [&](const auto& v) { return v.narration.endsWith(marker); }),
              1)
        << "line " << t->idx;
  }
  EXPECT_EQ(vouchers.size(), 7u);
}

// One data folder's program posts ten lines; Tally then shows its books as
// they were before (an old reading, a slow company). The other data folder
// has no register of those lines, but the record of what was sent, kept
// beside the computer's locks, is every data folder's: the other program
// believes no reading that lacks them and sends nothing; once Tally shows
// its books, it finds them there and sends none of them again.
TEST(TwoDataFolders, WhatOneDataFolderPostedIsKnownToTheOthersReadingRule) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  auto books = pipeline_fake_books::empty_books();
  // A voucher entered by hand before, which every reading shows.
  books.companies[0].vouchers.push_back(
      pipeline_fake_books::bank_voucher(QDate(2024, 6, 2), QStringLiteral("5"), 77700, QStringLiteral("interest")));
  test_support::FakeTally tally(books);
  const auto post_from = [&](const QString& folder) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("KORVANE_HOME"), dir.filePath(folder));
    auto p = test_support::start_second({QStringLiteral("post"), tally.url(), QStringLiteral("window"),
                                         dir.filePath(folder + QStringLiteral("-out")), QStringLiteral("1"),
                                         QStringLiteral("10")},
                                        environment);
    test_support::finished(*p);
    return QString::fromUtf8(p->readAllStandardOutput());
  };
  const auto once_each = [&] {
    const auto vouchers = tally.scenario().companies[0].vouchers;
    for (const auto& t : two_postings::download(1, 10).txns) {
      const QString marker = zel::tally::narration_marker(t->key());
      EXPECT_EQ(std::count_if(vouchers.begin(), vouchers.end(),
                              [&](const auto& v) { return v.narration.endsWith(marker); }),
                1)
          << "line " << t->idx;
    }
    EXPECT_EQ(vouchers.size(), 11u);
  };
  const QString posted = post_from(QStringLiteral("installed"));
  EXPECT_TRUE(posted.contains(QStringLiteral("confirmed 10"))) << posted.toStdString();

  tally.update_scenario([](test_support::FakeScenario& s) { s.shows_first_vouchers = 1; });
  const QString refused = post_from(QStringLiteral("portable"));
  EXPECT_TRUE(refused.contains(QStringLiteral("refused: Nothing was posted.")) &&
              refused.contains(QStringLiteral("Tally's reading lacks 10 of the 11 voucher(s) Korvane knows are in it")))
      << refused.toStdString();
  once_each();

  tally.update_scenario([](test_support::FakeScenario& s) { s.shows_first_vouchers.reset(); });
  EXPECT_TRUE(post_from(QStringLiteral("portable")).contains(QStringLiteral("confirmed 0")));
  once_each();
}
