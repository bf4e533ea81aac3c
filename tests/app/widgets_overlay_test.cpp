// The busy overlay: its life cycle with the hold after a finish, plain
// progress lines, and every kind of progress event, on a manual clock.
#include <gtest/gtest.h>

#include <QFontMetrics>

#include "app/theme/theme.h"
#include "app/widgets/overlay.h"
#include "tests/support/manual_clock.h"
#include "tests/support/qt_print.h"

namespace app::widgets {
namespace {

const std::vector<Step> READING = {{"Open", "Opening the statement"}, {"Pages", "Reading the pages"},
                                   {"Lines", "Finding the lines"},     {"Check", "Checking balances"},
                                   {"Match", "Matching with Tally"}};

// Members are built in this order and destroyed in reverse, so the manual clock exists for the
// overlay's whole life and the overlay goes before its parent window.
class Overlay : public ::testing::Test {
 protected:
  Overlay() { window.resize(1250, 800); }
  void events(const QStringList& lines) {
    for (const QString& l : lines) busy.add(l);
  }

  ManualClock clock;
  QWidget window;
  Busy busy{&window};
};

TEST_F(Overlay, StartShowsTheRunOverTheWholeParent) {
  EXPECT_TRUE(busy.isHidden());
  busy.start("june.pdf", READING, 2);
  // isHidden reports the overlay's own flag. isVisible would be false throughout, because the
  // parent window is not shown.
  EXPECT_FALSE(busy.isHidden());
  EXPECT_EQ(busy.geometry(), window.rect());
  EXPECT_EQ(busy.title->text(), "june.pdf");
  EXPECT_EQ(busy.flow->labels, (QStringList{"Open", "Pages", "Lines", "Check", "Match"}));
  EXPECT_EQ(busy.flow->current, 2);
  EXPECT_EQ(busy.activity->text(), "Finding the lines");
  EXPECT_TRUE(busy.timer->isActive());
  EXPECT_EQ(busy.elapsed->text(), "Elapsed 0:00");

  // Without steps there is nothing to track, so the tracker disappears and a general text stands
  // in for the step's words.
  busy.start("Connecting", {});
  EXPECT_TRUE(busy.flow->isHidden());
  EXPECT_EQ(busy.activity->text(), "Please wait\u2026");
  busy.start("june.pdf", READING, 1);
  // The index is stored as given, but it has no step to take words from, so the text of the
  // previous start remains.
  busy.start("june.pdf", READING, 7);
  EXPECT_EQ(busy.flow->current, 7);
  EXPECT_EQ(busy.activity->text(), "Reading the pages") << "an index outside the list keeps the text";
}

// The first case carries on the run: a short gap, the same steps and a start beyond step 0. Each
// of the others breaks one of these conditions and must begin afresh.
TEST_F(Overlay, ARunThatPicksUpWithinTwoSecondsKeepsItsClock) {
  struct Case {
    qint64 after_ms;
    std::vector<Step> steps;
    int at;
    bool continues;
  };
  const std::vector<Step> other = {{"A", "a"}, {"B", "b"}};
  for (const Case& c : {Case{1200, READING, 4, true}, Case{2500, READING, 4, false}, Case{1200, READING, 0, false},
                        Case{1200, other, 1, false}}) {
    busy.start("june.pdf", READING, 0);
    const double t0 = busy.t0;
    // The page total serves as a marker: its text survives when the run carries on and is cleared
    // when a new one begins.
    busy.add("§total|12");
    // The gap is counted from the stop, so these ten seconds of work do not use it up.
    clock.advance(10000);
    busy.stop();
    clock.advance(c.after_ms);
    busy.start("Matching", c.steps, c.at);
    EXPECT_EQ(busy.t0 == t0, c.continues) << c.after_ms << " " << c.at;
    EXPECT_EQ(busy.sub->text(), c.continues ? "12 pages" : "") << c.after_ms << " " << c.at;
    busy.stop();
    // Long enough that the next case cannot pick up this run.
    clock.advance(5000);
  }
}

TEST_F(Overlay, ElapsedTimeIsRefreshedEveryEighthTick) {
  EXPECT_EQ(elapsed_text(5), "Elapsed 0:05");
  EXPECT_EQ(elapsed_text(75), "Elapsed 1:15");
  // Minutes are not turned into hours: 3725 s is 62 * 60 + 5.
  EXPECT_EQ(elapsed_text(3725), "Elapsed 62:05");
  busy.start("june.pdf", READING);
  clock.advance(75000);
  // The start already counts as tick 1, so these six calls reach tick 7 and the text is still the
  // old one although 75 s have passed. The eighth tick refreshes it.
  for (int i = 2; i < 8; ++i) busy.tick();
  EXPECT_EQ(busy.elapsed->text(), "Elapsed 0:00");
  busy.tick();
  EXPECT_EQ(busy.tick_n, 8);
  EXPECT_EQ(busy.elapsed->text(), "Elapsed 1:15");
}

TEST_F(Overlay, AFinishedRunStaysUpForItsHoldThenHides) {
  busy.start("Posting", READING);
  busy.stop();
  EXPECT_TRUE(busy.isHidden()) << "without a finish the stop is immediate";

  busy.start("Posting", READING);
  busy.add("§finish|ok|12 voucher(s) posted");
  busy.stop();
  EXPECT_FALSE(busy.isHidden());
  // The timer keeps running during the hold, so the finished picture can still animate.
  EXPECT_TRUE(busy.timer->isActive());
  clock.advance(1399);
  EXPECT_FALSE(busy.isHidden());
  clock.advance(1);
  EXPECT_TRUE(busy.isHidden());
  // The time recorded is that of the real hiding, in seconds, not that of the stop call 1400 ms
  // earlier.
  EXPECT_EQ(busy.stopped_at, 1.4);

  busy.start("Posting", READING);
  // A finish without verdict or text earns the hold as well.
  busy.add("§finish");
  busy.stop();
  clock.advance(300);
  busy.stop();
  EXPECT_TRUE(busy.isHidden()) << "a second stop during the hold hides at once";
  // The first stop's deferred call is still queued and fires 300 + 1100 ms after it, at 1.4 + 1.4
  // = 2.8 s on the clock.
  clock.advance(1100);
  EXPECT_EQ(busy.stopped_at, 2.8) << "the deferred stop records the time anew";
}

// The earlier run's deferred stop falls due 900 ms into the new run, so a start has to cancel or
// outdate it. Otherwise the overlay would vanish in the middle of the work.
TEST_F(Overlay, AStartDuringTheHoldIsNotEndedByTheEarlierRunsDeferredStop) {
  busy.start("Posting", READING);
  busy.add("§finish|ok|Posted");
  busy.stop();
  clock.advance(500);
  busy.start("Reading july.pdf", READING);
  clock.advance(5000);
  EXPECT_FALSE(busy.isHidden()) << "the new run is still working";
  EXPECT_EQ(clock.pending(), 0u);

  // Also when a second stop already hid the finished run.
  busy.add("§finish|ok|Read");
  busy.stop();
  // This second stop hides the overlay but may leave the deferred one waiting when the next run
  // starts.
  busy.stop();
  busy.start("Matching", READING, 4);
  clock.advance(5000);
  EXPECT_FALSE(busy.isHidden());
  busy.stop();
  EXPECT_TRUE(busy.isHidden());
}

TEST_F(Overlay, PlainLinesBecomeTheDetailLine) {
  busy.start("june.pdf", READING);
  // Empty and blank lines carry nothing, and the third one just repeats the title of this run.
  // That match is on the exact title and is case-sensitive, so the two similar lines below are
  // kept.
  for (const QString& dropped : {QString(), QString("   "), QString("Reading june.pdf (3 pages)")}) busy.add(dropped);
  EXPECT_TRUE(busy.lines.isEmpty());
  busy.add("Reading july.pdf");
  busy.add("reading june.pdf");
  // Blanks around an event are trimmed before it is recognised, so this one moves the tracker and
  // does not become a detail line.
  busy.add("  §step|2 ");
  EXPECT_EQ(busy.lines, (QStringList{"Reading july.pdf", "reading june.pdf"}));
  EXPECT_EQ(busy.flow->current, 2);
  // The warning marks are stripped from the visible text, while the tooltip keeps the line as it
  // came.
  busy.add("!! ! balance differs");
  EXPECT_EQ(busy.detail->text(), "balance differs");
  EXPECT_TRUE(busy.detail->toolTip().endsWith("\n!! ! balance differs"));
  busy.add("<b>NEFT</b> & co");
  EXPECT_EQ(busy.detail->textFormat(), Qt::PlainText);

  // Of the 60 new lines the last 50 are kept, 11 to 60, which also pushes out everything before
  // them. The tooltip shows the last twelve, 49 to 60.
  for (int i = 1; i <= 60; ++i) busy.add(QString("line %1").arg(i));
  EXPECT_EQ(busy.lines.size(), 50);
  EXPECT_EQ(busy.lines.first(), "line 11");
  const QStringList tip = busy.detail->toolTip().split('\n');
  EXPECT_EQ(tip.size(), 12);
  EXPECT_EQ(tip.first(), "line 49");

  const QString long_line = "start " + QString(400, 'x') + " end";
  // The text is shortened in the middle, so both its beginning and its end stay readable within
  // 560 px.
  busy.add(long_line);
  EXPECT_TRUE(busy.detail->text().startsWith("start "));
  EXPECT_TRUE(busy.detail->text().endsWith(" end"));
  EXPECT_TRUE(busy.detail->text().contains(QChar(0x2026)));
  EXPECT_LE(QFontMetrics(busy.detail->font()).horizontalAdvance(busy.detail->text()), 560);

  busy.start("next", READING);
  EXPECT_TRUE(busy.lines.isEmpty());
  EXPECT_EQ(busy.detail->text(), "");
  EXPECT_EQ(busy.detail->toolTip(), "");
}

// Text pages among the scans: the file is not called scanned, whichever comes first.
TEST_F(Overlay, AFileWithSomeScannedPagesIsNotCalledScanned) {
  busy.start("mixed.pdf", READING);
  // The first scanned page makes the whole file look scanned; the text page that follows has to
  // correct that wording.
  events({"§total|21", "§page|1|21|ocr"});
  EXPECT_EQ(busy.sub->text(), "21 pages  \u00b7  scanned, read with OCR");
  events({"§page|2|21|text"});
  EXPECT_EQ(busy.sub->text(), "21 pages  \u00b7  some pages scanned, read with OCR");
  busy.start("text-first.pdf", READING);
  events({"§total|21", "§page|1|21|text", "§page|2|21|ocr"});
  EXPECT_EQ(busy.sub->text(), "21 pages  \u00b7  some pages scanned, read with OCR");
}

TEST_F(Overlay, ReadingEvents) {
  busy.start("june.pdf", READING);
  events({"§total|1"});
  EXPECT_EQ(busy.sub->text(), "1 page");
  events({"§total|0"});
  EXPECT_EQ(busy.sub->text(), "0 pages");
  clock.advance(3000);
  // A page event does several things at once: it moves the tracker to the pages step, starts the
  // pass clock at 3.0 s, replaces the page total and shows 1 of 12 as 8%.
  events({"§page|1|12|ocr"});
  EXPECT_EQ(busy.flow->current, 1);
  EXPECT_EQ(busy.pass_t0, 3.0);
  EXPECT_EQ(busy.sub->text(), "12 pages  \u00b7  scanned, read with OCR");
  EXPECT_EQ(busy.activity->text(), "Reading page 1 of 12  \u00b7  OCR");
  EXPECT_EQ(busy.pct->text(), "8%");
  // The text is changed by hand to reveal a rewrite: a further scanned page must leave the line
  // alone.
  busy.sub->setText("12 pages  ·  scanned twice");
  events({"§page|5|12|ocr"});
  EXPECT_EQ(busy.sub->text(), "12 pages  ·  scanned twice");

  // A page event brings the tracker back from step 3 to 1, and without a fourth field the OCR
  // suffix goes away.
  events({"§step|3", "§page|3|12"});
  EXPECT_EQ(busy.flow->current, 1);
  EXPECT_EQ(busy.activity->text(), "Reading page 3 of 12");

  // A new step has no count yet, so the figures of the previous one are cleared and the bar goes
  // back to sliding.
  events({"§step|2"});
  EXPECT_EQ(busy.activity->text(), "Finding the lines");
  EXPECT_EQ(busy.pct->text(), "");
  EXPECT_EQ(busy.eta->text(), "");
  EXPECT_TRUE(busy.bar->indeterminate);

  clock.advance(1000);
  // A count of 0 starts a new pass, so the estimate is measured from 4.0 s and not from the first
  // page.
  events({"§count|0|40|Reading scanned pages (OCR)"});
  EXPECT_EQ(busy.activity->text(), "Reading scanned pages (OCR)  0 of 40");
  EXPECT_EQ(busy.pct->text(), "0%");
  EXPECT_EQ(busy.pass_t0, 4.0);
  clock.advance(1000);
  // Without a label the stored count moves on, but the activity text keeps its earlier figures and
  // the pass keeps its start time.
  events({"§count|7|40"});
  EXPECT_EQ(busy.activity->text(), "Reading scanned pages (OCR)  0 of 40");
  EXPECT_EQ(busy.pass_t0, 4.0);
  EXPECT_EQ(busy.count, std::pair(7LL, 40LL));

  busy.start("scan.pdf", {});
  events({"§page|3|12"});
  EXPECT_EQ(busy.flow->current, 0) << "no step list: no step change";
  EXPECT_EQ(busy.activity->text(), "Reading page 3 of 12");
  EXPECT_EQ(busy.pct->text(), "25%");

  events({"§pass|Poor scan - reading again"});
  EXPECT_FALSE(busy.note->isHidden());
  EXPECT_EQ(busy.note->text(), "Poor scan - reading again");
  EXPECT_EQ(busy.bar->target, 0.0);
  // A note uses the first field after its name, so "a|b" is kept as "a".
  events({"§note|12 lines found", "§note|a|b"});
  EXPECT_EQ(busy.lines.mid(0), (QStringList{"12 lines found", "a"}));
}

// A new reading pass starts from nothing: the last pass's full count must not
// sit on the screen as "Finishing…" while the new one works.
TEST_F(Overlay, ANewPassClearsTheFinishedCountOfTheLast) {
  busy.start("scan.pdf", READING);
  // Counting 1 of 1 leaves the full percentage and the finishing text on screen, which the pass
  // event below has to clear.
  events({"§count|0|1|Reading scanned pages (OCR)", "§count|1|1|Reading scanned pages (OCR)"});
  EXPECT_EQ(busy.pct->text(), "100%");
  EXPECT_EQ(busy.eta->text(), "Finishing\u2026");
  events({"§pass|Poor scan - reading 1 unclear page(s) again with stronger image cleanup (attempt 2 of 4)."});
  EXPECT_EQ(busy.activity->text(), "Starting the next reading\u2026");
  EXPECT_EQ(busy.pct->text(), "");
  EXPECT_EQ(busy.eta->text(), "");
  // An absent count is different from a count of 0: it means that nothing has been reported since
  // the pass began.
  EXPECT_FALSE(busy.count.has_value());
  events({"§count|0|3|Reading unclear lines again (OCR)"});
  EXPECT_EQ(busy.activity->text(), "Reading unclear lines again (OCR)  0 of 3");
  // After pages counted to the end, the pass clears their Finishing too.
  events({"§page|21|21|ocr"});
  EXPECT_EQ(busy.eta->text(), "Finishing\u2026");
  events({"§pass|Poor scan - attempt 3 of 4."});
  EXPECT_EQ(busy.eta->text(), "");
  EXPECT_EQ(busy.activity->text(), "Starting the next reading\u2026");
  // A pass note before any count (an engine warning) leaves the step's words.
  busy.start("scan.pdf", READING);
  // No count or page has arrived since this start, so the pass event has no finished figures to
  // replace and must not touch the words.
  const QString step_words = busy.activity->text();
  events({"§pass|The OCR engine is old"});
  EXPECT_EQ(busy.activity->text(), step_words);
}

TEST_F(Overlay, TheEstimateFollowsThePassRate) {
  EXPECT_EQ(eta_text(40), "Less than a minute left");
  // Halves round to the even minute: 270 s is 4.5 and gives 4, 330 s is 5.5 and gives 6. Hours
  // begin at exactly 3600 s, so 3599.9 still reads as 60 min.
  EXPECT_EQ(eta_text(270), "About 4 min left");
  EXPECT_EQ(eta_text(330), "About 6 min left");
  EXPECT_EQ(eta_text(3599.9), "About 60 min left");
  EXPECT_EQ(eta_text(3600), "About 1.0 h left");
  EXPECT_EQ(eta_text(4900), "About 1.4 h left");

  busy.start("Posting", READING);
  events({"§count|0|50|Posting"});
  clock.advance(30000);
  // Five units in 30 s is 6 s each, and the 45 left need 270 s, shown as 4 min.
  events({"§count|5|50"});
  EXPECT_EQ(busy.eta->text(), "About 4 min left");
  events({"§count|1|50"});
  EXPECT_EQ(busy.eta->text(), "About 4 min left") << "one unit done gives no estimate";
  events({"§count|50|50"});
  EXPECT_EQ(busy.eta->text(), "Finishing\u2026");
  EXPECT_EQ(busy.pct->text(), "100%");
  // The count of 0 opens a new pass. Percentages are cut, not rounded, so 2 of 3 reads 66%.
  events({"§count|0|3", "§count|1|3"});
  EXPECT_EQ(busy.pct->text(), "33%");
  events({"§count|2|3"});
  EXPECT_EQ(busy.pct->text(), "66%");
  EXPECT_EQ(busy.eta->text(), "") << "the last count's Finishing does not stay on a new count";
}

TEST_F(Overlay, BatchEventsDriveTheStripAndTheLineColour) {
  busy.start("Posting", READING);
  // The fields are batch number, number of batches, state, lines done, lines in all and an
  // optional label. Batch numbers start at 1, while the strip's positions start at 0.
  events({"§batch|1|3|run|0|120"});
  EXPECT_FALSE(busy.batches->isHidden());
  EXPECT_EQ(busy.batches->states, (QStringList{"run", "wait", "wait"}));
  EXPECT_EQ(busy.activity->text(), "Posting  \u00b7  batch 1 of 3  \u00b7  0 of 120 lines");
  EXPECT_EQ(busy.pct->text(), "0%");
  EXPECT_EQ(busy.bar->color, theme::AMBER);
  // Without line counts the event changes the state and the colour and leaves the activity text as
  // it was.
  events({"§batch|1|3|fail"});
  EXPECT_EQ(busy.bar->color, theme::DEBIT);
  EXPECT_EQ(busy.activity->text(), "Posting  \u00b7  batch 1 of 3  \u00b7  0 of 120 lines");
  // Batch 4 of 3 has no box and changes none. The second event still marks its batch although "x"
  // is no number; just the percentage stays as it was.
  events({"§batch|4|3|ok", "§batch|2|3|ok|x|120"});
  EXPECT_EQ(busy.batches->states, (QStringList{"fail", "ok", "wait"}));
  EXPECT_EQ(busy.pct->text(), "0%");
  events({"§batch|3|3|ok|120|120|Setting bank dates"});
  EXPECT_EQ(busy.activity->text(), "Setting bank dates  \u00b7  batch 3 of 3  \u00b7  120 of 120 lines");

  busy.start("Posting", READING);
  EXPECT_TRUE(busy.batches->isHidden());
  EXPECT_TRUE(busy.batches->states.isEmpty());
  // No colour at all, as opposed to the last batch's colour, lets the new run use the bar's
  // default.
  EXPECT_EQ(busy.bar->color, std::nullopt);
}

TEST_F(Overlay, FinishEventsByVerdict) {
  struct Case {
    QString line;
    QString title;
    QString colour;
    QString activity;
  };
  // A bare finish counts as ok and leaves the activity text alone. An empty verdict followed by a
  // text is treated as a failure, as "fail" is.
  const std::vector<Case> cases = {
      {"§finish|ok|12 voucher(s) posted", "Done", theme::CREDIT, "\u2713  12 voucher(s) posted"},
      {"§finish|warn|2 error(s), see the result", "Finished with problems", theme::AMBER,
       "\u26a0  2 error(s), see the result"},
      {"§finish|fail|x", "Finished with problems", theme::DEBIT, "\u26a0  x"},
      {"§finish", "Done", theme::CREDIT, "Opening the statement"},
      {"§finish||Posted", "Finished with problems", theme::DEBIT, "\u26a0  Posted"},
  };
  for (const Case& c : cases) {
    busy.start("Posting", READING);
    // The second batch is left running on purpose: a good finish turns it to ok, any other verdict
    // here leaves it at run.
    events({"§batch|1|2|ok", "§batch|2|2|run"});
    events({c.line});
    EXPECT_EQ(busy.title->text(), c.title) << c.line;
    EXPECT_EQ(busy.bar->color, c.colour) << c.line;
    EXPECT_EQ(busy.activity->text(), c.activity) << c.line;
    // The figures, the bar and the tracker go to the end for each verdict; the title, the colour
    // and the text tell how it went.
    EXPECT_EQ(busy.pct->text(), "100%");
    EXPECT_EQ(busy.eta->text(), "");
    EXPECT_EQ(busy.bar->target, 1.0);
    EXPECT_EQ(busy.flow->current, 5);
    EXPECT_EQ(busy.hold, 1400);
    EXPECT_EQ(busy.batches->states.last(), c.title == "Done" ? "ok" : "run") << c.line;
    busy.stop();
    // Lets the hold run out, so the next case starts from a hidden overlay.
    clock.advance(1400);
  }
}

// A batch refused while posting: that step is marked, never ticked like the
// others, when the run finishes; a clean run ticks them all.
TEST_F(Overlay, AStepThatMetAProblemIsNotTickedAtTheFinish) {
  busy.start("Posting", READING);
  busy.add("§step|2");
  // The failure is pinned to step 2, which was current when the batch failed. Moving on to step 3
  // must not carry the mark along.
  events({"§batch|1|2|ok", "§batch|2|2|fail"});
  busy.add("§step|3");
  events({"§finish|warn|1 error(s), see the result"});
  EXPECT_EQ(busy.flow->troubled, (std::set<int>{2}));
  busy.stop();
  clock.advance(1400);

  busy.start("Posting", READING);
  events({"§finish|fail|x"});
  EXPECT_EQ(busy.flow->troubled, (std::set<int>{4})) << "the last step stands for a problem without a batch";
  busy.stop();
  clock.advance(1400);

  // A new start forgets the marks of the run before, so a clean run ends with none.
  busy.start("Posting", READING);
  events({"§batch|1|1|ok", "§finish|ok|1 voucher(s) posted"});
  EXPECT_TRUE(busy.flow->troubled.empty());
}

TEST_F(Overlay, MalformedEventsChangeNothing) {
  busy.start("june.pdf", READING, 1);
  // Gives the activity and the percentage values worth losing, so an event that is half applied
  // would show.
  events({"§count|3|10|Reading"});
  const QString activity = busy.activity->text(), pct = busy.pct->text();
  // Event names are case-sensitive, "two" and 1.5 are not integers, and several entries lack
  // required fields. The check on lines below also shows that a rejected event is not taken for a
  // plain progress line.
  for (const char* bad : {"§Step|2", "§unknown|1", "§", "§step|two", "§step", "§total|x", "§page|1", "§page|a|3",
                             "§count|1", "§batch|1|2", "§batch|x|2|run", "§pass", "§note", "§step|1.5"})
    busy.add(bad);
  EXPECT_EQ(busy.flow->current, 1);
  EXPECT_EQ(busy.activity->text(), activity);
  EXPECT_EQ(busy.pct->text(), pct);
  EXPECT_EQ(busy.sub->text(), "");
  EXPECT_TRUE(busy.batches->states.isEmpty());
  EXPECT_TRUE(busy.lines.isEmpty());
  busy.add("§step| +3 ");
  EXPECT_EQ(busy.flow->current, 3) << "integers may carry a sign and blanks";
}

}  // namespace
}  // namespace app::widgets
