// The statement page as built: its two screens, the header, banner and
// summary strip, the register bar and grid, the tick picture kept in step
// with the filters, and the progress line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStackedWidget>

#include "app/review/source_strip.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/flow_layout.h"
#include "app/statement_page/statement_view.h"
#include "app/theme/theme.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/steps_bar.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/support/window_fixture.h"

using app::main::MainWindow;
using namespace statement_page_fixture;
using Ids = std::vector<int>;

namespace {

// Spells a layout out in order, so that a test can compare it with one list: a push button gives
// its text, an item without a widget gives "|", and any other widget gives its class name. A
// hidden widget still counts, because it stays in its layout.
QStringList layout_texts(QLayout* layout) {
  QStringList out;
  for (int i = 0; i < layout->count(); ++i) {
    QWidget* w = layout->itemAt(i)->widget();
    if (auto* b = qobject_cast<QPushButton*>(w)) out << b->text();
    else if (w == nullptr) out << "|";
    else out << w->metaObject()->className();
  }
  return out;
}

// Each test gets a freshly built window with no statement in it. Tests about the built state check
// it straight away; the others call load() first.
class StatementPage : public WindowTest {
 protected:
  MainWindow& w() { return *window; }
  void SetUp() override { open_window(); }
  // The ticked rows as the grid pictures them: one (first, last) per range.
  std::vector<std::pair<int, int>> picture() {
    std::vector<std::pair<int, int>> out;
    // Ticks cover whole rows, so a range has to run from column 0 to column 9 and only its rows
    // are returned. The ranges come in the order the selection model holds them, unsorted, and the
    // expected lists depend on that order.
    for (const QItemSelectionRange& r : w().line_table().table()->selectionModel()->selection()) {
      EXPECT_EQ(r.left(), 0);
      EXPECT_EQ(r.right(), 9);
      out.emplace_back(r.top(), r.bottom());
    }
    return out;
  }
};

}  // namespace

TEST_F(StatementPage, StartsOnTheEmptyScreen) {
  EXPECT_EQ(w().frame().st_stack->count(), 2);
  EXPECT_EQ(w().frame().st_stack->currentIndex(), 0);
  EXPECT_EQ(w().opening().drop_zone()->objectName(), "Drop");
  EXPECT_EQ(w().opening().recent_box()->objectName(), "Panel");
  EXPECT_EQ(w().opening().recent_rows()->count(), 0);
  // Collects the texts of all labels in the drop zone, so the checks below don't depend on which
  // label holds which sentence or on their order.
  const QStringList labels = [&] {
    QStringList out;
    for (auto* l : w().opening().drop_zone()->findChildren<QLabel*>()) out << l->text();
    return out;
  }();
  EXPECT_TRUE(labels.contains("Drop a bank statement here"));
  EXPECT_TRUE(labels.contains(QString::fromUtf8("A PDF (typed or scanned) or an Excel / CSV download from any Indian "
                                                "bank. Korvane reads every line, checks the running balance and "
                                                "matches it with Tally.\nNothing is written to Tally until you "
                                                "choose Post.")));
  const auto buttons = w().opening().drop_zone()->findChildren<QPushButton*>();
  // Stops the test here when the count is wrong, since buttons[0] is read next.
  ASSERT_EQ(buttons.size(), 1);
  EXPECT_EQ(buttons[0]->text(), QString::fromUtf8("Choose statement(s)…"));
  EXPECT_TRUE(buttons[0]->property("primary").toBool());

  // "All history" goes to the History page.
  QPushButton* all = w().opening().recent_box()->findChildren<QPushButton*>().value(0);
  // value(0) gives a null pointer when the box has no button, so this has to stop the test before
  // the pointer is used.
  ASSERT_TRUE(all);
  EXPECT_EQ(all->text(), "All history");
  all->click();
  EXPECT_EQ(w().frame().stack->currentWidget(), w().page_widget(4));
}

TEST_F(StatementPage, HeaderBannerAndSummaryAsBuilt) {
  // "Batch" is in the list although the next check finds it hidden: the layout keeps its place,
  // and showing the button needs no rebuilding. The leading "QLabel" is a plain label, named by
  // its class.
  EXPECT_EQ(layout_texts(w().statement_view().head_actions()),
            (QStringList{"QLabel", "Batch", QString::fromUtf8("Open another…"), "Notes", "More", "Post to Tally"}));
  EXPECT_TRUE(w().statement_view().b_batch()->isHidden());
  EXPECT_TRUE(w().statement_view().b_post()->property("primary").toBool());
  // isHidden() asks whether the widget itself was hidden, so the result does not depend on whether
  // the window or the stacked page around it is showing.
  for (QWidget* hidden :
       {static_cast<QWidget*>(w().statement_view().meta()), static_cast<QWidget*>(w().statement_view().qline()),
        static_cast<QWidget*>(w().statement_view().bline()), static_cast<QWidget*>(w().statement_view().pline()),
        static_cast<QWidget*>(w().statement_view().banner()), static_cast<QWidget*>(w().statement_view().c_diff())})
    EXPECT_TRUE(hidden->isHidden()) << hidden->objectName().toStdString();
  // With the Ignored policy a label's size hint has no say in the width, so a long file name or
  // message cannot force the page wider than its window.
  for (QLabel* line : {w().statement_view().h1(), w().statement_view().meta(), w().statement_view().qline(),
                       w().statement_view().bline(), w().statement_view().pline()})
    EXPECT_EQ(line->sizePolicy().horizontalPolicy(), QSizePolicy::Ignored);
  // Data is shown as text, never as mark-up.
  EXPECT_EQ(w().statement_view().h1()->textFormat(), Qt::PlainText);
  EXPECT_EQ(w().statement_view().banner_text()->textFormat(), Qt::PlainText);
  EXPECT_EQ(w().line_table().no_rows_text()->textFormat(), Qt::PlainText);

  QStringList entries;
  // Separators are written as "-", so the grouping of the menu is checked along with its entries
  // and their order.
  for (QAction* a : w().statement_view().b_more()->menu()->actions()) entries << (a->isSeparator() ? "-" : a->text());
  EXPECT_EQ(entries, (QStringList{"Show deleted lines / restore", QString::fromUtf8("Excel / CSV columns…"), "-",
                                  QString::fromUtf8("Edit the current bank line…  (F2 · Shift+double-click)"),
                                  QString::fromUtf8("Add a missing line above the current line…"),
                                  "Remove the current added line", "-",
                                  QString::fromUtf8("Error report as Excel file…"), "Open reports folder"}));

  EXPECT_EQ(w().statement_view().c_total()->l->text(), "Lines read");
  EXPECT_EQ(w().statement_view().c_needs()->l->text(), "Need your attention");
  EXPECT_EQ(w().statement_view().c_diff()->l->text(), "Difference");
  EXPECT_GE(w().statement_view().c_kvs()->minimumWidth(), 330);
  auto* strip = w().statement_view().summary_box()->layout();
  QStringList kinds;
  // Each item of the strip must be a widget: a spacer or nested layout would give a null pointer
  // here. A new spacer in the summary strip therefore means changing this loop as well.
  for (int i = 0; i < strip->count(); ++i) kinds << strip->itemAt(i)->widget()->objectName();
  EXPECT_EQ(kinds, (QStringList{"Fig", "VRule", "Fig", "VRule", "Fig", "VRule", "Fig",
                                w().statement_view().c_kvs()->objectName(), "Fig"}));
}

TEST_F(StatementPage, BannerButtonRunsItsActionOnlyWhenSet) {
  w().statement_view().banner_btn()->click();  // nothing set: nothing happens
  int runs = 0;
  // The view keeps this callable, which refers to the local counter, so it must not be run once
  // the test body has ended.
  w().statement_view().banner_action() = [&] { ++runs; };
  w().statement_view().banner_btn()->click();
  EXPECT_EQ(runs, 1);
}

TEST_F(StatementPage, StatementLinksSetTheProgressFilter) {
  load(w());
  // Emits the label's signal directly, as a click on the link would. The link's address is the
  // progress key itself, and it has to reach both the proxy and the combo box.
  w().statement_view().qline()->linkActivated("missing");
  EXPECT_EQ(w().line_table().proxy()->prog, "missing");
  EXPECT_EQ(w().line_table().f_prog()->currentData(), "missing");
  w().statement_view().pline()->linkActivated("unmapped");
  EXPECT_EQ(w().line_table()._vis_ids(), (Ids{2, 3, 6, 10}));
  w().statement_view().bline()->linkActivated("missing");
  EXPECT_EQ(w().line_table()._vis_ids(), (Ids{5}));
}

TEST_F(StatementPage, RegisterBarAsBuilt) {
  QStringList keys, bases;
  for (auto* b : w().line_table().chips()->buttons()) {
    keys << b->property("key").toString();
    bases << b->property("base").toString();
  }
  // The group returns its buttons in the order they were added, so this fixes both the set of
  // chips and their sequence. bases is filled in the same loop, which makes bases[1] the wording
  // of "topost".
  EXPECT_EQ(keys, (QStringList{"all", "topost", "intally", "attention", "missing", "needs", "ready", "review",
                               "probable", "matched", "reconciled", "skipped"}));
  EXPECT_EQ(bases[1], "To post in Tally");
  for (const char* group : {"topost", "intally", "attention"}) {
    EXPECT_TRUE(w().line_table().chip_btns().at(group)->property("big").toBool()) << group;
    EXPECT_FALSE(w().line_table().chip_btns().at(group)->icon().isNull()) << group;
  }
  EXPECT_FALSE(w().line_table().chip_btns().at("all")->property("big").toBool());
  EXPECT_TRUE(w().line_table().chip_btns().at("all")->isChecked());
  EXPECT_EQ(w().line_table().dirs()->checkedButton()->property("key"), "all");
  EXPECT_EQ(w().line_table().search()->placeholderText(), "Search narration, ledger or amount   (Ctrl+F)");
  EXPECT_TRUE(w().line_table().fpanel()->isHidden());
  EXPECT_EQ(w().line_table().fwide(), false);

  // The Filters button only shows and hides the panel.
  load(w());
  w().line_table().b_filters()->click();
  EXPECT_FALSE(w().line_table().fpanel()->isHidden());
  w().line_table().b_filters()->click();
  EXPECT_TRUE(w().line_table().fpanel()->isHidden());
  // Opening and closing the panel must leave the filters alone, so all eleven lines of the loaded
  // statement are still listed.
  EXPECT_EQ(w().line_table()._vis_ids().size(), 11u);
}

TEST_F(StatementPage, RegisterBarAndQuickRowFollowTheWidth) {
  // Gives a widget's place in the register bar as row, column, row span and column span. The
  // widget must be in the grid: for an unknown index getItemPosition leaves the four numbers
  // unset.
  const auto cell = [&](QWidget* widget) {
    int row, col, rspan, cspan;
    w().line_table().fgrid()->getItemPosition(w().line_table().fgrid()->indexOf(widget), &row, &col, &rspan, &cspan);
    return std::vector<int>{row, col, rspan, cspan};
  };
  // Before the window is laid out the bar is in its stacked form: the chips fill row 0 across both
  // columns, and the search box fills row 1 below them.
  EXPECT_EQ(cell(w().line_table().chips_w()), (std::vector<int>{0, 0, 1, 2}));
  EXPECT_EQ(cell(w().line_table().search_w()), (std::vector<int>{1, 0, 1, 2}));
  // The arrangement weighs the room the shown page has against its texts.
  load(w());
  w().frame().st_stack->setCurrentIndex(1);
  w().line_table().fpanel()->show();
  w().show();
  const auto at_width = [&](int width) {
    w().resize(width, 860);
    // The new arrangement is made while events are handled, so the positions may be read only
    // after this call.
    QApplication::processEvents();
  };

  at_width(1760);
  // With enough room both parts share row 0, one column each, and the search box swaps its left
  // margin of 16 for 0 because the chips now stand there.
  EXPECT_EQ(cell(w().line_table().chips_w()), (std::vector<int>{0, 0, 1, 1}));
  EXPECT_EQ(cell(w().line_table().search_w()), (std::vector<int>{0, 1, 1, 1}));
  EXPECT_EQ(w().line_table().search_w()->layout()->contentsMargins(), QMargins(0, 6, 16, 4));
  EXPECT_TRUE(w().line_table().qwide());
  // Right after the choices, before the buttons.
  EXPECT_EQ(w().line_table().f_row2()->indexOf(w().line_table().f_prog()), 2);
  // The quick-range widget moves between two layouts and is in one at a time. When wide it is item
  // 3 of the second row, which then has 5 items, and the panel's vertical box no longer knows it
  // (-1).
  EXPECT_EQ(w().line_table().f_row2()->indexOf(w().line_table().f_quick_w()), 3);
  EXPECT_EQ(w().line_table().f_row2()->count(), 5);
  EXPECT_EQ(w().line_table().f_vbox()->indexOf(w().line_table().f_quick_w()), -1);

  at_width(1249);
  EXPECT_FALSE(w().line_table().qwide());
  // Going narrow again must undo the move exactly: the quick ranges return to index 2, ahead of
  // the message at 3, and the second row drops back to 4 items. Appending them at the end would
  // put them below the message.
  EXPECT_EQ(w().line_table().f_vbox()->indexOf(w().line_table().f_quick_w()), 2);
  EXPECT_EQ(w().line_table().f_vbox()->indexOf(w().line_table().f_msg()), 3);
  EXPECT_EQ(w().line_table().f_row2()->count(), 4);
  EXPECT_EQ(cell(w().line_table().search_w()), (std::vector<int>{1, 0, 1, 2}));
  EXPECT_EQ(w().line_table().search_w()->layout()->contentsMargins(), QMargins(16, 0, 16, 10));

  // Below 1760 px the quick-range row stays the panel's third row, whatever
  // the register bar does.
  at_width(1500);
  EXPECT_FALSE(w().line_table().qwide());
  EXPECT_EQ(w().line_table().f_vbox()->indexOf(w().line_table().f_quick_w()), 2);
}

TEST_F(StatementPage, GridAsBuilt) {
  EXPECT_EQ(w().line_table().table()->model(), w().line_table().proxy());
  EXPECT_EQ(w().line_table().proxy()->sourceModel(), w().line_table().model());
  EXPECT_EQ(w().line_table().table()->horizontalHeader(), w().line_table().hdr());
  EXPECT_EQ(w().line_table().table()->verticalHeader()->defaultSectionSize(), 34);
  EXPECT_EQ(w().line_table().hdr()->sectionSize(0), 40);
  EXPECT_EQ(w().line_table().hdr()->sectionResizeMode(2), QHeaderView::Stretch);
  EXPECT_EQ(w().line_table().hdr()->sectionResizeMode(0), QHeaderView::Fixed);
  EXPECT_EQ(w().line_table().hdr()->minimumSectionSize(), 36);
  // -1 means no column is sorted at the start, which is why the loaded lines below come in
  // statement order.
  EXPECT_EQ(w().line_table().hdr()->sortIndicatorSection(), -1);
  EXPECT_TRUE(w().line_table().no_rows()->isHidden());
  // As a child of the viewport the notice lies over the area of the rows and leaves the header
  // uncovered.
  EXPECT_EQ(w().line_table().no_rows()->parentWidget(), w().line_table().table()->viewport());
  EXPECT_TRUE(w().line_table().src()->isHidden());
  EXPECT_TRUE(w().line_table().foot()->text().isEmpty());

  load(w());
  EXPECT_EQ(w().line_table()._vis_ids(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));  // statement order
}

TEST_F(StatementPage, CompactDensityGivesLowerRows) {
  // SetUp has already opened a window with the default density. It is dropped and the setting
  // written before a second one is opened, so that the new grid is built with 28 px rows instead
  // of 34.
  window.reset();
  write_home("app_settings.json", R"({"density": "compact"})");
  EXPECT_EQ(open_window().line_table().table()->verticalHeader()->defaultSectionSize(), 28);
}

TEST_F(StatementPage, TicksOnLinesAFilterHidesAreDropped) {
  load(w());
  w().line_table().sel_ids() = {3, 7};
  w().line_table()._reselect();
  EXPECT_EQ(picture(), (std::vector<std::pair<int, int>>{{2, 2}, {6, 6}}));
  w().line_table().search()->setText("upi");  // hides line 7
  EXPECT_EQ(w().line_table().sel_ids(), (std::set<int>{3}));
  EXPECT_EQ(picture(), (std::vector<std::pair<int, int>>{{0, 0}}));
  w().line_table().search()->clear();
  EXPECT_EQ(w().line_table().sel_ids(), (std::set<int>{3}));
  EXPECT_EQ(picture(), (std::vector<std::pair<int, int>>{{2, 2}}));
}

TEST_F(StatementPage, TheTickPictureIsTheFewestRanges) {
  load(w());
  w().line_table().sel_ids() = {1, 2, 3, 6, 8};
  w().line_table()._reselect();
  EXPECT_EQ(picture(), (std::vector<std::pair<int, int>>{{0, 2}, {5, 5}, {7, 7}}));
  w().line_table().sel_ids() = {11};
  w().line_table()._reselect();
  EXPECT_EQ(picture(), (std::vector<std::pair<int, int>>{{10, 10}}));
  w().line_table().sel_ids() = {};
  w().line_table()._reselect();
  EXPECT_TRUE(picture().empty());
  // The flag has to be down once _reselect returns, also after the call that clears everything.
  EXPECT_FALSE(w().line_table().sel_sync());
}

TEST_F(StatementPage, FreshMappedTicksAreForgottenOnlyWhenSomethingIsTicked) {
  load(w());
  w().line_table().fresh_mapped() = {4};
  w().line_table()._filter({.dir = "in"});
  EXPECT_EQ(w().line_table().fresh_mapped(), (std::set<int>{4}));
  w().line_table().sel_ids() = {1};
  w().line_table()._filter({.dir = "all"});
  EXPECT_FALSE(w().line_table().fresh_mapped().has_value());
}

TEST_F(StatementPage, SettersKeepTheirControlsInStep) {
  load(w());
  w().line_table().set_progress_filter("notdone");
  EXPECT_EQ(w().line_table().f_prog()->currentText(), "Not posted (all)");
  w().line_table().set_progress_filter("nonsense");
  EXPECT_EQ(w().line_table().f_prog()->currentText(), "Any progress");
  // An unknown key makes the combo box fall back to its "Any progress" entry, but the proxy keeps
  // the key as given and no line matches it, so the list is empty.
  EXPECT_EQ(w().line_table().proxy()->prog, "nonsense");
  EXPECT_TRUE(w().line_table()._vis_ids().empty());

  int clicks = 0;
  QObject::connect(w().line_table().dirs(), &QButtonGroup::buttonClicked, [&] { ++clicks; });
  w().line_table().set_dir_filter("in");
  EXPECT_EQ(w().line_table().dirs()->checkedButton()->text(), "In");
  EXPECT_EQ(w().line_table().proxy()->dir, "in");
  // buttonClicked is not emitted when a button is checked from code, so a setter that moves the
  // buttons that way does not set off whatever listens for clicks.
  EXPECT_EQ(clicks, 0);
}

namespace {

// `n` lines whose progress keys follow `keys` in turn: each key n times.
std::vector<zel::models::Match> lines_of(const std::vector<std::pair<const char*, int>>& keys) {
  using namespace rows_fixtures;
  namespace rc = zel::reconcile;
  std::vector<zel::models::Match> out;
  int idx = 0;
  for (const auto& [key, n] : keys)
    for (int i = 0; i < n; ++i) {
      ++idx;
      auto t = line(idx, april(1), QStringLiteral("LINE %1").arg(idx), "10", "0", "100");
      // Copied into a string so that == compares the letters; on two char pointers it would
      // compare addresses. A key not named in this chain falls to the last branch and becomes a
      // line already in Tally.
      const std::string k = key;
      if (k == "missing") out.push_back(row(gap(idx, april(1), "10", "0"), rc::REVIEW));
      else if (k == "unmapped") out.push_back(row(t, rc::NEW_VOUCHER));
      else if (k == "mapped") out.push_back(row(t, rc::NEW_VOUCHER, "Rent"));
      else if (k == "posted")
        out.push_back(row(t, rc::ALREADY_RECONCILED, "", entry(april(1), "Payment", "1", "Rent", "[ZEL:AAAAAAAAAA]")));
      else out.push_back(row(t, rc::MATCHED, "", entry(april(1), "Payment", "1", "Rent")));
    }
  return out;
}

QString link(const char* key, const QString& colour, const char* label, int n) {
  // The first arg call fills %1 to %3 in one pass and leaves %4 for the count. The key is the
  // link's address, the same word the filter takes when the link is activated.
  return QStringLiteral("<a href='%1' style='color:%2;text-decoration:none'>%3 <b>%4</b></a>")
      .arg(key, colour, label)
      .arg(n);
}

}  // namespace

TEST_F(StatementPage, ProgressLine) {
  using app::theme::AMBER;
  using app::theme::CREDIT;
  using app::theme::DEBIT;
  using app::theme::INFO;
  using app::theme::TEXT_2;
  const QString dot = QString::fromUtf8(" &nbsp;·&nbsp; ");
  const QString dash = QString::fromUtf8(" &nbsp;—&nbsp; ");
  // These four links are shown even when their count is 0. Counts go in as unmapped, mapped,
  // posted and already in Tally.
  const auto four = [&](int u, int m, int p, int t) {
    return link("unmapped", AMBER, "Unmapped", u) + dot + link("mapped", INFO, "Mapped, not posted", m) + dot +
           link("posted", CREDIT, "Posted by Korvane", p) + dot + link("intally", TEXT_2, "Already in Tally", t);
  };

  load(w(), lines_of({{"unmapped", 12}, {"mapped", 3}, {"posted", 5}, {"intally", 80}}));
  w().line_table()._progress_line();
  // Done is posted plus already in Tally, 5 + 80 = 85 of 100. The amber part counts the 12
  // unmapped lines only; the 3 mapped ones are not done but need no more mapping.
  EXPECT_EQ(w().statement_view().pline()->text(), "Progress: " + four(12, 3, 5, 80) + dash +
                                                      "<b>85 of 100 done</b>, <span style='color:" + AMBER +
                                                      "'>12 still to map / add</span>");

  load(w(), lines_of({{"intally", 6}, {"mapped", 4}}));
  w().line_table()._progress_line();
  // Four mapped lines are still open, but none needs mapping or adding, so the amber part is left
  // out.
  EXPECT_EQ(w().statement_view().pline()->text(), "Progress: " + four(0, 4, 0, 6) + dash + "<b>6 of 10 done</b>");

  load(w(), lines_of({{"missing", 2}, {"posted", 1}}));
  w().line_table()._progress_line();
  // The link for missing lines comes first and appears only when there are some. They count in the
  // total (2 + 1 = 3) and as still to add.
  EXPECT_EQ(w().statement_view().pline()->text(),
            "Progress: " + link("missing", DEBIT, "Missing lines", 2) + dot + four(0, 0, 1, 0) + dash +
                "<b>1 of 3 done</b>, <span style='color:" + AMBER + "'>2 still to map / add</span>");

  load(w(), lines_of({{"posted", 2}, {"intally", 1}}));
  w().line_table()._progress_line();
  // When every line is done, the closing message in the credit colour replaces the "3 of 3" count.
  EXPECT_EQ(w().statement_view().pline()->text(),
            "Progress: " + four(0, 0, 2, 1) + dash + "<b style='color:" + CREDIT +
                QString::fromUtf8("'>✓ Complete: every In &amp; Out line is in Tally</b>"));

  // Deleted lines leave both the counts and the total. With all three gone the line reads 0 of 0
  // and must not claim to be complete, although nothing is left open.
  w().line_table().model()->deleted = {1, 2, 3};
  w().line_table()._progress_line();
  EXPECT_EQ(w().statement_view().pline()->text(), "Progress: " + four(0, 0, 0, 0) + dash + "<b>0 of 0 done</b>");

  load(w(), {});
  w().line_table()._progress_line();
  // A statement without any lines gives no text at all, unlike the one above whose lines were all
  // deleted.
  EXPECT_TRUE(w().statement_view().pline()->text().isEmpty());
}
