/*
 * Checks how the words of a printed line become named cells, and how whole lines are then assigned
 * to the right transaction. The first groups place words horizontally against columns made by
 * with_cuts, and follow the cells through amount joining and amount recognition. The next ones
 * measure where a line starts against a column's cuts and gather word confidences. The LinesByCell
 * group uses shared Row records that are altered in place, so those tests inspect both the
 * returned list and their own input. The last test takes a page number's words out of a line
 * before it could be split.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include "zel/extractor/layout/cells.h"
#include "zel/extractor/layout/line_position.h"
#include "zel/extractor/layout/page_number_words.h"
#include "zel/extractor/layout/wrapped_cells.h"
#include "zel/extractor/lines/cell_ownership.h"

using namespace zel::extractor;
using nlohmann::ordered_json;

namespace {

// Every word gets the same height span, 100 to 110, so only the x values and the confidence can
// make two results differ.
Word word(const QString& text, double x0, double x1, double conf = 100.0) { return Word{text, x0, x1, 100, 110, conf}; }

// Columns with their cuts: cuts[k] lies between column k and k+1.
std::vector<Column> with_cuts(const QStringList& names, const std::vector<double>& cuts) {
  // Needs one cut fewer than there are names. The first column is open on the left and the last on
  // the right, so a single name needs no cut at all.
  std::vector<Column> cols;
  for (qsizetype k = 0; k < names.size(); ++k) {
    const double left = k == 0 ? OPEN_LEFT : cuts[std::size_t(k - 1)];
    const double right = k + 1 == names.size() ? OPEN_RIGHT : cuts[std::size_t(k)];
    // The cut edges double as the heading's own box, and the name as its label, since only the
    // cuts matter to these tests.
    cols.push_back(Column{names[k], left, right, names[k], left, right});
  }
  return cols;
}

// The five cuts give date below 98, narration 98 to 200, ref 200 to 290, debit 290 to 380, credit
// 380 to 470 and balance from 470 on. Most x values below are chosen against these spans.
const std::vector<Column> TABLE =
    with_cuts({"date", "narration", "ref", "debit", "credit", "balance"}, {98, 200, 290, 380, 470});

}  // namespace

TEST(Split, PlacementByCentre) {
  // Centre exactly on the ref|debit cut goes right; a hair left stays left.
  EXPECT_EQ(_split({word("X", 280, 300)}, TABLE), (ordered_json{{"debit", "X"}}));
  // The centre is (279.99 + 300) / 2 = 289.995, just under the cut at 290. A span therefore
  // includes its left edge and excludes its right one.
  EXPECT_EQ(_split({word("X", 279.99, 300)}, TABLE), (ordered_json{{"ref", "X"}}));
  // Keys in the order their columns first got a word; texts joined in line order.
  const CellMap cells = _split({word("UPI/123", 100, 150), word("01/01/2025", 30, 70), word("SHOP", 155, 190),
                                word("500.00", 340, 375), word("9,500.00", 520, 560)},
                               TABLE);
  // Comparing the dumped text pins the key order too: narration comes before date because UPI/123
  // is listed first, although date is the column further left.
  EXPECT_EQ(cells.dump(), ordered_json({{"narration", "UPI/123 SHOP"}, {"date", "01/01/2025"},
                                        {"debit", "500.00"}, {"balance", "9,500.00"}})
                              .dump());
  // No words, or no columns to put them in, gives an empty map rather than an error.
  EXPECT_TRUE(_split({}, TABLE).empty());
  EXPECT_TRUE(_split({word("X", 10, 20)}, {}).empty());
  // A word in no column's span is dropped.
  std::vector<Column> gap = with_cuts({"date", "narration"}, {98});
  // Narration now starts at 120 while date still ends at 98. The centre of "a" is 105, inside that
  // gap, and the centre of "b" is 135, inside narration.
  gap[1].left = 120;
  EXPECT_EQ(_split({word("a", 100, 110), word("b", 130, 140)}, gap), (ordered_json{{"narration", "b"}}));
}

TEST(Split, TextWordsLeftOfAnAmountGoToTheNearestTextColumnBefore) {
  // The centre of IMPS is 301, so by position alone it would be a debit. It ends at 310, before
  // the amount starts at 330, and so moves back to ref.
  EXPECT_EQ(_split({word("IMPS", 292, 310), word("1,250.00", 330, 370)}, TABLE),
            (ordered_json{{"ref", "IMPS"}, {"debit", "1,250.00"}}));
  // Only text left of the amount moves; here IMPS follows the figure and stays in the debit cell.
  EXPECT_EQ(_split({word("1,250.00", 292, 330), word("IMPS", 340, 370)}, TABLE),
            (ordered_json{{"debit", "1,250.00 IMPS"}}));
  // A slight overlap still counts as left of the amount: ending 0.4 past its start moves the word,
  // while 0.51 and 0.6 in the next two checks leave it in place.
  EXPECT_EQ(_split({word("IMPS", 292, 330.4), word("1,250.00", 330, 370)}, TABLE),
            (ordered_json{{"ref", "IMPS"}, {"debit", "1,250.00"}}));
  EXPECT_EQ(_split({word("IMPS", 292, 330.6), word("1,250.00", 330, 370)}, TABLE),
            (ordered_json{{"debit", "IMPS 1,250.00"}}));
  EXPECT_EQ(_split({word("IMPS", 292, 330.51), word("1,250.00", 330, 370)}, TABLE),
            (ordered_json{{"debit", "IMPS 1,250.00"}}));
  // The word keeps its place among the words: here it is the first word of the line.
  EXPECT_EQ(_split({word("IMPS", 292, 310), word("NEFT", 210, 250), word("1,250.00", 330, 370)}, TABLE).dump(),
            ordered_json({{"ref", "IMPS NEFT"}, {"debit", "1,250.00"}}).dump());
  // Number-like words stay; without a digit-bearing amount nothing moves.
  EXPECT_EQ(_split({word("INR", 292, 305), word("1,250.00", 310, 350), word("Dr", 355, 370)}, TABLE),
            (ordered_json{{"debit", "INR 1,250.00 Dr"}}));
  // None of the three words has a digit, so there is no amount to stand left of and even XYZ,
  // which is not number-like, stays.
  EXPECT_EQ(_split({word("INR", 292, 305), word("XYZ", 310, 330), word("Dr", 355, 370)}, TABLE),
            (ordered_json{{"debit", "INR XYZ Dr"}}));
  EXPECT_EQ(_split({word("XYZ", 292, 305), word("Dr", 355, 370)}, TABLE), (ordered_json{{"debit", "XYZ Dr"}}));
  // An amount column with no text column before it keeps the word.
  const std::vector<Column> amount_first = with_cuts({"debit", "narration"}, {200});
  EXPECT_EQ(_split({word("IMPS", 100, 120), word("1,250.00", 130, 170)}, amount_first),
            (ordered_json{{"debit", "IMPS 1,250.00"}}));
  // Schedule amount columns are amount columns too; amount columns between are skipped.
  const std::vector<Column> schedule = with_cuts({"date", "principal", "interest"}, {100, 200});
  // The centre of EMI is 211, inside interest. The column just before is principal, which holds
  // amounts itself, so the word goes one further back to date.
  EXPECT_EQ(_split({word("EMI", 202, 220), word("1,250.00", 230, 270)}, schedule),
            (ordered_json{{"date", "EMI"}, {"interest", "1,250.00"}}));
}

TEST(Split, LowConfidenceAmountCells) {
  // NEFT has the lowest confidence of the three but sits in a text column, so it must not be
  // reported.
  const CellMap cells = _split({word("NEFT", 100, 150, 30), word("500.00", 340, 375, 64.9),
                                word("9,500.00", 520, 560, 60)},
                               TABLE);
  // The column names are joined by a comma with balance ahead of debit, though the debit word came
  // first; the list does not follow the order of the cells.
  EXPECT_EQ(cells.dump(), ordered_json({{"narration", "NEFT"}, {"debit", "500.00"}, {"balance", "9,500.00"},
                                        {"_lowconf", "balance,debit"}})
                              .dump());
  // The limit is exclusive: 65 passes where 64.9 above was reported. With nothing to report the
  // key is absent, not empty.
  EXPECT_FALSE(_split({word("500.00", 340, 375, 65)}, TABLE).contains("_lowconf"));
  // A word moved out of an amount column is judged in its new column.
  EXPECT_FALSE(_split({word("IMPS", 292, 310, 10), word("1,250.00", 330, 370)}, TABLE).contains("_lowconf"));
}

TEST(Split, AmountCellsSpeltFromConfirmedShapes) {
  // Only amount cells every word of which the shapes confirm are named: the
  // debit's two words are not both confirmed, and a narration is no figure.
  const auto confirmed = [](const QString& text, double x0, double x1) { return Word{text, x0, x1, 100, 110, 90, true}; };
  // The words "5" and "00.00" both land in debit, but "5" lacks the confirmed mark, and one such
  // word is enough to keep the whole cell off the list.
  const CellMap cells = _split({confirmed("NEFT", 100, 150), word("5", 330, 336), confirmed("00.00", 338, 375),
                                confirmed("9,500.00", 520, 560)},
                               TABLE);
  EXPECT_EQ(cells.value("_confirmed", ""), "balance");
  EXPECT_FALSE(_split({word("500.00", 340, 375)}, TABLE).contains("_confirmed"));
}

TEST(JoinWrappedAmounts, AFigureJoinedFromTwoRowsIsNoLongerConfirmed) {
  // The tail on the next row was not spelt from confirmed shapes: the joined
  // debit is no longer what its shapes confirm; the balance still is.
  CellMap cells = {{"debit", "3,00,000."}, {"balance", "9,500.00"}, {"_confirmed", "balance,debit"}};
  // The first map is changed in place, and the result has one entry for the one cell that was
  // joined. The tail is appended without a blank, since "3,00,000." ends in its decimal point.
  EXPECT_EQ(_join_wrapped_amounts(cells, CellMap{{"debit", "00"}}).size(), 1u);
  EXPECT_EQ(cells.value("debit", ""), "3,00,000.00");
  EXPECT_EQ(cells.value("_confirmed", ""), "balance");
  // With debit the only name listed, removing it leaves nothing, and the key itself must go.
  CellMap only_debit = {{"debit", "3,00,000."}, {"_confirmed", "debit"}};
  _join_wrapped_amounts(only_debit, CellMap{{"debit", "00"}});
  EXPECT_FALSE(only_debit.contains("_confirmed"));
}

TEST(HasAmountCells, PrintedAmountsInBankAmountColumns) {
  // Two decimals are common to all of these. Grouping commas, a minus sign, brackets and a Cr or
  // Dr in either case, with or without a blank or a full stop, are optional.
  for (const char* yes : {"1,234.50 Cr", "(1,234.50)", "1234.50Dr.", "-500.00", "1,234.50 CR", "1,234.50 Dr.", "1,234.50 cR."})
    EXPECT_TRUE(has_amount_cells(ordered_json{{"credit", yes}})) << yes;
  // Each fails for one reason: a single decimal, no decimals, a currency sign or "Rs." in front,
  // no text, or a suffix that is neither Cr nor Dr.
  for (const char* no : {"1,234.5", "500", "\u20b9100.00", "Rs. 100.00", "", "1,234.50 Xr"})
    EXPECT_FALSE(has_amount_cells(ordered_json{{"balance", no}})) << no;
  EXPECT_TRUE(has_amount_cells(ordered_json{{"narration", "x"}, {"amount", "12.00"}}));
  // Well-formed amounts do not count under principal, net or date: the column's name decides as
  // well as the text.
  EXPECT_FALSE(has_amount_cells(ordered_json{{"principal", "1,000.00"}, {"net", "500.00"}, {"date", "1.00"}}));
  EXPECT_FALSE(has_amount_cells(ordered_json::object()));
}

namespace {

// The leftmost word is listed last, so code that took the first word as the start would be 50 out.
// An x1 of 0 stands for a word 5 wide.
Line starting_at(double x0, double x1 = 0) { return {word("b", x0 + 50, x0 + 60), word("a", x0, x1 ? x1 : x0 + 5)}; }
const std::vector<Column> POSITIONED = with_cuts({"date", "narration", "debit"}, {100, 230});

}  // namespace

TEST(LinePosition, StartsInAndBeforeTheEndOfAColumn) {
  // The narration cut is at 100, and a start up to 2 left of it is accepted: 98 passes and 97.99
  // does not.
  EXPECT_TRUE(_starts_in_col(starting_at(98), POSITIONED, "narration"));
  EXPECT_FALSE(_starts_in_col(starting_at(97.99), POSITIONED, "narration"));
  EXPECT_TRUE(_starts_in_col(starting_at(400), POSITIONED, "narration"));  // only the start matters
  // A column open on the left has no edge to start at, so the answer is no however far left the
  // line begins.
  EXPECT_FALSE(_starts_in_col(starting_at(-5000), POSITIONED, "date"));     // open left edge
  EXPECT_FALSE(_starts_in_col(starting_at(30), POSITIONED, "date"));

  // The same 98 divides the two questions: a line starting there is in narration and no longer
  // before the end of date, so neighbouring columns do not both claim it.
  EXPECT_FALSE(_starts_before_col_end(starting_at(98), POSITIONED, "date"));
  EXPECT_TRUE(_starts_before_col_end(starting_at(97.99), POSITIONED, "date"));
  EXPECT_TRUE(_starts_before_col_end(starting_at(5000), POSITIONED, "debit"));  // open right edge

  const std::vector<Column> no_narration = with_cuts({"date", "debit"}, {100});
  // A name missing from the columns, or an empty column list, answers no to both questions.
  EXPECT_FALSE(_starts_in_col(starting_at(150), no_narration, "narration"));
  EXPECT_FALSE(_starts_before_col_end(starting_at(10), no_narration, "narration"));
  EXPECT_FALSE(_starts_in_col(starting_at(150), {}, "narration"));
  EXPECT_FALSE(_starts_before_col_end(starting_at(10), {}, "date"));
}

TEST(LinePosition, ConfidencesOfTheWordsInAColumn) {
  const Line line = {word("on-left-cut", 90, 110, 70), word("inside", 150, 170, 80),
                     word("on-right-cut", 220, 240, 90), word("outside", 300, 320, 95)};
  // Any overlap with the span counts here, unlike _split, which goes by the centre. The word from
  // 90 to 110 crosses the cut at 100 and so appears under both date and narration.
  EXPECT_EQ(_col_conf(line, POSITIONED, "narration"), (std::vector<double>{70, 80, 90}));
  EXPECT_EQ(_col_conf(line, POSITIONED, "date"), (std::vector<double>{70}));
  EXPECT_EQ(_col_conf(line, POSITIONED, "debit"), (std::vector<double>{90, 95}));
  EXPECT_TRUE(_col_conf(line, POSITIONED, "ref").empty());
  EXPECT_TRUE(_col_conf(line, {}, "narration").empty());
  // A word built without a confidence counts as 100.
  EXPECT_EQ(_col_conf({Word{"t", 150, 160, 0, 10}}, POSITIONED, "narration"), (std::vector<double>{100.0}));
  // Of two columns with one name, the first counts.
  const std::vector<Column> twice = with_cuts({"narration", "narration"}, {200});
  EXPECT_EQ(_col_conf(line, twice, "narration"), (std::vector<double>{70, 80}));
  // The first narration runs from 0 to 200 and the second from 200 on. A start at 10 is accepted
  // only if the first is measured. The debit column in front gives that first one a real left edge
  // instead of an open one.
  const std::vector<Column> later_twice = with_cuts({"debit", "narration", "narration"}, {0, 200});
  EXPECT_FALSE(_starts_in_col(starting_at(-5000), later_twice, "narration"));
  EXPECT_TRUE(_starts_in_col(starting_at(10), later_twice, "narration"));
}

namespace {

// The type is local to this test, so _lines_by_cell can know it only by its field names; renaming
// a field here breaks that fit.
struct Row {
  // "new" marks the line that begins a transaction, "cont" a line that continues one.
  QString kind;
  int page = 1;
  // Number of the ruled box the line lies in, compared within one page only; empty where the page
  // has no row borders.
  std::optional<int> band;
  bool outside = false;
  bool junk = false;
  // Set by _lines_by_cell on a continuation line that belongs to the transaction after it. The row
  // helper starts it at false, so a true value comes from the call.
  bool lead = false;
  QString text;
};
using Rows = std::vector<std::shared_ptr<Row>>;

std::shared_ptr<Row> row(const char* kind, int page, std::optional<int> band, const char* text, bool outside = false,
                         bool junk = false) {
  return std::make_shared<Row>(Row{kind, page, band, outside, junk, false, text});
}

QStringList texts(const Rows& rows) {
  QStringList out;
  for (const auto& r : rows) out << r->text;
  return out;
}
QStringList leads(const Rows& rows) {
  QStringList out;
  for (const auto& r : rows)
    if (r->lead) out << r->text;
  return out;
}

}  // namespace

TEST(LinesByCell, UnusablePagesLoseTheirBands) {
  // One transaction line is too little to rely on the boxes, so both bands are cleared and X is
  // not given to a later transaction.
  const Rows single = {row("new", 1, 2, "A"), row("cont", 1, 3, "X")};
  EXPECT_EQ(texts(_lines_by_cell(single)), (QStringList{"A", "X"}));
  EXPECT_FALSE(single[0]->band);
  EXPECT_FALSE(single[1]->band);
  EXPECT_FALSE(single[1]->lead);

  // B and C share box 2, so a box no longer stands for one transaction. Had the bands been kept, X
  // in box 2 would have been marked as leading B.
  const Rows shared = {row("new", 1, 1, "A"), row("cont", 1, 2, "X"), row("new", 1, 2, "B"), row("new", 1, 2, "C")};
  EXPECT_TRUE(leads(_lines_by_cell(shared)).isEmpty());
  for (const auto& r : shared) EXPECT_FALSE(r->band);

  const Rows outside = {row("new", 1, 1, "A", true), row("cont", 1, 2, "X", true), row("new", 1, 2, "B")};
  const Rows kept = _lines_by_cell(outside);
  EXPECT_EQ(texts(kept), (QStringList{"A", "X", "B"}));  // marks cleared: nothing dropped
  EXPECT_FALSE(outside[0]->outside);
  EXPECT_FALSE(outside[1]->outside);
  EXPECT_EQ(kept[0], outside[0]);  // the very records, not copies
}

TEST(LinesByCell, ContinuationLinesInTheNextTransactionsBox) {
  const Rows before_b = {row("new", 1, 1, "A"), row("cont", 1, 2, "X"), row("new", 1, 2, "B")};
  EXPECT_EQ(leads(_lines_by_cell(before_b)), (QStringList{"X"}));
  // The counterpart of the case above: X lies in A's own box, so it stays with A although B comes
  // next.
  const Rows with_a = {row("new", 1, 1, "A"), row("cont", 1, 1, "X"), row("new", 1, 2, "B")};
  EXPECT_TRUE(leads(_lines_by_cell(with_a)).isEmpty());
  const Rows first = {row("cont", 1, 1, "X"), row("new", 1, 1, "A"), row("new", 1, 2, "B")};
  EXPECT_EQ(leads(_lines_by_cell(first)), (QStringList{"X"}));
  // One run of continuation lines can be divided: X shares box 1 with A and stays, Y shares box 2
  // with B and leads it.
  const Rows split = {row("new", 1, 1, "A"), row("cont", 1, 1, "X"), row("cont", 1, 2, "Y"), row("new", 1, 2, "B")};
  EXPECT_EQ(leads(_lines_by_cell(split)), (QStringList{"Y"}));
  // Before a page change the next transaction line is on another page.
  const Rows page_end = {row("new", 1, 1, "A"), row("new", 1, 2, "B"), row("cont", 1, 3, "X"),
                         row("new", 2, 3, "C"), row("new", 2, 4, "D")};
  EXPECT_TRUE(leads(_lines_by_cell(page_end)).isEmpty());
}

TEST(LinesByCell, OutsideAndJunkLines) {
  const Rows ruled = {row("cont", 1, 0, "above", true), row("new", 1, 1, "A"), row("new", 1, 2, "B"),
                      row("cont", 1, 3, "below", true)};
  EXPECT_EQ(texts(_lines_by_cell(ruled)), (QStringList{"A", "B"}));

  // The same outside mark that removed lines above has no effect here, because a page with a
  // single transaction line does not have its boxes used.
  const Rows unruled_outside = {row("cont", 1, 0, "X", true), row("new", 1, 1, "A")};
  EXPECT_EQ(texts(_lines_by_cell(unruled_outside)), (QStringList{"X", "A"}));

  // C gives page 2 a second transaction in a box of its own, which makes its boxes usable. Junk is
  // then kept only where it leads a transaction in the same box; after B, or on the unruled page
  // 1, it is dropped.
  const Rows junk = {row("cont", 1, std::nullopt, "plain junk", false, true), row("new", 1, std::nullopt, "P"),
                     row("cont", 2, 1, "in B's box", false, true), row("new", 2, 1, "B"),
                     row("cont", 2, 1, "in B's box after B", false, true), row("new", 2, 2, "C")};
  const Rows kept = _lines_by_cell(junk);
  EXPECT_EQ(texts(kept), (QStringList{"P", "in B's box", "B", "C"}));
  EXPECT_EQ(leads(kept), (QStringList{"in B's box"}));
}

TEST(LinesByCell, PagesWithoutRowBordersPassThrough) {
  const Rows rows = {row("new", 1, std::nullopt, "A"), row("cont", 1, std::nullopt, "X"),
                     row("cont", 1, std::nullopt, "J", false, true), row("new", 1, std::nullopt, "B"),
                     row("new", 2, std::nullopt, "C")};
  const Rows kept = _lines_by_cell(rows);
  EXPECT_EQ(texts(kept), (QStringList{"A", "X", "B", "C"}));
  EXPECT_TRUE(leads(kept).isEmpty());
  // The result is a new list without J. The records in it are still shared with the input.
  EXPECT_EQ(rows.size(), 5u);  // the input list is left as it was
}

TEST(Split, AnAmountCutAfterAGroupingCommaStaysWhole) {
  // OCR of monospaced amounts often breaks 13,81,732.73 after a comma.
  EXPECT_EQ(_split({word("POS", 110, 130), word("13,81,", 480, 505), word("732.73", 510, 540)}, TABLE),
            (ordered_json{{"narration", "POS"}, {"balance", "13,81,732.73"}}));
  // The centres of "1," and "250.00" are 335 and 360, both in debit, so the trailing comma joins
  // them without a blank.
  EXPECT_EQ(_split({word("1,", 330, 340), word("250.00", 345, 375), word("9,500.00", 520, 560)}, TABLE),
            (ordered_json{{"debit", "1,250.00"}, {"balance", "9,500.00"}}));
  // Text cells keep their blanks.
  EXPECT_EQ(_split({word("CLG", 110, 130), word("24,", 140, 160), word("X", 165, 170)}, TABLE),
            (ordered_json{{"narration", "CLG 24, X"}}));
}

// A page number drawn over a row's balance is no part of the row; a page
// named in a narration, or a page number over nothing, stays.
TEST(PageNumberWords, ARunDrawnOverTheRowIsTakenOut) {
  // Hides the Rows helper of the same name inside this test.
  const auto texts = [](const Line& line) {
    QStringList out;
    for (const Word& w : line) out << w.text;
    return out.join(u' ');
  };
  const Word date = word("29-07-2024", 20, 50), amount = word("2,000.00", 388, 412);
  struct Case {
    const char* name;
    Line line;
    const char* kept;  // nullptr: the line stays as it is
  };
  // In the first case "2" at 571 to 578 lies inside the balance at 566 to 592, and the run is
  // complete with "of" and a count. Each other case lacks one of these: the overlap with other
  // words, or the count.
  const std::vector<Case> cases = {
      {"interleaved with the balance and its side",
       {date, amount, word("Page", 541, 568), word("26,314.45", 566, 592), word("2", 571, 578), word("of", 581, 592),
        word("Cr", 594, 600), word("2", 595, 602)},
       "29-07-2024 2,000.00 26,314.45 Cr"},
      {"named in a narration",
       {date, word("PAGE", 60, 80), word("2", 82, 86), word("OF", 88, 98), word("3", 100, 104)},
       nullptr},
      {"over the balance, without its count",
       {date, amount, word("Page", 541, 568), word("26,314.45", 566, 592), word("2", 571, 578)}, nullptr},
      {"printed clear of the row's words",
       {date, amount, word("Page", 450, 470), word("2", 472, 476), word("of", 478, 486), word("3", 488, 492)}, nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<Line> kept = _without_page_number(c.line);
    // An empty result means nothing was taken out. Stopping here on a mismatch also ensures that
    // c.kept is not null when the next line reads it.
    ASSERT_EQ(kept.has_value(), c.kept != nullptr) << c.name;
    if (kept) EXPECT_EQ(texts(*kept), QString::fromLatin1(c.kept)) << c.name;
  }
}
