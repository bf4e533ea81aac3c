/*
 * Feeds hand-made rows to _build_txns and checks the statement lines, balances, warnings and
 * skipped rows that come out. A "new" row starts a line, "cont" rows below add to it, and a "cont"
 * row flagged lead belongs to the line after it. Opening, closing, totals and page rows are
 * filtered out on the way, so many cases differ only in one word, page number or figure. The last
 * part calls _fix_ocr_dates_by_value_date directly on finished lines, where only neighbouring
 * dates, source and value date matter.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/lines/lines.h"

namespace zel::extractor {
namespace {

using models::Box;
using models::Statement;
using models::StatementTxn;
using Rows = std::vector<std::shared_ptr<RowRecord>>;
using Cells = std::vector<std::pair<const char*, const char*>>;

Decimal dec(const char* text) { return Decimal::from_text(QString::fromLatin1(text)); }

const QDate MAY1(2025, 5, 1);

// Every "new" row gets the same date, so dates play no part in the builder tests. Box, confidences
// and source are left unset, and a test that needs them sets them on the returned row.
std::shared_ptr<RowRecord> row(const char* kind, Cells cells, const QString& text = QString(), int page = 1) {
  auto r = std::make_shared<RowRecord>();
  r->kind = QString::fromLatin1(kind);
  if (r->kind == QLatin1String("new")) r->date = MAY1;
  for (const auto& [key, value] : cells) r->cells[key] = value;
  r->text = text;
  // Without a text of its own the row's text is its cell values joined by spaces. A test passes
  // one where the text must differ from the cells or be of a known length.
  if (r->text.isEmpty())
    for (const auto& [key, value] : cells) r->text += QString::fromUtf8(value) + QLatin1Char(' ');
  r->text = r->text.trimmed();
  r->page = page;
  return r;
}

// A lead row is still a "cont" row; the flag alone turns it from the line above to the line below.
std::shared_ptr<RowRecord> lead(Cells cells) {
  auto r = row("cont", cells);
  r->lead = true;
  return r;
}

Statement built(const Rows& rows) {
  Statement st;
  _build_txns(st, rows);
  return st;
}

// The stray row has no line above it to join, so it vanishes without making a line. The second
// continuation cell, R9, lands in a ref the dated row left empty. Numbering starts at 1.
TEST(BuildTxns, GroupsWrappedLinesAndDropsRowsBeforeTheFirstLine) {
  const Statement st =
      built({row("cont", {{"narration", "stray"}}), row("new", {{"narration", "A1"}, {"debit", "10.00"}}),
             row("cont", {{"narration", "A2"}, {"ref", "R9"}}), row("new", {{"narration", "B"}, {"credit", "5.00"}})});
  ASSERT_EQ(st.txns.size(), 2u);
  EXPECT_EQ(st.txns[0]->narration, QStringLiteral("A1 A2"));
  EXPECT_EQ(st.txns[0]->ref, QStringLiteral("R9"));
  EXPECT_EQ(st.txns[0]->debit, dec("10.00"));
  EXPECT_EQ(st.txns[1]->credit, dec("5.00"));
  EXPECT_EQ(st.txns[1]->idx, 2);
}

TEST(BuildTxns, LeadRowsGoInFrontOfTheNextLine) {
  auto b = row("new", {{"narration", "B own"}, {"ref", "RB"}, {"debit", "1.00"}});
  b->box = Box{100, 50, 200, 60};
  // nconf holds the confidences of the narration's words, apart from conf, which covers the row.
  b->nconf = {90};
  auto x = lead({{"narration", "X part"}, {"ref", "RX"}, {"debit", "999.00"}, {"value_date", "02/05/2025"}});
  x->box = Box{90, 40, 150, 48};
  x->nconf = {50};
  // The toll-free notice is flagged lead too, yet its words reach neither line.
  const Statement st = built(
      {row("new", {{"narration", "A"}, {"credit", "1.00"}}), x, lead({{"narration", "Toll Free 1800-000-1111"}}), b});
  ASSERT_EQ(st.txns.size(), 2u);
  const StatementTxn& t = *st.txns[1];
  EXPECT_EQ(t.narration, QStringLiteral("X part B own"));
  // Text cells are joined with the lead row's part in front, unlike amounts, where one figure must
  // win.
  EXPECT_EQ(t.ref, QStringLiteral("RX RB"));
  // The dated row's own debit stands, and the lead row's 999.00 is not taken over it.
  EXPECT_EQ(t.debit, dec("1.00"));
  // The box is the union of both rows: the lead row gives left 90 and top 40, the dated row right
  // 200 and bottom 60.
  EXPECT_EQ(t.bbox, (Box{90, 40, 200, 60}));
  // The dated row has no value date, so the lead row fills it, read day first.
  EXPECT_EQ(t.value_date, QDate(2025, 5, 2));
  // The narration's words of both rows: their mean, and the least of them.
  EXPECT_EQ(t.raw.get("narr_conf")->get<double>(), 70.0);
  EXPECT_EQ(t.raw.get("narr_least_conf")->get<double>(), 50.0);
  // The lead rows stand directly under A, but none of their words are added to it.
  EXPECT_EQ(st.txns[0]->narration, QStringLiteral("A"));
}

// A balance printed over its date's line, its side under it, where OCR read
// the side on the date's line: the figure above is the line's balance.
TEST(BuildTxns, ALeadRowsBalanceTakesTheSideReadOnItsLine) {
  for (const char* side : {"CR", "DR"}) {
    auto x = lead({{"narration", "DEP TFR"}, {"balance", "37,95,687.61"}});
    x->source = QStringLiteral("ocr");
    // The balance cell holds a bare side and no figure, so it must not count as a balance that
    // shuts out the lead row's.
    auto b = row("new", {{"narration", "RTGS"}, {"credit", "1,000.00"}, {"balance", side}});
    b->source = QStringLiteral("ocr");
    const Statement st = built({row("new", {{"narration", "A"}, {"credit", "1.00"}}), x, b});
    ASSERT_EQ(st.txns.size(), 2u);
    ASSERT_TRUE(st.txns[1]->balance) << side;
    // CR keeps the figure positive and DR makes it negative. The Indian grouping 37,95,687.61
    // reads as 3795687.61.
    EXPECT_EQ(*st.txns[1]->balance, side == std::string("CR") ? dec("3795687.61") : dec("-3795687.61")) << side;
  }
}

// The dated row's own words say nothing of an opening; the lead row's do. Its 700.00 becomes the
// opening balance and the row makes no line, which leaves only y.
TEST(BuildTxns, LeadOpeningBalanceTextMakesTheNextLineAnOpeningRow) {
  Statement st = built({lead({{"narration", "Opening Balance"}}),
                        row("new", {{"narration", "x"}, {"balance", "700.00"}}, QStringLiteral("x 700.00")),
                        row("new", {{"narration", "y"}, {"debit", "1.00"}})});
  ASSERT_EQ(st.txns.size(), 1u);
  EXPECT_EQ(st.opening_balance, dec("700.00"));
}

// A brought-forward row above the statement's first line prints its opening,
// and so does one under its last (printed newest first); one between lines
// (a scan's date filled in from the line above) is a page's, carried from
// the page before, however its figures read.
TEST(BuildTxns, OnlyABroughtForwardRowAboveTheFirstLineGivesTheOpening) {
  // The row carries debit and credit figures as well, which must not turn it into a transaction.
  const auto brought_forward = [](const char* balance, int page) {
    return row("new", {{"narration", "B/F"}, {"debit", "4,250.00"}, {"credit", "6,125.00"}, {"balance", balance}},
               QString(), page);
  };
  const auto paid_in = [](const char* balance, int page) {
    return row("new", {{"narration", "NEFT IN"}, {"credit", "100.00"}, {"balance", balance}}, QString(), page);
  };
  const Statement first = built({brought_forward("1,000.00", 1), paid_in("1,100.00", 1)});
  EXPECT_EQ(first.opening_balance, dec("1000.00"));
  ASSERT_EQ(first.txns.size(), 1u);

  // Here nothing follows the brought-forward row, so it stands at the statement's older end and
  // its 1,000.00 is the opening.
  const Statement last = built({paid_in("1,100.00", 1), brought_forward("1,000.00", 1)});
  EXPECT_EQ(last.opening_balance, dec("1000.00"));

  const Statement between =
      built({paid_in("1,100.00", 1), brought_forward("9,999.00", 2), paid_in("1,200.00", 2)});
  // The row between lines gives no opening and makes no line either, so 9,999.00 appears nowhere
  // and the two payments remain.
  EXPECT_FALSE(between.opening_balance.has_value());
  EXPECT_EQ(between.txns.size(), 2u);
}

// Had the 9.00 of the sub-total or brought-forward row been taken as a continuation, it would have
// filled A's empty balance. The balance must therefore stay unset, not just the narration
// unchanged.
TEST(BuildTxns, SkipAndOpeningContinuationRowsAddNothing) {
  const Statement st =
      built({row("new", {{"narration", "A"}, {"debit", "1.00"}}), row("cont", {{"other", "Page 2 of 5"}}),
             row("cont", {{"narration", "Sub Total"}, {"balance", "9.00"}}),
             row("cont", {{"narration", "Balance B/F"}, {"balance", "9.00"}})});
  ASSERT_EQ(st.txns.size(), 1u);
  EXPECT_EQ(st.txns[0]->narration, QStringLiteral("A"));
  EXPECT_FALSE(st.txns[0]->balance.has_value());
}

// Under a page's carried-forward, totals or closing row the page's table has
// ended: what the page prints below it (its summary, the bank's notices) is
// no narration, while the line's tail printed on the next page is, a page
// number above it or not.
TEST(BuildTxns, ATotalsRowUnderAPagesLinesEndsTheLineOnThatPage) {
  // The last entry is a bare page number, which ends the page's table just as the totals rows do.
  const std::vector<const char*> totals = {"CARRIED FORWARD : 4,321.00", "Page Total 1.00", "Closing Balance 4,321.00",
                                           "Page 1 of 2"};
  for (const char* total : totals) {
    SCOPED_TRACE(total);
    // Once the total is met, the summary with its 9,999.00 and the notice are left out, being on
    // page 1 as well. The change to page 2 lets continuation rows count again: the page number is
    // skipped and "tail" joins A, which is still the open line.
    const Statement st = built({row("new", {{"narration", "A"}, {"debit", "1.00"}, {"balance", "4,321.00"}}),
                                row("cont", {{"narration", "wrapped"}}), row("cont", {{"narration", total}}),
                                row("cont", {{"narration", "Page Summary Dr Count 6"}, {"debit", "9,999.00"}}),
                                row("cont", {{"narration", "Check every line with care"}}),
                                row("cont", {{"other", "Page 2 of 2"}}, QString(), 2),
                                row("cont", {{"narration", "tail"}}, QString(), 2),
                                row("new", {{"narration", "B"}, {"credit", "5.00"}}, QString(), 2)});
    ASSERT_EQ(st.txns.size(), 2u);
    EXPECT_EQ(st.txns[0]->narration, QStringLiteral("A wrapped tail"));
    EXPECT_EQ(st.txns[1]->narration, QStringLiteral("B"));
  }
}

TEST(BuildTxns, ContinuationFillsEmptyCellsAndCarriesItsLowConfidence) {
  // _lowconf is no printed cell: it names the cell whose reading was unsure, and the name must
  // travel with the figure when a continuation fills the line.
  auto cont = row("cont", {{"narration", "more"}, {"debit", "1,000.00"}, {"_lowconf", "debit"}});
  const Statement st = built({row("new", {{"narration", "A"}, {"balance", "5,000.00"}}), cont});
  ASSERT_EQ(st.txns.size(), 1u);
  EXPECT_EQ(st.txns[0]->debit, dec("1000.00"));
  EXPECT_EQ(st.txns[0]->note, QStringLiteral("OCR unsure of debit"));
  // raw keeps no debit, because the dated row printed none; the figure taken from the continuation
  // shows in the parsed field alone.
  EXPECT_FALSE(st.txns[0]->raw.contains("debit"));
}

// The line's box and confidence describe its place on its own page, so a row on the next page must
// not touch them, though its words still belong to the narration.
TEST(BuildTxns, ContinuationOnTheNextPageWidensNoBoxButAddsNarration) {
  auto a = row("new", {{"narration", "A"}, {"debit", "1.00"}});
  a->box = Box{10, 10, 20, 20};
  a->conf = {90};
  auto same = row("cont", {{"narration", "same"}});
  same->box = Box{5, 21, 25, 30};
  same->conf = {70};
  auto next = row("cont", {{"narration", "next"}}, QString(), 2);
  next->box = Box{0, 0, 500, 500};
  next->conf = {10};
  next->nconf = {10};
  const Statement st = built({a, same, next});
  ASSERT_EQ(st.txns.size(), 1u);
  EXPECT_EQ(st.txns[0]->narration, QStringLiteral("A same next"));
  // The union of a and same only; the next page's 0..500 box would have swallowed the whole page.
  EXPECT_EQ(st.txns[0]->bbox, (Box{5, 10, 25, 30}));
  // The mean of 90 and 70. With the next page's 10 counted in, it would be about 56.7.
  EXPECT_EQ(st.txns[0]->ocr_conf, 80.0);
  // The narration's confidence does follow its words across the page: next is the one row here
  // with nconf, so its 10 is the mean.
  EXPECT_EQ(st.txns[0]->raw.get("narr_conf")->get<double>(), 10.0);
}

// A Cr balance is positive and a Dr balance negative. When the balance cell is missing, the credit
// column's figure serves as the opening.
TEST(BuildTxns, OpeningRowsGiveTheOpeningBalanceOnce) {
  const std::tuple<Cells, const char*> cases[] = {
      {{{"narration", "Opening Balance"}, {"balance", "10,000.00 Cr"}}, "10000.00"},
      {{{"narration", "Opening Balance"}, {"balance", "5,000.00 Dr"}}, "-5000.00"},
      {{{"narration", "Opening Balance"}, {"credit", "2,500.00"}}, "2500.00"},
  };
  for (const auto& [cells, expected] : cases) {
    Statement st = built({row("new", cells), row("new", {{"narration", "A"}, {"debit", "1.00"}})});
    EXPECT_EQ(st.opening_balance, dec(expected));
    ASSERT_EQ(st.txns.size(), 1u);
    // The opening row takes no number, so the first real line is still 1.
    EXPECT_EQ(st.txns[0]->idx, 1);
  }
  // An opening balance already known is not replaced by 9.00, but the row is still recognised and
  // makes no line.
  Statement st;
  st.opening_balance = dec("1.00");
  _build_txns(st, {row("new", {{"narration", "Opening Balance"}, {"balance", "9.00"}})});
  EXPECT_EQ(st.opening_balance, dec("1.00"));
  EXPECT_TRUE(st.txns.empty());
}

TEST(BuildTxns, ClosingBalanceLineIsDropped) {
  EXPECT_TRUE(built({row("new", {{"narration", "Closing Balance"}, {"balance", "9.00"}})}).txns.empty());
}

// A row printing only the balance of the line before it moved no money: a
// balance carried forward under words of its own. A line printing its
// amount cells, or another balance, stays a line.
TEST(BuildTxns, ARowWithoutAmountCellsRepeatingTheBalanceIsNoLine) {
  // The same row opens each case, closing at 9.00, and the row under test stands on the next page.
  const auto before = row("new", {{"narration", "A"}, {"debit", "1.00"}, {"balance", "9.00"}});
  const std::tuple<const char*, Cells, std::size_t> cases[] = {
      {"the balance alone, repeated", {{"narration", "FWD"}, {"balance", "9.00"}}, 1},
      {"zero amounts printed", {{"narration", "FEE WAIVED"}, {"debit", "0.00"}, {"balance", "9.00"}}, 2},
      {"another balance", {{"narration", "FWD"}, {"balance", "8.00"}}, 2},
  };
  for (const auto& [name, cells, lines] : cases) {
    const Statement st = built({before, row("new", cells, QString(), 2)});
    EXPECT_EQ(st.txns.size(), lines) << name;
  }
  EXPECT_EQ(built({row("new", {{"narration", "FWD"}, {"balance", "9.00"}})}).txns.size(), 1u)
      << "with no line before it, nothing shows what it repeats";
}

// The tail of a row cut by a page break, printed again under the next page's
// brought-forward row without a balance, is dropped only where the next
// line's balance follows from the one brought forward without it.
TEST(BuildTxns, ATailPrintedAgainUnderABroughtForwardRowIsDropped) {
  // The figures decide: 1,000.00 + 200.00 = 1,200.00 leaves no room for the tail's 550.00, so it
  // was counted before the break. With 1,750.00 the sum needs it, 1,000.00 + 550.00 + 200.00, and
  // the tail is a line of its own.
  const auto bf_undated = row("cont", {{"narration", "Balance B/F"}, {"balance", "1,000.00"}});
  const auto bf_dated = row("new", {{"narration", "Balance B/F"}, {"balance", "1,000.00"}});
  const auto tail = row("new", {{"narration", "TAIL"}, {"credit", "550.00"}});
  const auto next = [](const char* balance) {
    return row("new", {{"narration", "NEXT"}, {"credit", "200.00"}, {"balance", balance}});
  };
  const std::tuple<const char*, Rows, QStringList> cases[] = {
      {"under an undated B/F row", {bf_undated, tail, next("1,200.00")}, {"NEXT"}},
      {"under a dated B/F row", {bf_dated, tail, next("1,200.00")}, {"NEXT"}},
      {"the next balance needs it", {bf_undated, tail, next("1,750.00")}, {"TAIL", "NEXT"}},
      {"it prints its balance",
       {bf_undated, row("new", {{"narration", "TAIL"}, {"credit", "550.00"}, {"balance", "1,000.00"}}),
        next("1,200.00")},
       {"TAIL", "NEXT"}},
      {"no B/F row above it", {tail, next("1,200.00")}, {"TAIL", "NEXT"}},
  };
  for (const auto& [name, rows, narrations] : cases) {
    QStringList read;
    // The loop reads a member of a temporary Statement. Binding directly to that data member keeps
    // the whole object alive until the loop ends; going through a function that returns a
    // reference would not.
    for (const auto& t : built(rows).txns) read << t->narration;
    EXPECT_EQ(read, narrations) << name;
  }
}

// The expected result for one dated row: debit and credit are parsed by dec, so "0" means a zero
// amount, and an empty note means none is written.
struct AmountCase {
  Cells cells;
  const char* debit;
  const char* credit;
  const char* note;
};

// A mark inside the amount cell beats the drcr column, and brackets mean a debit. Without a
// readable side the amount goes to debit with a note. Filled debit and credit columns win over
// amount, but columns printed as 0.00 give way to it. A negative credit stays a credit without its
// sign, and a zero amount beside a balance counts as missing.
TEST(BuildTxns, AmountsSidesAndNotes) {
  const AmountCase cases[] = {
      {{{"amount", "1,500.00"}, {"drcr", "Dr."}}, "1500.00", "0", ""},
      {{{"amount", "1,500.00 Cr"}, {"drcr", "Dr"}}, "0", "1500.00", ""},
      {{{"amount", "(1,500.00)"}}, "1500.00", "0", ""},
      {{{"amount", "1,500.00"}, {"drcr", "?"}}, "1500.00", "0", "direction unknown"},
      {{{"debit", "0.00"}, {"credit", "0.00"}, {"amount", "750.00"}, {"drcr", "C"}}, "0", "750.00", ""},
      {{{"debit", "10.00"}, {"credit", "20.00"}, {"amount", "750.00"}}, "10.00", "20.00", ""},
      {{{"credit", "-300.00"}}, "0", "300.00", ""},
      {{{"balance", "12,000.00"}}, "0", "0", "amount missing"},
      {{{"amount", "0.00"}, {"balance", "12,000.00"}}, "0", "0", "amount missing"},
  };
  for (const auto& c : cases) {
    const Statement st = built({row("new", c.cells)});
    ASSERT_EQ(st.txns.size(), 1u);
    const StatementTxn& t = *st.txns[0];
    EXPECT_EQ(t.debit, dec(c.debit)) << t.raw.json().dump();
    EXPECT_EQ(t.credit, dec(c.credit)) << t.raw.json().dump();
    EXPECT_EQ(t.note, QString::fromLatin1(c.note)) << t.raw.json().dump();
  }
}

TEST(BuildTxns, RowWithoutAmountOrBalanceBecomesAWarningAndIsKeptAside) {
  // The 100 letters exceed the 80 that the warning quotes, so the cut is seen. They also differ
  // from the narration cell, which shows that the warning quotes the row's text.
  const QString text = QStringLiteral("x").repeated(100);
  auto dated = row("new", {{"narration", "nothing"}}, text, 3);
  dated->box = Box{40, 300, 300, 312};
  auto under = row("cont", {{"narration", "more"}}, QString(), 3);
  under->box = Box{40, 314, 560, 326};
  const Statement st = built({dated, under});
  EXPECT_TRUE(st.txns.empty());
  const QString warning = QStringLiteral("Page 3: row without amount or balance skipped: ") + text.left(80);
  EXPECT_EQ(st.warnings, QStringList{warning});
  ASSERT_EQ(st.skipped_rows.size(), 1u);
  const models::SkippedRow& skipped = st.skipped_rows[0];
  EXPECT_EQ(skipped.warning, warning);
  EXPECT_EQ(skipped.line->page, 3);
  EXPECT_EQ(skipped.line->date, MAY1);
  // The skipped line is still built in full: the row under it adds its narration and widens the
  // box to 560 across and 326 down.
  EXPECT_EQ(skipped.line->narration, QStringLiteral("nothing more"));
  EXPECT_EQ(skipped.line->bbox, (Box{40, 300, 560, 326}));
  // The dated row's own box is kept beside the widened one, without the continuation.
  EXPECT_EQ(skipped.dated_row, (Box{40, 300, 300, 312}));
}

TEST(BuildTxns, BalanceConfidenceRawAndDateNotes) {
  auto r = row("new", {{"date", "01/05/2025"},
                       {"narration", "A"},
                       {"debit", "5.00"},
                       {"balance", "1,234.50 Dr"},
                       {"_lowconf", "balance"}});
  r->conf = {90, 80, 95};
  r->guess = QStringLiteral("date not read");
  const Statement st = built({r});
  const StatementTxn& t = *st.txns[0];
  EXPECT_EQ(t.balance, dec("-1234.50"));
  // (90 + 80 + 95) / 3 = 88.33, kept to one decimal.
  EXPECT_EQ(t.ocr_conf, 88.3);
  // The notes are joined by "; ", the unsure cell before the date.
  EXPECT_EQ(t.note, QStringLiteral("OCR unsure of balance; DATE NOT READ - previous line's date used, check it"));
  // Compared as a whole dump, so the order of keys counts, with the narration last. The cells keep
  // their printed text, such as "1,234.50 Dr", and _lowconf is left out.
  EXPECT_EQ(t.raw.json().dump(), R"({"date":"01/05/2025","debit":"5.00","balance":"1,234.50 Dr","narration":"A"})");

  auto v = row("new", {{"narration", "B"}, {"credit", "5.00"}});
  v->guess = QStringLiteral("value date used");
  EXPECT_EQ(built({v}).txns[0]->note, QStringLiteral("transaction date not read - value date used"));
  // A row that carries no confidences counts as fully sure.
  EXPECT_EQ(built({row("new", {{"narration", "C"}, {"credit", "5.00"}})}).txns[0]->ocr_conf, 100.0);
}

// The stray bar goes, UP1 becomes UPI, and the space splitting the digits is closed. The source is
// set by hand because row() leaves it unset.
TEST(BuildTxns, OcrNarrationIsCleaned) {
  auto r = row("new", {{"narration", "|UP1/123456 789/SHOP"}, {"debit", "5.00"}});
  r->source = QStringLiteral("ocr");
  EXPECT_EQ(built({r}).txns[0]->narration, QStringLiteral("UPI/123456789/SHOP"));
}

// Makes a finished line rather than a row, since the date repair works on lines already built.
std::shared_ptr<StatementTxn> dated(QDate date, const QString& source, std::optional<QDate> value_date = {}) {
  auto t = std::make_shared<StatementTxn>();
  t->date = date;
  t->source = source;
  t->value_date = value_date;
  return t;
}

// 13 August cannot stand between 1 and 3 May, while the value date, 2 May, fits between them and
// replaces it.
TEST(FixOcrDatesByValueDate, ReplacesAnOutOfOrderScannedDate) {
  const QString ocr = QStringLiteral("ocr");
  std::vector<std::shared_ptr<StatementTxn>> txns = {
      dated({2025, 5, 1}, ocr), dated({2025, 8, 13}, ocr, QDate(2025, 5, 2)), dated({2025, 5, 3}, ocr)};
  _fix_ocr_dates_by_value_date(txns);
  EXPECT_EQ(txns[1]->date, QDate(2025, 5, 2));
  EXPECT_EQ(txns[1]->note, QStringLiteral("transaction date misread - value date used"));

  // Each list breaks one condition: the dates were not read by OCR, the misread line has no line
  // before it, or the value date, 2 June, fits no better between its neighbours.
  const std::vector<std::vector<std::shared_ptr<StatementTxn>>> untouched = {
      {dated({2025, 5, 1}, "text"), dated({2025, 8, 13}, "text", QDate(2025, 5, 2)), dated({2025, 5, 3}, "text")},
      {dated({2025, 8, 13}, ocr, QDate(2025, 5, 2)), dated({2025, 5, 3}, ocr)},
      {dated({2025, 5, 1}, ocr), dated({2025, 8, 13}, ocr, QDate(2025, 6, 2)), dated({2025, 5, 3}, ocr)},
  };
  // Copying the list copies pointers only, so the repair works on the same lines; their dates must
  // be saved first to have something to compare with.
  for (auto list : untouched) {
    std::vector<QDate> before;
    for (const auto& t : list) before.push_back(t->date);
    _fix_ocr_dates_by_value_date(list);
    for (std::size_t i = 0; i < list.size(); ++i) EXPECT_EQ(list[i]->date, before[i]);
  }
}

// The closing row and the row without figures are both gone before numbers are given, so C is 2,
// not 4.
TEST(BuildTxns, NumbersLinesWithoutGapsAfterDrops) {
  const Statement st =
      built({row("new", {{"narration", "A"}, {"debit", "1.00"}}),
             row("new", {{"narration", "Closing Balance"}, {"balance", "1.00"}}),
             row("new", {{"narration", "nothing"}}), row("new", {{"narration", "C"}, {"debit", "1.00"}})});
  ASSERT_EQ(st.txns.size(), 2u);
  EXPECT_EQ(st.txns[0]->idx, 1);
  EXPECT_EQ(st.txns[1]->idx, 2);
}

}  // namespace
}  // namespace zel::extractor
