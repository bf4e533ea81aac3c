// The overlay following what real work reports: the statement reader on a
// generated statement, and the posting pipeline against the fake TallyPrime
// ending with the posting job's finish event.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "app/theme/theme.h"
#include "app/widgets/overlay.h"
#include "tests/support/fake_tally.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qt_print.h"
#include "tests/zel/pipeline_fake_books.h"
#include "zel/extractor/extract.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "tests/support/test_data.h"

namespace app::widgets {
namespace {

// The first text of a step labels it in the tracker; the second becomes the activity line while
// that step runs.
const std::vector<Step> READING = {{"Open", "Opening the statement"}, {"Pages", "Reading the pages"},
                                   {"Lines", "Finding the lines"},     {"Check", "Checking balances"},
                                   {"Match", "Matching with Tally"}};
const std::vector<Step> POSTING = {{"Check", "Checking with Tally"}, {"Ledgers", "Creating ledgers"},
                                   {"Vouchers", "Posting vouchers"},  {"Dates", "Setting bank dates"},
                                   {"Verify", "Reading back"}};

// The expected texts are worked out from the events the reader sent, so the test does not depend
// on the sample's page count or on where its last step falls.
TEST(OverlayStreams, FollowsARealRead) {
  ManualClock clock;
  QWidget window;
  window.resize(1250, 800);
  Busy busy(&window);
  busy.start("A_hdfc_style.pdf", READING);
  QStringList seen;
  zel::extractor::extract(fixtures::test_data(QStringLiteral("../samples/A_hdfc_style.pdf")), std::nullopt,
                          QStringLiteral("never"), 300, std::nullopt, QStringLiteral("eng"), [&](const QString& line) {
                            seen << line;
                            // Time and ticks are supplied by hand from inside the callback, so the
                            // overlay animates between events without an event loop.
                            clock.advance(40);
                            busy.add(line);
                            busy.tick();
                          });
  ASSERT_TRUE(seen.size() >= 3) << seen.join(" ").toStdString();
  int last_step = 0, pages = 0;
  for (const QString& e : seen) {
    // Later events overwrite earlier ones, leaving the last step and total, which is what the
    // overlay should be showing.
    if (e.startsWith("§step|")) last_step = e.section('|', 1).toInt();
    if (e.startsWith("§total|")) pages = e.section('|', 1).toInt();
  }
  // Without a page total the checks below would compare against a count that was never reported.
  ASSERT_GT(pages, 0);
  EXPECT_EQ(busy.sub->text(), QString("%1 page%2").arg(pages).arg(pages == 1 ? "" : "s"));
  EXPECT_EQ(busy.flow->current, last_step);
  EXPECT_EQ(busy.activity->text(), READING[size_t(last_step)].second);
  EXPECT_TRUE(busy.lines.isEmpty()) << "the reader's events never reach the detail line";
  // No finish event was sent, so there is no hold and the overlay hides at once.
  busy.stop();
  EXPECT_TRUE(busy.isHidden());
}

TEST(OverlayStreams, FollowsARealPostingRunToItsFinish) {
  using namespace pipeline_fake_books;
  ManualClock clock;
  test_support::FakeTally tally{empty_books()};
  QTemporaryDir dir;
  zel::models::Statement st;
  // Signs alternate and sizes grow by 1300 paise a line: 2000000, -2001300, 2002600 and so on, so
  // no two lines share an amount.
  for (int i = 0; i < 120; ++i) {
    const long long paise = (i % 2 ? -1 : 1) * (2000000 + i * 1300LL);
    st.txns.push_back(june_line(i, paise, QStringLiteral("NEFT PARTY %1").arg(i)));
  }
  zel::pipeline::Session s = zel::pipeline::analyze(QStringLiteral("june.pdf"), config_for(tally), std::nullopt,
                                                    dir.path(), [](const QString&) {}, st);
  QWidget window;
  window.resize(1250, 800);
  Busy busy(&window);
  busy.start("Posting to Tally", POSTING);
  QStringList strip_seen;
  // The strip is copied when batch 2 of 3 starts, because later events overwrite its states. The
  // copy is taken after add, so it includes the event that triggered it. Both of the pipeline's
  // callbacks go through this one function.
  const auto feed = [&](const QString& line) {
    clock.advance(700);
    busy.add(line);
    busy.tick();
    if (line.startsWith("§batch|2|3|run")) strip_seen = busy.batches->states;
  };
  zel::pipeline::post(s, feed, feed);
  ASSERT_TRUE(s.posted);
  EXPECT_EQ(strip_seen, (QStringList{"ok", "run", "wait"})) << "mid-run: one done, one posting, one waiting";
  EXPECT_FALSE(busy.batches->isHidden());
  // Index 4 is the last step, still running: the pipeline's own events do not complete the
  // tracker. The finish event below moves it to 5, past the end.
  EXPECT_EQ(busy.flow->current, 4);
  // What the window's posting job reports when the run is over.
  busy.add("§finish|ok|120 voucher(s) posted");
  EXPECT_EQ(busy.title->text(), "Done");
  EXPECT_EQ(busy.activity->text(), "\u2713  120 voucher(s) posted");
  EXPECT_EQ(busy.bar->color, theme::CREDIT);
  EXPECT_EQ(busy.flow->current, 5);
  for (const QString& state : busy.batches->states) EXPECT_EQ(state, "ok");
  // The clock has not moved since the finish event, so the full 1400 ms hold is still ahead:
  // visible at 1399, hidden one millisecond later.
  busy.stop();
  clock.advance(1399);
  EXPECT_FALSE(busy.isHidden());
  clock.advance(1);
  EXPECT_TRUE(busy.isHidden());
}

}  // namespace
}  // namespace app::widgets
