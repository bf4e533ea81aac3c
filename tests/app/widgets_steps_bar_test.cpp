/*
 * Checks the four-button step bar from outside, through its button texts, tooltips, style sheets,
 * recorded states and click signal. set() hands over a state and a note for each step, and
 * set_compact() picks how much of them the buttons have room for; both end in the same rendering,
 * which also reads the theme's colours. Texts are compared with their doubled ampersands folded
 * back, since Qt takes a single one in a button text as a shortcut mark. The theme is shared by
 * the whole process, so a test that switches it has to switch it back.
 */
#include <gtest/gtest.h>

#include <QLabel>
#include <QSignalSpy>

#include "app/theme/theme.h"
#include "app/widgets/steps_bar.h"

namespace w = app::widgets;
namespace theme = app::theme;

namespace {

// What a button shows: its text with the doubled ampersands read back.
QString shown(const QPushButton* b) { return b->text().replace("&&", "&"); }

TEST(StepBar, StartsWithFourStepsToDo) {
  w::StepBar bar;
  EXPECT_EQ(bar.objectName(), "StepBar");
  ASSERT_EQ(bar.items.size(), 4);
  EXPECT_EQ(shown(bar.items[0]), " 1  Statement read");
  EXPECT_EQ(shown(bar.items[1]), " 2  Company & bank ledger");
  EXPECT_EQ(bar.items[1]->text(), " 2  Company && bank ledger");
  EXPECT_EQ(shown(bar.items[3]), " 4  Post to Tally");
  EXPECT_EQ(bar.state, QStringList(4, "todo"));
  EXPECT_EQ(bar.items[0]->objectName(), "Step");
  EXPECT_EQ(bar.findChildren<QLabel*>("StepArrow").size(), 3);
  EXPECT_EQ(bar.findChildren<QLabel*>("StepArrow")[0]->text(), QString::fromUtf8("\u203a"));
}

TEST(StepBar, MarksTitlesNotesAndTooltips) {
  w::StepBar bar;
  const QString n28 = "Acme Traders Pvt Ltd FY24-25";
  const QString long_note = "HDFC Bank OD A/c 502000123456";
  // The two lengths sit on either side of the limit: 28 characters are shown whole, while 29 are
  // cut to the first 26 plus an ellipsis. The tooltip below still carries the full note.
  ASSERT_EQ(n28.size(), 28);
  ASSERT_EQ(long_note.size(), 29);
  bar.set({{"done", "1,204 lines"}, {"done", n28}, {"now", long_note}, {"todo", ""}});
  EXPECT_EQ(shown(bar.items[0]), QString::fromUtf8(" \u2713  Statement read  \u00b7  1,204 lines"));
  EXPECT_EQ(shown(bar.items[1]), QString::fromUtf8(" \u2713  Company & bank ledger  \u00b7  ") + n28);
  EXPECT_EQ(shown(bar.items[2]), QString::fromUtf8(" 3  Map ledgers  \u00b7  ") + long_note.left(26) +
                                     QString::fromUtf8("\u2026"));
  EXPECT_EQ(shown(bar.items[3]), " 4  Post to Tally");
  EXPECT_EQ(bar.state, (QStringList{"done", "done", "now", "todo"}));

  EXPECT_EQ(bar.items[0]->toolTip(), "Step 1: Statement read - 1,204 lines  (done)");
  EXPECT_EQ(bar.items[1]->toolTip(), "Step 2: Company & bank ledger - " + n28 + "  (done)");
  EXPECT_EQ(bar.items[2]->toolTip(), "Step 3: Map ledgers - " + long_note + "  (do this now - click)");
  EXPECT_EQ(bar.items[3]->toolTip(), "Step 4: Post to Tally");
}

TEST(StepBar, CompactLevelsShortenTitlesAndDropNotes) {
  w::StepBar bar;
  bar.set({{"done", "March"}, {"now", "Acme & Co"}, {"todo", "12 to map"}, {"todo", ""}});
  bar.set_compact(1);
  EXPECT_EQ(shown(bar.items[0]), QString::fromUtf8(" \u2713  Statement read"));
  EXPECT_EQ(shown(bar.items[1]), " 2  Company & bank ledger");
  EXPECT_EQ(bar.items[1]->toolTip(), "Step 2: Company & bank ledger - Acme & Co  (do this now - click)");
  bar.set_compact(2);
  QStringList titles;
  // Each text starts with a blank, a one-character mark and two blanks, so the title begins at
  // position 4: " 2  Bank ledger" gives "Bank ledger".
  for (auto* b : bar.items) titles << shown(b).mid(4);
  EXPECT_EQ(titles, (QStringList{"Read", "Bank ledger", "Map", "Post"}));
  // Shorter still, the marks alone; the titles stay in the tooltips.
  for (int level : {3, 5}) {
    // Level 5 lies past the shortest form and must look the same as level 3.
    bar.set_compact(level);
    QStringList marks;
    for (auto* b : bar.items) marks << shown(b);
    EXPECT_EQ(marks, (QStringList{QString::fromUtf8(" \u2713"), " 2", " 3", " 4"})) << level;
    EXPECT_EQ(bar.items[1]->toolTip(), "Step 2: Company & bank ledger - Acme & Co  (do this now - click)") << level;
  }
  bar.set_compact(0);
  EXPECT_EQ(shown(bar.items[2]), QString::fromUtf8(" 3  Map ledgers  \u00b7  12 to map"));
}

TEST(StepBar, SameLevelRendersNothingAgain) {
  w::StepBar bar;
  bar.set({{"now", "x"}, {"todo", ""}, {"todo", ""}, {"todo", ""}});
  // A text set by hand shows whether the bar rendered: level 0 is already in force, so it
  // survives, while the change to level 1 writes over it.
  bar.items[0]->setText("left alone");
  bar.set_compact(0);
  EXPECT_EQ(bar.items[0]->text(), "left alone");
  bar.set_compact(1);
  EXPECT_EQ(shown(bar.items[0]), " 1  Statement read");
}

TEST(StepBar, ShortListChangesOnlyTheFirstButtons) {
  w::StepBar bar;
  bar.set({{"done", ""}, {"done", ""}, {"done", ""}, {"now", ""}});
  // Five entries for four buttons: the fifth is dropped. The single entry that follows changes
  // button 0 alone, so the other three keep the states given here.
  bar.set({{"now", "again"}, {"todo", ""}, {"done", ""}, {"done", ""}, {"done", "ignored"}});
  bar.set({{"done", ""}});
  EXPECT_EQ(bar.state, (QStringList{"done", "todo", "done", "done"}));
  bar.items[3]->setText("kept");
  // A change of level renders as many buttons as the last list had entries, here one, so the text
  // put on button 3 stays.
  bar.set_compact(2);
  EXPECT_EQ(shown(bar.items[0]), QString::fromUtf8(" \u2713  Read"));
  EXPECT_EQ(bar.items[3]->text(), "kept");
}

TEST(StepBar, ColoursComeFromTheThemeAtRenderTime) {
  w::StepBar bar;
  bar.set({{"done", ""}, {"now", ""}, {"todo", ""}, {"odd", ""}});
  const QString done = bar.items[0]->styleSheet();
  EXPECT_TRUE(done.contains("color: " + theme::CREDIT + ";"));
  EXPECT_TRUE(done.contains("background: " + theme::LEDGER_SOFT + ";"));
  EXPECT_TRUE(done.contains("border: 1px solid " + theme::LEDGER_LINE + ";"));
  EXPECT_TRUE(done.contains("font-weight: 700;"));
  EXPECT_TRUE(bar.items[1]->styleSheet().contains("background: " + theme::LEDGER_TINT + ";"));
  EXPECT_TRUE(bar.items[2]->styleSheet().contains("background: transparent;"));
  EXPECT_TRUE(bar.items[2]->styleSheet().contains("font-weight: 500;"));
  EXPECT_TRUE(bar.items[3]->styleSheet().contains("color: " + theme::MUTED + ";"));
  EXPECT_TRUE(bar.items[3]->styleSheet().contains("font-weight: 700;"));

  // Copied before the switch, because theme::use changes the value behind theme::LEDGER.
  const QString light_ledger = theme::LEDGER;
  theme::use("dark");
  EXPECT_TRUE(bar.items[1]->styleSheet().contains(light_ledger)) << "kept until rendered again";
  bar.set_compact(1);
  EXPECT_TRUE(bar.items[1]->styleSheet().contains("color: " + theme::LEDGER + ";"));
  EXPECT_FALSE(bar.items[1]->styleSheet().contains(light_ledger));
  theme::use("light");
}

TEST(StepBar, EveryStepReportsItsClick) {
  w::StepBar bar;
  bar.set({{"done", ""}, {"now", ""}, {"todo", ""}, {"todo", ""}});
  QSignalSpy clicked(&bar, &w::StepBar::clicked);
  for (auto* b : bar.items) b->click();
  ASSERT_EQ(clicked.count(), 4);
  // The signal counts steps from 0, unlike the tooltips, which count from 1. Steps done or still
  // to do report their clicks too.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(clicked[i][0].toInt(), i);
}

}  // namespace
