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
