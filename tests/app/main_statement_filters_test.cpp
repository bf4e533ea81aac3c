// The statement page's filters on a real-shaped statement: the filter panel,
// the quick amount ranges, the register bar, their combinations, the readers
// of typed amounts and dates, the after-post view and the progress line.
#include <gtest/gtest.h>

#include <QBoxLayout>
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTest>
#include <QToolButton>
#include <functional>

#include "app/rows/rows.h"
#include "app/statement_page/line_filters_quick.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/flow_layout.h"
#include "app/statement_page/statement_view.h"
#include "app/theme/theme.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/support/window_fixture.h"
#include "zel/errors.h"

using app::main::MainWindow;
using namespace statement_page_fixture;
using Ids = std::vector<int>;

namespace {

// Matches the whole label exactly and returns the first hit below root; a label that is not found
// fails the test by name.
QPushButton* button_named(QWidget* root, const QString& text) {
  for (auto* b : root->findChildren<QPushButton*>())
    if (b->text() == text) return b;
  ADD_FAILURE() << "no button " << text.toStdString();
  return nullptr;
}

// Sets the box from code by the key stored with the entry, not by its visible text. An unknown key
// makes findData return -1, which leaves the box with no entry selected.
void choose(QComboBox* box, const char* key) { box->setCurrentIndex(box->findData(QString::fromLatin1(key))); }

void click_dir(MainWindow& w, const char* key) {
  for (auto* b : w.line_table().dirs()->buttons())
    if (b->property("key") == key) b->click();
}

// Every filter back to showing all lines, as a fresh page has it.
void reset(MainWindow& w) {
  // The search and the panel boxes are emptied before the chip is pressed. The order matters for
  // the progress box: while it stands on "notdone", the "all" chip keeps that view instead of
  // showing every line.
  w.line_table().search()->clear();
  for (QLineEdit* box : {w.line_table().f_min(), w.line_table().f_max(), w.line_table().f_exact(), w.line_table().f_from(), w.line_table().f_to()}) box->clear();
  for (QComboBox* box : {w.line_table().f_status(), w.line_table().f_ledger(), w.line_table().f_prog()}) box->setCurrentIndex(0);
  w.line_table().chip_btns().at("all")->click();
  click_dir(w, "all");
  // clear() does not count as typing for a QLineEdit, so a strict bound left by a quick range is
  // switched off by hand.
  w.line_table().strict() = false;
  // Comes last because the emptied panel boxes take effect only when the panel is applied.
  w.line_table().apply_filters();
}

// Types into a panel box as a user would (so a quick range's strict bound ends).
void type(QLineEdit* box, const QString& text) {
  // With everything selected, insert or backspace replaces the old content instead of adding to
  // it. On a box that is already empty, backspace changes nothing.
  box->selectAll();
  if (text.isEmpty())
    box->backspace();
  else
    box->insert(text);
}

// Gives each test a freshly loaded window and drives the panel through its own buttons, so the
// path from click to filtered list is tested too. The helpers are public because the lambdas in
// Case call them through a plain StatementFilters reference.
class StatementFilters : public WindowTest {
 public:
  MainWindow& w() { return *window; }
  void SetUp() override {
    open_window();
    load(w());
  }

 public:
  void apply() { button_named(w().line_table().fpanel(), "Apply filters")->click(); }
  void quick(const QString& label) { button_named(w().line_table().fpanel(), label)->click(); }
};

// One row of the filter table: act sets the filters up, and shown lists the ids expected to stay
// visible. The lists are compared as vectors, so the order of the lines counts as well.
struct Case {
  const char* what;
  std::function<void(StatementFilters&, MainWindow&)> act;
  Ids shown;
};

}  // namespace

TEST_F(StatementFilters, EachFilterQuickRangeAndCombinationNarrowsTheRegister) {
  using F = StatementFilters;
  using M = MainWindow;
  const std::vector<Case> cases = {
      {"nothing", [](F&, M&) {}, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
      // Quick ranges: the upper bound is left out, the last band keeps its bound.
      {"< 100", [](F& t, M&) { t.quick(QString::fromUtf8("< ₹100")); }, {3}},
      {"100-500", [](F& t, M&) { t.quick(QString::fromUtf8("₹100–500")); }, {10}},
      {"500-1k", [](F& t, M&) { t.quick(QString::fromUtf8("₹500–1k")); }, {2, 5, 7, 11}},
      {"1k-5k", [](F& t, M&) { t.quick(QString::fromUtf8("₹1k–5k")); }, {1, 6}},
      {"5k-10k", [](F& t, M&) { t.quick(QString::fromUtf8("₹5k–10k")); }, {}},
      {"10k-50k", [](F& t, M&) { t.quick(QString::fromUtf8("₹10k–50k")); }, {4, 8}},
      {"> 50k includes 50,000", [](F& t, M&) { t.quick(QString::fromUtf8("> ₹50k")); }, {9}},
      // Typed bounds are inclusive.
      {"min and max",
       [](F& t, M& w) {
         type(w.line_table().f_min(), "500");
         type(w.line_table().f_max(), "1,000");
         t.apply();
       },
       {2, 5, 6, 7, 11}},
      {"min only",
       [](F& t, M& w) {
         type(w.line_table().f_min(), QString::fromUtf8("₹ 12,000"));
         t.apply();
       },
       {4, 8, 9}},
      {"exact",
       [](F& t, M& w) {
         type(w.line_table().f_exact(), "500.00");
         t.apply();
       },
       {2, 5, 7}},
      {"exact and range together",
       [](F& t, M& w) {
         type(w.line_table().f_exact(), "500");
         type(w.line_table().f_max(), "499");
         t.apply();
       },
       {}},
      {"date range",
       [](F& t, M& w) {
         type(w.line_table().f_from(), "05-04-2026");
         type(w.line_table().f_to(), "10-04-2026");
         t.apply();
       },
       {5, 6, 7, 8, 9}},
      {"dates swapped, short year and slashes",
       [](F& t, M& w) {
         // The later date stands in the first box. The filter puts the two in order, so the result
         // equals the case above with 5 to 10 April.
         type(w.line_table().f_from(), "10/04/26");
         type(w.line_table().f_to(), "5-4-2026");
         t.apply();
       },
       {5, 6, 7, 8, 9}},
      {"from only, dots",
       [](F& t, M& w) {
         type(w.line_table().f_from(), "15.04.2026");
         t.apply();
       },
       {10, 11}},
      {"ledger assigned", [](F& t, M& w) { choose(w.line_table().f_ledger(), "set"), t.apply(); }, {1, 7, 9, 11}},
      {"no ledger yet", [](F& t, M& w) { choose(w.line_table().f_ledger(), "unset"), t.apply(); }, {2, 3, 4, 5, 6, 8, 10}},
      {"unmapped", [](F& t, M& w) { choose(w.line_table().f_prog(), "unmapped"), t.apply(); }, {2, 3, 6, 10}},
      {"mapped", [](F& t, M& w) { choose(w.line_table().f_prog(), "mapped"), t.apply(); }, {1, 7, 9, 11}},
      // A missing line is still to do: it stays among the lines not posted.
      {"not posted", [](F& t, M& w) { choose(w.line_table().f_prog(), "notdone"), t.apply(); }, {1, 2, 3, 5, 6, 7, 9, 10, 11}},
      {"posted", [](F& t, M& w) { choose(w.line_table().f_prog(), "posted"), t.apply(); }, {8}},
      {"in Tally", [](F& t, M& w) { choose(w.line_table().f_prog(), "intally"), t.apply(); }, {4}},
      {"missing", [](F& t, M& w) { choose(w.line_table().f_prog(), "missing"), t.apply(); }, {5}},
      {"status needs", [](F& t, M& w) { choose(w.line_table().f_status(), "needs"), t.apply(); }, {2, 3, 10}},
      {"status review", [](F& t, M& w) { choose(w.line_table().f_status(), "review"), t.apply(); }, {6}},
      {"status skipped", [](F& t, M& w) { choose(w.line_table().f_status(), "skipped"), t.apply(); }, {7}},
      {"chip to post", [](F&, M& w) { w.line_table().chip_btns().at("topost")->click(); }, {1, 2, 3, 9, 10, 11}},
      {"chip in Tally", [](F&, M& w) { w.line_table().chip_btns().at("intally")->click(); }, {4, 8}},
      {"chip attention", [](F&, M& w) { w.line_table().chip_btns().at("attention")->click(); }, {5, 6}},
      {"money in", [](F&, M& w) { click_dir(w, "in"); }, {1, 2, 5, 8, 10}},
      {"money out", [](F&, M& w) { click_dir(w, "out"); }, {3, 4, 6, 7, 9, 11}},
      {"search trimmed", [](F&, M& w) { w.line_table().search()->setText("  april "); }, {2, 4}},
      {"search for mark-up as text", [](F&, M& w) { w.line_table().search()->setText("<b>bonus"); }, {2}},
      {"search an amount as shown", [](F&, M& w) { w.line_table().search()->setText("25,000.00"); }, {4}},
      {"search an amount without paise", [](F&, M& w) { w.line_table().search()->setText("1,000"); }, {6}},
      {"chip, direction and min",
       [](F& t, M& w) {
         w.line_table().chip_btns().at("topost")->click();
         click_dir(w, "out");
         type(w.line_table().f_min(), "500");
         t.apply();
       },
       {9, 11}},
      {"quick range, not posted and money in",
       [](F& t, M& w) {
         choose(w.line_table().f_prog(), "notdone");
         click_dir(w, "in");
         // No Apply is needed after this, since a quick range filters at once. The range gives 2,
         // 5, 7 and 11, and money in leaves 2 and 5 of those.
         t.quick(QString::fromUtf8("₹500–1k"));
       },
       {2, 5}},
      {"dates, no ledger and search",
       [](F& t, M& w) {
         type(w.line_table().f_from(), "01-04-2026");
         type(w.line_table().f_to(), "08-04-2026");
         choose(w.line_table().f_ledger(), "unset");
         t.apply();
         // The search narrows the list as soon as its text changes, on top of the panel filters
         // already applied.
         w.line_table().search()->setText("upi");
       },
       {3}},
      {"a group chip survives the panel's Any status",
       [](F& t, M& w) {
         w.line_table().chip_btns().at("intally")->click();
         type(w.line_table().f_max(), "20000");
         t.apply();
       },
       {8}},
  };
  for (const Case& c : cases) {
    reset(w());
    // All cases run in one window, so a filter left over from the case before would spoil the
    // next. The ASSERT stops the run there and names the case about to start.
    ASSERT_EQ(w().line_table()._vis_ids(), (Ids{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11})) << "reset before " << c.what;
    c.act(*this, w());
    EXPECT_EQ(w().line_table()._vis_ids(), c.shown) << c.what;
    // A refused entry would leave the list unchanged and show a message, so a hidden message tells
    // that the filter was really accepted.
    EXPECT_TRUE(w().line_table().f_msg()->isHidden()) << c.what << ": " << w().line_table().f_msg()->text().toStdString();
  }
}

TEST_F(StatementFilters, ChipsAndTheStatusBoxFollowEachOther) {
  w().line_table().chip_btns().at("review")->click();
  EXPECT_EQ(w().line_table().f_status()->currentData(), "review");
  EXPECT_EQ(w().line_table()._vis_ids(), (Ids{6}));
  // "Any status" undoes a single status and checks "All" again.
  w().line_table().f_status()->setCurrentIndex(0);
  // Changing the box alone does nothing; the chip and the proxy follow when the panel is applied.
  apply();
  EXPECT_EQ(w().line_table().proxy()->status, "all");
  EXPECT_TRUE(w().line_table().chip_btns().at("all")->isChecked());
  // A status chosen in the panel checks its chip, even a hidden one.
  choose(w().line_table().f_status(), "probable");
  apply();
  EXPECT_TRUE(w().line_table().chip_btns().at("probable")->isChecked());
  EXPECT_EQ(w().line_table().proxy()->status, "probable");
  // Group chips put the box on "Any status".
  w().line_table().chip_btns().at("topost")->click();
  // A group has no entry of its own in the status box, so the box falls back to its first entry
  // while the proxy keeps the group.
  EXPECT_EQ(w().line_table().f_status()->currentIndex(), 0);
  EXPECT_EQ(w().line_table().proxy()->status, "topost");
}

// The page opens on the lines not done; the "In Tally" chip still counts the
// lines a press on it shows (4 matched, 8 reconciled), and that press shows them.
TEST_F(StatementFilters, TheInTallyChipCountsWhatItShows) {
  choose(w().line_table().f_prog(), "notdone");
  apply();
  w().statement_view().update_counts();
  EXPECT_EQ(w().line_table().chip_btns().at("intally")->text(), "In Tally  2");
  EXPECT_EQ(w().line_table().chip_btns().at("reconciled")->text(), "Reconciled  1");
  w().line_table().chip_btns().at("intally")->click();
  EXPECT_EQ(w().line_table()._vis_ids(), (Ids{4, 8}));
  // Lines in Tally are not among the lines not done, so the press has to leave that view or the
  // list would be empty.
  EXPECT_EQ(w().line_table().f_prog()->currentData(), "any");
}

// The chip that is on counts the lines the list shows. In the view of lines
// not done the first chip names that view and counts what it shows, and a
// press on it keeps it; a press on any other chip leaves it and shows the
// lines that chip counts; the first chip is then "All" for every line.
TEST_F(StatementFilters, TheChipThatIsOnCountsTheLinesShown) {
  auto& table = w().line_table();
  const auto on = [&] { return static_cast<QPushButton*>(table.chips()->checkedButton()); };
  // The count is the part after the last space, so "Not posted  9" gives 9 whatever the words
  // before it.
  const auto number = [](QPushButton* chip) { return chip->text().section(u' ', -1).toInt(); };
  choose(table.f_prog(), "notdone");
  apply();
  w().statement_view().update_counts();
  const int shown = static_cast<int>(table._vis_ids().size());
  // Nine of the eleven lines are not done, as 4 and 8 are already in the books. If all were shown,
  // the two views could not be told apart.
  ASSERT_LT(shown, 11);
  EXPECT_EQ(on()->text(), QStringLiteral("Not posted  %1").arg(shown));
  table.chip_btns().at("all")->click();
  EXPECT_EQ(static_cast<int>(table._vis_ids().size()), shown);
  EXPECT_EQ(table.f_prog()->currentData(), "notdone");
  // "all" stands last on purpose: the earlier presses have left the view of lines not done, so the
  // same chip now means every line.
  for (const char* key : {"intally", "topost", "attention", "all"}) {
    table.chip_btns().at(QLatin1String(key))->click();
    EXPECT_EQ(number(on()), static_cast<int>(table._vis_ids().size())) << key;
  }
  EXPECT_EQ(on()->text(), "All  11");
  EXPECT_EQ(table.f_prog()->currentData(), "any");
}

TEST_F(StatementFilters, ComboBoxesApplyNothingUntilApplied) {
  choose(w().line_table().f_ledger(), "set");
  // The ledger choice is still pending, so all eleven lines stay.
  EXPECT_EQ(w().line_table()._vis_ids().size(), 11u);
  // Return in the exact box applies every box of the panel.
  show_active();
  w().line_table().fpanel()->show();
  w().line_table().f_exact()->setFocus();
  QTest::keyClick(w().line_table().f_exact(), Qt::Key_Return);
  // The exact box is empty, so this result comes from the ledger choice made earlier, which Return
  // has now applied.
  EXPECT_EQ(w().line_table()._vis_ids(), (Ids{1, 7, 9, 11}));
}

TEST_F(StatementFilters, RefusalsNameTheFirstBadGroupAndChangeNothing) {
  type(w().line_table().f_min(), "1000");
  apply();
  // A minimum of 1000 is in force before any bad entry, which gives the refusals a filter they
  // must leave as it is.
  const Ids before = w().line_table()._vis_ids();
  // The groups are read in the order amounts, exact amount, dates, and the first bad one gives the
  // message. "abc" with "xyz" reports the amounts; "five" with 31-02-2026 reports the exact
  // amount.
  const struct {
    const char* min;
    const char* exact;
    const char* from;
    const char* message;
  } cases[] = {
      {"abc", "xyz", "", "Amounts: numbers only, e.g. 1,000 or 2500.50"},
      {"-5", "", "", "Amounts: numbers only, e.g. 1,000 or 2500.50"},
      {"Rs 500", "", "", "Amounts: numbers only, e.g. 1,000 or 2500.50"},
      {"1 000", "", "", "Amounts: numbers only, e.g. 1,000 or 2500.50"},
      {"10000000000001", "", "", "Amounts: numbers only, e.g. 1,000 or 2500.50"},
      {"1e400", "", "", "Amounts: numbers only, e.g. 1,000 or 2500.50"},
      {"", "five", "31-02-2026", "Exact amount: numbers only"},
      {"", "99999999999999999", "", "Exact amount: numbers only"},
      {"", "", "31-02-2026", "Dates: dd-mm-yyyy, e.g. 01-04-2026"},
      {"", "", "01.04.26", "Dates: dd-mm-yyyy, e.g. 01-04-2026"},
  };
  for (const auto& c : cases) {
    type(w().line_table().f_min(), c.min);
    type(w().line_table().f_exact(), c.exact);
    type(w().line_table().f_from(), c.from);
    apply();
    EXPECT_FALSE(w().line_table().f_msg()->isHidden()) << c.min << c.exact << c.from;
    EXPECT_EQ(w().line_table().f_msg()->text(), c.message) << c.min << c.exact << c.from;
    EXPECT_EQ(w().line_table().f_msg()->styleSheet(), "color:" + app::theme::DEBIT + ";");
    EXPECT_EQ(w().line_table()._vis_ids(), before);
    // The later rows empty the minimum box, yet the bound stays at 1000: a refusal in one group
    // keeps the valid changes of the others from taking effect too.
    EXPECT_EQ(w().line_table().proxy()->amin, zel::Decimal(1000));
  }
  // Once every box is readable again, applying takes the message away.
  type(w().line_table().f_min(), "");
  type(w().line_table().f_exact(), "");
  type(w().line_table().f_from(), "");
  apply();
  EXPECT_TRUE(w().line_table().f_msg()->isHidden());
}

// Entries may use Indian grouping, but what is written back is grouped in threes: 5,00,000 and
// 1,00,000 come back as 500,000 and 100,000, with the smaller in the minimum box.
TEST_F(StatementFilters, SwappedAmountsAreWrittenBackGroupedByThousands) {
  type(w().line_table().f_min(), "5,00,000");
  type(w().line_table().f_max(), "1,00,000");
  apply();
  EXPECT_EQ(w().line_table().f_min()->text(), "100,000");
  EXPECT_EQ(w().line_table().f_max()->text(), "500,000");
  EXPECT_EQ(w().line_table().proxy()->amin, zel::Decimal(100000));
  // As numbers 2500.50 is above 10, so they swap. The paise survive the rewriting, and a value
  // below a thousand gets no comma.
  type(w().line_table().f_min(), "2500.50");
  type(w().line_table().f_max(), "10");
  apply();
  EXPECT_EQ(w().line_table().f_min()->text(), "10");
  EXPECT_EQ(w().line_table().f_max()->text(), "2,500.50");
  // Dates swap in the filter only.
  type(w().line_table().f_from(), "20-04-2026");
  type(w().line_table().f_to(), "01-04-2026");
  apply();
  EXPECT_EQ(w().line_table().proxy()->dfrom, april(1));
  EXPECT_EQ(w().line_table().proxy()->dto, april(20));
  EXPECT_EQ(w().line_table().f_from()->text(), "20-04-2026");
}

// Blank text means no bound and differs from "0", which is a bound of zero. The largest amount
// taken is 10000000000000 itself; a hundredth more is refused.
TEST(StatementReaders, AmountsTheBoxesAccept) {
  const struct {
    const char* text;
    std::optional<const char*> value;  // none: refused
  } cases[] = {
      {"", std::nullopt},          {"   ", std::nullopt},        {"1,00,000", "100000"},
      {"₹ 1,000", "1000"},         {"2500.50", "2500.50"},       {"0", "0"},
      {"1e3", "1E+3"},             {"10000000000000", "10000000000000"}, {"0.5e-27", "5E-28"},
  };
  for (const auto& c : cases) {
    const auto got = app::statement_page::LineTable::_money_in(QString::fromUtf8(c.text));
    if (!c.value) {
      EXPECT_FALSE(got) << c.text;
    } else {
      ASSERT_TRUE(got) << c.text;
      // Comparing the text, not the value, also pins down the form: 2500.50 keeps its last zero
      // and 1e3 stays 1E+3.
      EXPECT_EQ(got->to_string(), *c.value) << c.text;
    }
  }
  // A comma is dropped as grouping but an inner space is refused, so "1,000" passes and "1 000"
  // does not. "nan" and "Infinity" are refused as well, since neither can serve as a bound.
  for (const char* bad : {"-5", "Rs 500", "1 000", "abc", "1.2.3", "nan", "Infinity", "10000000000000.01", "1e14",
                          "1e-999999999", "0.00000000000000000000000000001"})
    EXPECT_THROW(app::statement_page::LineTable::_money_in(QString::fromUtf8(bad)), zel::ValueError) << bad;
}

// Two-digit years turn over between 68 and 69: 68 is read as 2068 and 69 as 1969. Days and months
// may have one digit, and spaces around the date are ignored.
TEST(StatementReaders, DatesTheBoxesAccept) {
  const struct {
    const char* text;
    QDate date;
  } cases[] = {
      {"01-04-2026", QDate(2026, 4, 1)}, {"1-4-2026", QDate(2026, 4, 1)}, {"01/04/2026", QDate(2026, 4, 1)},
      {"1.4.2026", QDate(2026, 4, 1)},   {"01/04/26", QDate(2026, 4, 1)}, {"01-04-68", QDate(2068, 4, 1)},
      {"01-04-69", QDate(1969, 4, 1)},   {"31-12-99", QDate(1999, 12, 31)}, {"29-02-00", QDate(2000, 2, 29)},
      {" 05-04-2026 ", QDate(2026, 4, 5)},
  };
  for (const auto& c : cases) EXPECT_EQ(app::statement_page::LineTable::_date_in(c.text), c.date) << c.text;
  EXPECT_EQ(app::statement_page::LineTable::_date_in("  "), std::nullopt);
  // Dots need a four-digit year, so 01.04.26 fails although 01/04/26 is accepted. The two
  // separators must also agree, and a day that does not exist, such as 31 February, is refused
  // instead of rolling into March.
  for (const char* bad : {"01.04.26", "31-02-2026", "01-04-2026x", "01-04/2026", "2026-04-01", "01-04-026", "001-04-2026"})
    EXPECT_THROW(app::statement_page::LineTable::_date_in(bad), zel::ValueError) << bad;
}

TEST_F(StatementFilters, AdvancedFiltersAreDescribedAndCounted) {
  EXPECT_TRUE(w().line_table()._adv_desc().isEmpty());
  EXPECT_EQ(w().line_table().b_filters()->text(), "Filters");
  type(w().line_table().f_min(), "1000");
  type(w().line_table().f_max(), "5000");
  type(w().line_table().f_from(), "01-04-2026");
  apply();
  // Minimum and maximum together count as one filter and the dates as another, hence 2 for three
  // filled boxes.
  EXPECT_EQ(w().line_table().b_filters()->text(), QString::fromUtf8("Filters · 2"));
  EXPECT_EQ(w().line_table()._adv_desc(), (QStringList{QString::fromUtf8("amount 1,000.00 – 5,000.00"),
                                          QString::fromUtf8("dates 01-04-2026 to …")}));
  type(w().line_table().f_max(), "");
  type(w().line_table().f_exact(), "250000");
  choose(w().line_table().f_ledger(), "unset");
  choose(w().line_table().f_prog(), "mapped");
  choose(w().line_table().f_status(), "needs");
  type(w().line_table().f_from(), "");
  apply();
  // The descriptions come in a fixed order: exact amount, amount range, ledger, progress, status.
  // Here the exact amount is grouped the Indian way, as 2,50,000.00, and an open end of the range
  // reads "any".
  EXPECT_EQ(w().line_table()._adv_desc(),
            (QStringList{QString::fromUtf8("amount ₹2,50,000.00"), QString::fromUtf8("amount 1,000.00 – any"),
                         "no ledger yet", "mapped, not posted", "status needs ledger"}));
  // Five descriptions stand beside a count of 4, so the number on the button is not simply the
  // length of that list.
  EXPECT_EQ(w().line_table().b_filters()->text(), QString::fromUtf8("Filters · 4"));
  choose(w().line_table().f_prog(), "notdone");
  apply();
  EXPECT_TRUE(w().line_table()._adv_desc().contains("not posted"));
}

TEST_F(StatementFilters, QuickRangesFillTheBoxesAndTypingEndsTheStrictBound) {
  // The range puts its bounds into the ordinary boxes, where they look like typed ones. Only the
  // strict flag tells that exactly 1,000 is left out.
  quick(QString::fromUtf8("₹500–1k"));
  EXPECT_EQ(w().line_table().f_min()->text(), "500");
  EXPECT_EQ(w().line_table().f_max()->text(), "1,000");
  EXPECT_TRUE(w().line_table().proxy()->amax_strict);
  type(w().line_table().f_exact(), "");  // typing in Exact keeps the bound exclusive
  apply();
  EXPECT_TRUE(w().line_table().proxy()->amax_strict);
  // Moves the cursor to the end without selecting, so the 0 is added to "1,000". Commas are
  // ignored wherever they stand, so "1,0000" reads as 10000.
  w().line_table().f_max()->end(false);
  w().line_table().f_max()->insert("0");  // 1,0000: typed by the user
  apply();
  EXPECT_FALSE(w().line_table().proxy()->amax_strict);
  EXPECT_EQ(w().line_table().proxy()->amax, zel::Decimal(10000));

  quick(QString::fromUtf8("₹1k–5k"));
  w().line_table().f_max()->clear();  // emptied: the bound and its strictness go
  apply();
  EXPECT_EQ(w().line_table().proxy()->amax, std::nullopt);
  EXPECT_FALSE(w().line_table().proxy()->amax_strict);

  // A quick range empties the exact box; otherwise the 5 would still apply and no line could match
  // both. The top band has no maximum and therefore nothing to be strict about.
  type(w().line_table().f_exact(), "5");
  quick(QString::fromUtf8("> ₹50k"));
  EXPECT_TRUE(w().line_table().f_exact()->text().isEmpty());
  EXPECT_TRUE(w().line_table().f_max()->text().isEmpty());
  EXPECT_FALSE(w().line_table().strict());

  // Custom… leaves the minimum selected, so the next typing replaces it.
  button_named(w().line_table().fpanel(), QString::fromUtf8("Custom…"))->click();
  EXPECT_EQ(w().line_table().f_min()->selectedText(), "50,000");
}

// Whole thousands shorten to k, so 150000 becomes 150k, while 2500 is written out as 2,500. A band
// without a lower break starts with "<" and one without an upper break starts with ">".
TEST(QuickRangeTexts, LabelsAndShortForms) {
  using app::statement_page::band_label;
  using app::statement_page::short_break;
  EXPECT_EQ(short_break(100), "100");
  EXPECT_EQ(short_break(1000), "1k");
  EXPECT_EQ(short_break(150000), "150k");
  EXPECT_EQ(short_break(2500), "2,500");
  EXPECT_EQ(short_break(12345), "12,345");
  EXPECT_EQ(short_break(1234567), "1,234,567");
  EXPECT_EQ(band_label(std::nullopt, 2500), QString::fromUtf8("< ₹2,500"));
  EXPECT_EQ(band_label(2500, 125000), QString::fromUtf8("₹2,500–125k"));
  EXPECT_EQ(band_label(125000, std::nullopt), QString::fromUtf8("> ₹125k"));
}

namespace {
// Reads the quick row from left to right as texts. Whatever is neither a button nor a label, such
// as a divider, becomes "|", so its place is checked too.
QStringList quick_labels(MainWindow& w) {
  QStringList out;
  for (int i = 0; i < w.line_table().f_quick_row()->count(); ++i) {
    QWidget* item = w.line_table().f_quick_row()->itemAt(i)->widget();
    if (auto* b = qobject_cast<QPushButton*>(item)) out << b->text();
    else if (auto* l = qobject_cast<QLabel*>(item)) out << l->text();
    else out << "|";
  }
  return out;
}
}  // namespace

TEST_F(StatementFilters, StoredBreakPointsAndTheirDefaults) {
  // Splitting at commas works because no default label contains one; a break such as 2,500 would
  // not survive it.
  EXPECT_EQ(quick_labels(w()), QString::fromUtf8("Quick,< ₹100,₹100–500,₹500–1k,₹1k–5k,₹5k–10k,₹10k–50k,> ₹50k,"
                                                 "Custom…,|,Edit ranges…")
                                   .split(','));
  const std::vector<long long> defaults = {100, 500, 1000, 5000, 10000, 50000};
  // One unreadable entry discards the whole stored list in favour of the defaults, as does a list
  // with nothing above zero. Otherwise entries are cut to whole rupees, zeros dropped, repeats
  // merged and the rest sorted: 500, 100.9, 100 becomes 100, 500.
  const struct {
    const char* json;
    std::vector<long long> breaks;
  } cases[] = {
      {"5000", defaults},
      {"\"100, 500\"", defaults},
      {"[]", defaults},
      {"[100, \"ten\"]", defaults},
      {"[100, null]", defaults},
      {"[100, [5]]", defaults},
      {"[\"2.5\"]", defaults},
      {"[0, -5]", defaults},
      {"[1e30]", defaults},
      {"[500, 100.9, 100]", {100, 500}},
      {"[\"250\", 0, 250, 75]", {75, 250}},
  };
  for (const auto& c : cases) {
    w().preferences().settings["amount_breaks"] = nlohmann::ordered_json::parse(c.json);
    // The new setting counts at once, because _breaks works from the current preferences on each
    // call.
    EXPECT_EQ(w().line_table()._breaks(), c.breaks) << c.json;
  }
}

TEST_F(StatementFilters, EditingTheBreakPoints) {
  const std::string defaults_text = "100, 500, 1000, 5000, 10000, 50000";
  // Typed answers are judged more strictly than stored lists: a single zero refuses the whole
  // answer. "1,000" is split at the comma into 1 and 000, and 0.5 is cut to 0, so both are
  // refused. Of fifteen valid breaks the twelve smallest are kept.
  const struct {
    const char* answer;
    std::optional<std::vector<long long>> stored;  // none: refused, nothing stored
    const char* warning;
  } cases[] = {
      {"5000, 500, 500, ₹100", std::vector<long long>{100, 500, 5000}, nullptr},
      {"2500.75", std::vector<long long>{2500}, nullptr},
      {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15", std::vector<long long>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, nullptr},
      {"1,000", std::nullopt, "Enter at least one amount above zero."},
      {"", std::nullopt, "Enter at least one amount above zero."},
      {"0.5, 100", std::nullopt, "Enter at least one amount above zero."},
      {"abc", std::nullopt, "Enter whole rupee amounts separated by commas, e.g. 100, 500, 1000, 5000"},
      {"inf", std::nullopt, "Enter whole rupee amounts separated by commas, e.g. 100, 500, 1000, 5000"},
      {"100, 10000000000001", std::nullopt,
       "Enter whole rupee amounts separated by commas, e.g. 100, 500, 1000, 5000"},
  };
  for (const auto& c : cases) {
    // Starting without a stored value is what lets the check below prove that a refused answer
    // stored nothing.
    w().preferences().settings.erase("amount_breaks");
    // The replies are queued before the call because edit_ranges asks while it runs. A refused
    // answer needs a second reply to close the warning box.
    prompts.then(QString::fromUtf8(c.answer));
    if (c.warning) prompts.then(QMessageBox::Ok);
    w().line_table().edit_ranges();
    const auto& seen = prompts.seen();
    ASSERT_GE(seen.size(), 1u);
    if (c.warning) {
      EXPECT_EQ(seen.back().text, c.warning) << c.answer;
      EXPECT_EQ(seen.back().icon, QMessageBox::Warning);
      EXPECT_FALSE(w().preferences().settings.contains("amount_breaks")) << c.answer;
    } else {
      EXPECT_EQ(seen.back().title, "Quick amount ranges");
      EXPECT_EQ(w().preferences().settings["amount_breaks"].get<std::vector<long long>>(), *c.stored) << c.answer;
      EXPECT_EQ(w().line_table()._breaks(), *c.stored);
    }
  }
  // The replaced buttons are removed by deferred deletion, so those events are run now; until then
  // the old buttons could still be in the row. The first band is "< ₹1" from the twelve-break
  // answer, since the refused answers after it did not rebuild the row.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(quick_labels(w())[1], QString::fromUtf8("< ₹1"));
  // Cancel changes nothing.
  w().preferences().settings["amount_breaks"] = {7, 70};
  prompts.then(ScriptedPrompts::Cancel{});
  w().line_table().edit_ranges();
  EXPECT_EQ(prompts.seen().back().text, QString::fromUtf8("Break points in ₹, separated by commas:"));
  EXPECT_EQ(w().preferences().settings["amount_breaks"], nlohmann::ordered_json({7, 70}));
}

TEST_F(StatementFilters, AfterPostShowsWhatIsNotPostedAndOffersTheRest) {
  // No amount filter: the progress changes, and the search typed for the
  // lines before the posting no longer hides the remaining ones.
  w().frame().st_stack->setCurrentIndex(1);
  w().show();
  w().line_table().search()->setText("a");
  // The box fades its clear button in; the test goes on once it is there.
  for (auto* clear : w().line_table().search()->findChildren<QToolButton*>())
    ASSERT_TRUE(QTest::qWaitFor([clear] { return clear->property("opacity").toReal() >= 1; }, 60000));
  // Stands in for the moment a posting has finished: the page turns to the lines not done and
  // drops the old search.
  w().line_table()._after_post();
  EXPECT_EQ(w().line_table().f_prog()->currentData(), "notdone");
  EXPECT_EQ(w().line_table().search()->text(), "");
  EXPECT_EQ(w().line_table().proxy()->text, "");
  EXPECT_TRUE(w().line_table().f_msg()->isHidden());
  // The box fades its clear button out in its own time.
  for (auto* clear : w().line_table().search()->findChildren<QToolButton*>()) {
    // Either state will do, since the button may be hidden or merely faded to nothing.
    const auto gone = [clear] { return clear->isHidden() || clear->property("opacity").toReal() == 0; };
    EXPECT_TRUE(QTest::qWaitFor(gone, 60000)) << "an empty box shows no clear button";
  }

  // Unlike the first half, an amount range is now set. It is kept after posting, so unposted lines
  // may lie outside it and the page has to say so.
  type(w().line_table().f_min(), "1,000");
  type(w().line_table().f_max(), "5,000");
  type(w().line_table().f_from(), "01-04-2026");
  type(w().line_table().f_to(), "30-04-2026");
  apply();
  w().line_table()._after_post();
  // Shown: 1 and 6. Not posted elsewhere in April: 2, 3, 5 (missing), 7, 9, 10, 11.
  EXPECT_EQ(w().line_table()._vis_ids(), (Ids{1, 6}));
  EXPECT_FALSE(w().line_table().f_msg()->isHidden());
  EXPECT_FALSE(w().line_table().fpanel()->isHidden());
  EXPECT_EQ(w().line_table().f_msg()->text(), "7 more line(s) between 01-04-2026 and 30-04-2026 outside the amount range are not "
                               "posted yet. <a href='rest' style='color:" +
                                   app::theme::INFO + "'>Show them</a>");

  // Emits the label's own signal with the link's target, just as a click on "Show them" would.
  w().line_table().f_msg()->linkActivated("rest");
  EXPECT_TRUE(w().line_table().f_msg()->isHidden());
  EXPECT_TRUE(w().line_table().f_min()->text().isEmpty());
  EXPECT_FALSE(w().line_table().strict());
}

TEST_F(StatementFilters, AfterPostCountsOnlyWhatShowThemShows) {
  w().line_table().model()->deleted = {9};
  w().line_table().search()->setText("c");  // hides 3 (UPI/FUEL STATION/PAYTM) among others
  type(w().line_table().f_min(), "1,000");
  type(w().line_table().f_max(), "5,000");
  apply();
  w().line_table()._after_post();
  // The list and the note are copied before the link is pressed, because the press changes the
  // list and may clear the message.
  const Ids shown = w().line_table()._vis_ids();
  const std::string note = w().line_table().f_msg()->text().toStdString();
  w().line_table().f_msg()->linkActivated("rest");
  const std::size_t rest = w().line_table()._vis_ids().size() - shown.size();
  EXPECT_EQ(note.substr(0, note.find(' ')), std::to_string(rest)) << note;
  for (int id : w().line_table()._vis_ids()) EXPECT_NE(id, 9) << "a deleted line is offered";
}

TEST_F(StatementFilters, OnlyFromDateGivesNoBetweenPart) {
  type(w().line_table().f_min(), "1,000");
  type(w().line_table().f_max(), "5,000");
  type(w().line_table().f_from(), "05-04-2026");
  apply();
  w().line_table()._after_post();
  // Not posted from 5 April outside the range: 5 (missing), 7, 9, 10, 11.
  EXPECT_TRUE(w().line_table().f_msg()->text().startsWith("5 more line(s) outside the amount range are not posted yet."))
      << w().line_table().f_msg()->text().toStdString();
}
