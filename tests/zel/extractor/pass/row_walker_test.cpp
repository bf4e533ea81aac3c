// The row walker's decisions line by line, and the pass result's warnings.
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/ocr/page_ocr.h"
#include "zel/extractor/pass/pass_result.h"
#include "zel/extractor/pass/row_walker.h"
#include "zel/extractor/pass/table_segments.h"
#include "zel/extractor/reading/best_reading.h"

namespace zel::extractor {
namespace {

// The columns with the cuts between them, the first open on the left and the last on the right.
std::vector<Column> cut(std::vector<Column> cols, const std::vector<double>& inner) {
  // inner holds one cut fewer than there are columns, and each cut serves twice: as the right edge
  // of one column and the left edge of the next, so no gap or overlap is left between neighbours.
  // A shorter inner would be read past its end.
  for (std::size_t i = 0; i < cols.size(); ++i) {
    cols[i].left = i == 0 ? OPEN_LEFT : inner[i - 1];
    cols[i].right = i + 1 == cols.size() ? OPEN_RIGHT : inner[i];
  }
  return cols;
}

// Columns cut at fixed positions: date | narration | value_date | debit | credit | balance.
std::vector<Column> columns() {
  // With the five cuts, date runs to 80, narration from 80 to 290, value_date to 340, debit to
  // 420, credit to 490 and balance from there on. The x positions in the tests below are chosen
  // against these cuts: a word at 440 is a credit and one at 360 a debit. Moving a cut changes
  // which cell those words fall in.
  return cut({{"date", 30, 60, "Date"},
              {"narration", 90, 140, "Narration"},
              {"value_date", 300, 330, "Value"},
              {"debit", 360, 400, "Debit"},
              {"credit", 430, 470, "Credit"},
              {"balance", 500, 540, "Balance"}},
             {80, 290, 340, 420, 490});
}

// A line of words placed at the given x positions, 5 pt per character.
Line line(double y, std::vector<std::pair<double, const char*>> words, double conf = 100) {
  Line out;
  for (const auto& [x, text] : words) {
    // The width is taken from the decoded text, not from its bytes. A date of ten characters at 30
    // ends at 80, right on the cut of the date column, and "1,100.00" at 500 ends at 540. A whole
    // phrase such as "NEFT IN" goes in as one word.
    const QString t = QString::fromUtf8(text);
    out.push_back(Word{t, x, x + 5.0 * double(t.size()), y, y + 8, conf});
  }
  return out;
}

// A complete row: date, narration, a credit and a balance. The figures are the same on each call,
// so two of these in a row do not add up; the walker tests look at how lines are split and dated,
// not at the running balance.
Line dated(double y, const char* date, const char* narr = "NEFT IN") {
  return line(y, {{30, date}, {90, narr}, {440, "100.00"}, {500, "1,100.00"}});
}

// A pass state with the segment walker run over it. Rows and the last date read stay in ps from
// one run to the next, so a case that depends on being the first row, or on no date having been
// read, needs a Walk of its own. rows refers to the list inside this object's ps.
struct Walk {
  PassState ps;
  std::vector<std::shared_ptr<RowRecord>>& rows = ps.raw_rows;
  void run(const std::vector<Line>& lines, bool page_header_found = true, const QString& source = "text",
           const HRules& hrules = {}, std::size_t begin = 0) {
    // Lines before begin are left out of the segment. The final 1 is the page, and it has to agree
    // with the page number a test puts in ps.st.vector_pages, or the page is not treated as drawn.
    _walk_segment(ps, lines, Segment{columns(), begin, lines.size(), page_header_found}, hrules, source, 1);
  }
  QStringList texts() const {
    QStringList out;
    // "new" is a line that starts a row and "cont" one that continues the row above; the text
    // after the colon is the line's words joined by spaces.
    for (const auto& r : ps.raw_rows) out << r->kind + QLatin1Char(':') + r->text;
    return out;
  }
};

// A skipped line and a line that ends the segment both leave no row themselves. The dated line
// placed under them tells the two apart: it is still read after a skip, and is missing from the
// expected rows once the segment has ended. Whether a row has been read already is what turns the
// same stamp or footer from one into the other.
TEST(RowWalker, StampsRulesAndFootersAreSkippedOrEndTheSegment) {
  struct Case {
    const char* name;
    std::vector<Line> lines;
    bool page_header_found;
    QStringList rows;
  };
  const std::vector<Case> cases = {
      {"print stamp before any row is skipped",
       {line(10, {{30, "12/03/2024"}, {80, "10:15"}}), dated(20, "01/04/2024")},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00"}},
      {"print stamp after a row ends the segment",
       {dated(10, "01/04/2024"), line(20, {{30, "12/03/2024"}, {80, "10:15"}}), dated(30, "02/04/2024")},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00"}},
      {"date and time right of the date column after a row is read",
       {dated(10, "01/04/2024"), line(20, {{100, "12/03/2024"}, {160, "10:15"}})},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00", "cont:12/03/2024 10:15"}},
      {"web address in the narration column is read",
       {dated(10, "01/04/2024"), line(20, {{100, "https://pay.example/x"}})},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00", "cont:https://pay.example/x"}},
      {"a dated line with an amount whose narration holds a web address is a row",
       {dated(10, "01/04/2024"), dated(20, "02/04/2024", "PAY/https://shop.example/"), dated(30, "03/04/2024")},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00", "new:02/04/2024 PAY/https://shop.example/ 100.00 1,100.00",
        "new:03/04/2024 NEFT IN 100.00 1,100.00"}},
      {"a web address at the margin after a row still ends the segment",
       {dated(10, "01/04/2024"), line(20, {{30, "https://bank.example/stmt"}, {500, "1/2"}}),
        dated(30, "02/04/2024")},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00"}},
      {"twelve dashes are skipped, nine are read",
       {dated(10, "01/04/2024"), line(20, {{90, "------------"}}), line(30, {{90, "---------"}})},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00", "cont:---------"}},
      {"a footer after rows ends the segment",
       {dated(10, "01/04/2024"), line(20, {{90, "Grand"}, {130, "Total"}, {500, "12,345.00"}}),
        dated(30, "02/04/2024")},
       true,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00"}},
      {"a footer on a continued segment before any row is skipped",
       {line(10, {{90, "Grand"}, {130, "Total"}, {500, "12,345.00"}}), dated(20, "01/04/2024")},
       false,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00"}},
      {"a footer that begins with a date is a row",
       {line(10, {{30, "01/04/2024"}, {90, "grand total charges"}, {360, "10.00"}, {500, "90.00"}})},
       true,
       {"new:01/04/2024 grand total charges 10.00 90.00"}},
      {"a continuation at the top of a continued page without borders is dropped",
       {line(10, {{90, "WRAPPED FROM BEFORE"}}), dated(20, "01/04/2024")},
       false,
       {"new:01/04/2024 NEFT IN 100.00 1,100.00"}},
  };
  for (const Case& c : cases) {
    // A fresh state for each case: rows left by the case before would make a stamp or footer at
    // the top end the segment instead of being skipped.
    Walk w;
    w.run(c.lines, c.page_header_found);
    EXPECT_EQ(w.texts(), c.rows) << c.name;
  }
}

// The line in type `height` high.
Line typed(Line line, double height) {
  // The top stays put, so the gap to the line above is unchanged and the type size is the one
  // thing that differs. Rows are 8 high, which makes 5 smaller type and 11 larger. The line comes
  // in by value, so the caller's own copy keeps its height.
  for (Word& w : line) w.bottom = w.top + height;
  return line;
}

// A wider gap than the wrap's is not enough to end the segment. The line must also differ from a
// wrapped narration, by its type size, by starting left of the table or by running across the
// amount columns, and no dated row may follow it. The last three cases each take away one of these
// conditions, and the line is read as a continuation.
TEST(RowWalker, ALinePrintedApartUnderTheLastRowEndsTheSegment) {
  const Line row = dated(10, "01/04/2024");
  const Line wrap = line(21, {{90, "FROM ASHA"}});  // 3 pt under its row
  // The wrap ends at 29, so this line stands 7 pt below it against the 3 pt between the row and
  // its wrap. It starts at 10, left of the date column's 30. The case at the wrap's spacing uses
  // 32 instead, which is again 3 pt.
  const Line notice = line(36, {{10, "Report errors within 30 days"}});
  const QStringList kept = {"new:01/04/2024 NEFT IN 100.00 1,100.00", "cont:FROM ASHA"};
  struct Case {
    const char* name;
    std::vector<Line> lines;
    QStringList rows;
  };
  const std::vector<Case> cases = {
      {"smaller type from left of the table, further below than the wrap", {row, wrap, typed(notice, 5)}, kept},
      {"larger type in the narration column, further below than the wrap",
       {row, wrap, typed(line(36, {{90, "Important notice"}}), 11)},
       kept},
      {"the rows' type from left of the table, further below than the wrap", {row, wrap, notice}, kept},
      {"the rows' type in the narration column, across the amount columns, further below than the wrap",
       {row, wrap, line(36, {{150, "Category of service banking"}, {370, "and"}, {440, "finance"}})},
       kept},
      {"printed apart with a dated row under it",
       {row, wrap, typed(notice, 5), dated(48, "02/04/2024")},
       kept + QStringList{"cont:Report errors within 30 days", "new:02/04/2024 NEFT IN 100.00 1,100.00"}},
      {"smaller type at the wrap's spacing",
       {row, wrap, typed(line(32, {{10, "TRADERS"}}), 5)},
       kept + QStringList{"cont:TRADERS"}},
      {"the rows' type in the narration column, further below than the wrap",
       {row, wrap, line(36, {{90, "TRADERS"}})},
       kept + QStringList{"cont:TRADERS"}},
  };
  for (const Case& c : cases) {
    Walk w;
    w.run(c.lines);
    EXPECT_EQ(w.texts(), c.rows) << c.name;
  }
}

// A date in brackets standing in the date column is moved to value_date without its brackets, and
// the date cell is left absent, so the line does not pass for a new dated row. Where the line also
// prints a date in the value date column, the printed one wins: 07/04/2024 is kept over the
// bracketed 06/04/2024.
TEST(RowWalker, BracketedDateIsAValueDate) {
  Walk w;
  w.run({dated(10, "01/04/2024"), line(20, {{30, "(05/04/2024)"}}),
         line(30, {{30, "(06/04/2024)"}, {300, "07/04/2024"}})});
  ASSERT_EQ(w.rows.size(), 3u);
  EXPECT_EQ(w.rows[1]->kind, "cont");
  EXPECT_FALSE(w.rows[1]->cells.contains("date"));
  EXPECT_EQ(w.rows[1]->cells["value_date"], "05/04/2024");
  EXPECT_EQ(w.rows[2]->cells["value_date"], "07/04/2024");
}

TEST(RowWalker, OcrRowsWithoutAReadableDateTakeTheValueDateOrTheLastDate) {
  // "O?/O4" cannot be read as a date, but the line has a debit and a balance. On a scan that is
  // enough for a row of its own with a borrowed date; on a text page, where print is not misread,
  // the same line is a continuation and gets no date.
  const Line unread = line(20, {{30, "O?/O4"}, {90, "ATM"}, {360, "50.00"}, {500, "1,050.00"}}, 80);
  const Line with_value =
      line(30, {{30, "x"}, {90, "ATM"}, {300, "04/04/2024"}, {360, "50.00"}, {500, "1,000.00"}}, 80);
  Walk ocr;
  ocr.run({dated(10, "03/04/2024"), unread, with_value}, true, "ocr");
  ASSERT_EQ(ocr.rows.size(), 3u);
  EXPECT_EQ(ocr.rows[1]->date, QDate(2024, 4, 3));
  EXPECT_EQ(ocr.rows[1]->guess, "date not read");
  EXPECT_EQ(ocr.rows[2]->date, QDate(2024, 4, 4));
  EXPECT_EQ(ocr.rows[2]->guess, "value date used");
  // One confidence for each of the line's four words. nconf has a single entry, matching the one
  // word in the narration column.
  EXPECT_EQ(ocr.rows[1]->conf, (std::vector<double>{80, 80, 80, 80}));
  EXPECT_EQ(ocr.rows[1]->nconf, std::vector<double>{80});
  // A value date used in place of the date moves last_date on as well, from 3 to 4 April, so it
  // becomes the date that later lines without one fall back on.
  EXPECT_EQ(ocr.ps.last_date, QDate(2024, 4, 4));

  Walk text;
  text.run({dated(10, "03/04/2024"), unread});
  EXPECT_EQ(text.rows[1]->kind, "cont");
  EXPECT_FALSE(text.rows[1]->date.has_value());
}

// A scanned line whose date print the engine misread is a line of its own
// whatever form its figures take; a narration's digits beside no balance
// stay the line above's.
TEST(RowWalker, OcrRowsWithAMisreadDateAndBareFiguresAreLinesOfTheirOwn) {
  struct Case {
    const char* name;
    Line row;
    bool own;
  };
  // Two things are needed together: a date cell that still looks like a date, with digits or their
  // lookalikes around a separator, and a figure in the balance column. The third case lacks the
  // balance and the fourth has plain letters for a date, and both stay with the row above. The
  // figures follow from the first row's 1,100.00: less 50 is 1050, less 50.5 is 1049.5.
  const std::vector<Case> cases = {
      {"whole rupees", line(20, {{30, "O?-O4"}, {90, "ATM"}, {360, "50"}, {500, "1050"}}), true},
      {"paise without their last zero", line(20, {{30, "OI-1?"}, {90, "ATM"}, {360, "50.5"}, {500, "1049.5"}}), true},
      {"no balance", line(20, {{30, "O?-O4"}, {90, "ATM"}, {360, "50"}}), false},
      {"letters in the date cell", line(20, {{30, "ref"}, {90, "ATM"}, {360, "50"}, {500, "1050"}}), false},
  };
  for (const Case& c : cases) {
    Walk ocr;
    ocr.run({dated(10, "03/04/2024"), c.row}, true, "ocr");
    ASSERT_EQ(ocr.rows.size(), 2u) << c.name;
    EXPECT_EQ(ocr.rows[1]->kind, c.own ? "new" : "cont") << c.name;
    if (c.own) EXPECT_EQ(ocr.rows[1]->guess, "date not read") << c.name;
  }
}

// A blank date cell under a dated line is the day's date printed once on a
// text page; on a scan it may be a date the engine dropped, so it is flagged.
TEST(RowWalker, BlankDateCellTakesTheLastDateAndIsFlaggedOnScans) {
  // The debit and the balance are what make this a row of its own and not a wrapped narration,
  // with no date cell to go by. The date is 3 April under both sources; the guess is what differs,
  // and an empty guess means the date needs no checking.
  const Line blank = line(20, {{90, "ATM"}, {360, "50.00"}, {500, "1,050.00"}});
  Walk text;
  text.run({dated(10, "03/04/2024"), blank});
  ASSERT_EQ(text.rows.size(), 2u);
  EXPECT_EQ(text.rows[1]->kind, "new");
  EXPECT_EQ(text.rows[1]->date, QDate(2024, 4, 3));
  EXPECT_EQ(text.rows[1]->guess, "");

  Walk ocr;
  ocr.run({dated(10, "03/04/2024"), blank}, true, "ocr");
  ASSERT_EQ(ocr.rows.size(), 2u);
  EXPECT_EQ(ocr.rows[1]->kind, "new");
  EXPECT_EQ(ocr.rows[1]->date, QDate(2024, 4, 3));
  EXPECT_EQ(ocr.rows[1]->guess, "date not read");
}

// On a page drawn as shapes a blank date cell is blank, a date printed once
// for its day's lines; but where OCR read no date from the day's print above,
// the lines under it may be of another day, until a date is read again.
TEST(RowWalker, LinesUnderADatePrintNotReadAreFlaggedOnDrawnPages) {
  const Line blank = line(20, {{90, "ATM"}, {360, "50.00"}, {500, "1,050.00"}});
  const auto under = [&](double y) {
    Line l = blank;
    for (Word& w : l) w.top = y, w.bottom = y + 8;
    return l;
  };
  Walk drawn;
  // This has to be set before the run. Without it the page counts as an ordinary scan, where a
  // blank date cell is flagged even under a date that was read.
  drawn.ps.st.vector_pages.insert(1);
  drawn.run({line(10, {{30, "03/04/2024"}}), under(20), under(25), line(30, {{30, "O8/?4"}}), under(40), under(50),
             line(60, {{30, "09/04/2024"}}), under(70), under(75)},
            true, "ocr");
  // Six lines carry amounts but four guesses are expected. A date printed alone waits for its
  // amounts, so the lines at 20 and 70 continue the dates at 10 and 60. What remains are the lines
  // at 25, 40, 50 and 75: the two after the unreadable "O8/?4" are flagged, and the one after
  // 09/04/2024 is clear again. The balance test leaves out the rows that hold just a date.
  QStringList guesses;
  for (const auto& r : drawn.rows)
    if (r->kind == QLatin1String("new") && !cell(*r, "balance").isEmpty()) guesses << r->guess;
  EXPECT_EQ(guesses, QStringList({"", "date not read", "date not read", ""}));
}

// Columns whose value date comes first: value_date | date | narration | debit | credit | balance.
std::vector<Column> value_date_first() {
  // Here the left margin belongs to the value date, up to 80, and the transaction date sits
  // between 80 and 140. A line that begins with a date at 30 therefore still has an empty date
  // cell.
  return cut({{"value_date", 30, 60, "Value Date"},
              {"date", 90, 120, "Txn Date"},
              {"narration", 150, 200, "Narration"},
              {"debit", 360, 400, "Debit"},
              {"credit", 430, 470, "Credit"},
              {"balance", 500, 540, "Balance"}},
             {80, 140, 340, 420, 490});
}

// The transaction date printed once for its day's lines: on a text page, a
// line whose date cell is blank is of that day, whatever value date it
// starts with.
TEST(RowWalker, AValueDateStartingALineWithoutItsDateDatesNothingOnText) {
  const std::vector<Line> lines = {
      line(10, {{30, "02/04/2024"}, {90, "03/04/2024"}, {150, "NEFT"}, {440, "100.00"}, {500, "1,100.00"}}),
      line(20, {{30, "01/04/2024"}, {150, "ATM"}, {360, "50.00"}, {500, "1,050.00"}})};
  for (const QString source : {"text", "ocr"}) {
    PassState ps;
    // Called directly because Walk::run fixes the other column layout. The second line prints 1
    // April as its value date and nothing in the date cell. A text page trusts the blank and keeps
    // 3 April from the line above; on a scan the date may have gone unread, so the line's own
    // value date is taken.
    _walk_segment(ps, lines, Segment{value_date_first(), 0, lines.size(), true}, {}, source, 1);
    ASSERT_EQ(ps.raw_rows.size(), 2u) << source;
    EXPECT_EQ(ps.raw_rows[1]->kind, "new") << source;
    EXPECT_EQ(ps.raw_rows[1]->date, source == QLatin1String("text") ? QDate(2024, 4, 3) : QDate(2024, 4, 1))
        << source;
  }
}

TEST(RowWalker, OcrDateCellsLoseBorderMarksAndLetterDigits) {
  struct Case {
    const char* printed;
    const char* source;
    const char* cell;
  };
  // The marks go from both ends and the letter O becomes a zero, so "|O1/04/2024." gives
  // 01/04/2024. The words start at 20 so that the date itself stays near its usual place; the
  // longest of them end at 90, past the cut at 80, and still belong to the date cell. Text pages
  // keep the cell as printed, marks included.
  const Case cases[] = {
      {"|O1/04/2024.", "ocr", "01/04/2024"},
      {"'~01/O4/2024;_", "ocr", "01/04/2024"},
      {"\"01/04/2024,:-", "ocr", "01/04/2024"},
      {"|01/04/2024.", "text", "|01/04/2024."},
  };
  for (const Case& c : cases) {
    Walk w;
    w.run({line(10, {{20, c.printed}, {90, "NEFT"}, {440, "100.00"}, {500, "1,100.00"}})}, true, c.source);
    ASSERT_EQ(w.rows.size(), 1u) << c.printed;
    EXPECT_EQ(w.rows[0]->cells["date"], c.cell) << c.printed;
    if (QLatin1String(c.source) == QLatin1String("ocr")) {
      EXPECT_EQ(w.rows[0]->date, QDate(2024, 4, 1)) << c.printed;
    }
  }
}

// A stamp in the margin beside the date column reads as words in the date
// cell before the date: the date is read after them, where it starts with a
// day of two digits (the mark may hide the first digit of a shorter one).
TEST(RowWalker, AStampsMarksBeforeAScannedDateLeaveTheDateRead) {
  struct Case {
    const char* name;
    std::vector<std::pair<double, const char*>> date_cell;
    std::optional<QDate> date;
  };
  // The stamp's words at 2 and 14 fall in the date cell because that column is open on the left.
  // "12/04/2024" is complete with its two-digit day, but "2/04/2024" could be what is left of a 12
  // or a 22, so it is not used.
  const Case cases[] = {
      {"two words of the stamp", {{2, "xo"}, {14, "Wa"}, {30, "12/04/2024"}}, QDate(2024, 4, 12)},
      {"marks of the stamp's rim", {{2, "Qe)\\**)"}, {30, "12/04/2024"}}, QDate(2024, 4, 12)},
      {"a day and a month's name", {{2, "Tus"}, {30, "12"}, {42, "Apr"}, {60, "2024"}}, QDate(2024, 4, 12)},
      {"the stamp's number", {{2, "4417"}, {30, "12/04/2024"}}, QDate(2024, 4, 12)},
      {"a day of one digit", {{2, "xo"}, {34, "2/04/2024"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::pair<double, const char*>> words = c.date_cell;
    words.insert(words.end(), {{90, "NEFT"}, {440, "100.00"}, {500, "1,100.00"}});
    Walk w;
    w.run({dated(10, "03/04/2024"), line(20, words)}, true, "ocr");
    ASSERT_EQ(w.rows.size(), 2u);
    EXPECT_EQ(w.rows[1]->kind, "new");
    // Where the date is not taken, the row falls back on 3 April from the line above and is
    // flagged, as for a date cell that cannot be read.
    EXPECT_EQ(w.rows[1]->date, c.date.value_or(QDate(2024, 4, 3)));
    EXPECT_EQ(w.rows[1]->guess, c.date ? "" : "date not read");
  }
}

// The date stands at 90, in the narration column. No earlier row has set a last date, so 1 April
// can come from nowhere but that cell.
TEST(RowWalker, AmountsWithADateInAnotherColumnStartALine) {
  Walk w;
  w.run({line(10, {{90, "01/04/2024"}, {150, "CHARGES"}, {360, "10.00"}, {500, "90.00"}})});
  ASSERT_EQ(w.rows.size(), 1u);
  EXPECT_EQ(w.rows[0]->kind, "new");
  EXPECT_EQ(w.rows[0]->date, QDate(2024, 4, 1));
  // The box spans the line's words: from the first word at 90 to the end of "90.00", five
  // characters from 500, which is 525, and from top 10 to bottom 18.
  const models::Box box{90, 10, 525, 18};
  EXPECT_EQ(w.rows[0]->box, box);
}

// A dated line without amounts waits for them on the line below, even when
// that line starts with its value date or the date line holds the balance's
// digits; a dated line printing a balance takes no line printing its own, and
// a dated opening row waits for nothing.
TEST(RowWalker, ADatedLineWithoutAmountsTakesTheNextLineStartingWithAValueDate) {
  const Line amounts = line(20, {{300, "02/04/2024"}, {360, "50.00"}, {500, "1,050.00"}});
  // A debit with the side of a balance but no balance digits. This is what lets it complete a date
  // line that already holds the digits, where a line printing its own balance could not.
  const Line side_only = line(20, {{300, "02/04/2024"}, {360, "50.00"}, {520, "CR"}});
  const Line undated = line(20, {{90, "ATM"}, {360, "50.00"}, {500, "1,050.00"}});
  const Line type_code = line(10, {{30, "01/04/2024"}, {90, "TRF"}});
  // A balance alone does not complete the line: no debit or credit is printed, so it still waits
  // for one, but takes it just from a line without a balance.
  const Line balance_digits = line(10, {{30, "01/04/2024"}, {90, "TRF"}, {500, "11,00,050.00"}});
  struct Case {
    const char* name;
    std::vector<Line> lines;
    QStringList kinds;
  };
  // The second and fifth cases share the same line below and both have a balance on the date line;
  // the words OPENING BALANCE alone make the difference. An opening row has no amount to wait for,
  // so the debit under it starts a row.
  const std::vector<Case> cases = {
      {"a date and a type code", {type_code, amounts}, {"new", "cont"}},
      {"a balance's digits on the date line, its side below", {balance_digits, side_only}, {"new", "cont"}},
      {"a balance on the date line, another below", {balance_digits, amounts}, {"new", "new"}},
      {"a balance on the date line, an undated line below", {balance_digits, undated}, {"new", "new"}},
      {"an opening row", {line(10, {{30, "01/04/2024"}, {90, "OPENING BALANCE"}, {500, "1,100.00"}}), side_only},
       {"new", "new"}},
      {"a line with its amounts", {dated(10, "01/04/2024"), amounts}, {"new", "new"}},
  };
  for (const Case& c : cases) {
    Walk w;
    w.run(c.lines);
    QStringList kinds;
    for (const auto& r : w.rows) kinds << r->kind;
    EXPECT_EQ(kinds, c.kinds) << c.name;
  }
}

// An amount without paise looks cut short, but a line below that dates
// itself or prints its own balance lends it no tail. On a scan, where a lost
// point cuts an amount short too, the engine's tail on a line of its own is
// taken, but not the balance of a dated line below that prints its own
// amount (a zero printed ".00" and read "00").
TEST(RowWalker, AWholeRupeeAmountTakesNoTailFromALineOfItsOwn) {
  // "72" has no paise, so it could be the front of a longer amount. With "73" from a complete line
  // below it must stay "72"; with a bare "50" below it becomes "72.50".
  const Line whole = line(10, {{30, "01/04/2024"}, {90, "UPI"}, {440, "72"}, {500, "1,100.50"}});
  // 114.58 that lost its point. The case below it withdraws 114.58, which leaves a balance of .00,
  // read as "00". Those digits belong to the lower line and must not be joined to 11458.
  const Line pointless = line(10, {{30, "01/04/2024"}, {90, "UPI"}, {370, "20.62"}, {500, "11458"}});
  const Line cut_short = line(10, {{30, "01/04/2024"}, {90, "UPI"}, {370, "20.62"}, {500, "114"}});
  struct Case {
    const char* name;
    const char* source;
    Line above;
    Line below;
    const char* field;
    const char* cell;
  };
  const std::vector<Case> cases = {
      {"a dated line", "text", whole, line(20, {{30, "02/04/2024"}, {90, "UPI"}, {440, "73"}, {500, "1,173.50"}}),
       "credit", "72"},
      {"an undated line with its balance", "text", whole, line(20, {{90, "UPI"}, {440, "73"}, {500, "1,173.50"}}),
       "credit", "72"},
      {"the amount's wrapped paise", "text", whole, line(20, {{440, "50"}}), "credit", "72.50"},
      {"a scanned dated line with its amount", "ocr", pointless,
       line(20, {{30, "01/04/2024"}, {90, "UPI"}, {370, "114.58"}, {500, "00"}}), "balance", "11458"},
      {"the engine's tail of a scanned balance", "ocr", cut_short, line(20, {{500, "58"}}), "balance", "114.58"},
      {"a scanned dated line without an amount", "ocr", cut_short, line(20, {{30, "01/04/2024"}, {500, "58"}}),
       "balance", "114.58"},
  };
  for (const Case& c : cases) {
    Walk w;
    w.run({c.above, c.below}, true, QString::fromLatin1(c.source));
    ASSERT_FALSE(w.rows.empty()) << c.name;
    // The check is on the upper row's cell alone: joined or left as it was. Both scanned dated
    // lines below begin with the same date; the one that prints an amount keeps its balance
    // digits, and the one without lends its "58" to "114".
    EXPECT_EQ(w.rows[0]->cells[c.field], c.cell) << c.name;
  }
}

TEST(RowWalker, RowBordersGiveBandsAndMarkLinesOutsideTheBody) {
  // Borders at 5 (heading top), 15 (under the heading), 35 and 55.
  const HRules hrules = {5, 15, 35, 55};
  Walk w;
  w.run({line(8, {{30, "Date"}}), dated(20, "01/04/2024"), line(28, {{90, "MORE"}}), line(60, {{90, "Page 1"}}),
         line(6, {{90, "HEADING"}, {150, "NOTE"}})},
        true, "text", hrules, 1);
  ASSERT_EQ(w.rows.size(), 4u);
  EXPECT_EQ(w.rows[0]->band, 2);
  EXPECT_EQ(w.rows[0]->nb, 4);
  EXPECT_FALSE(w.rows[0]->outside);
  EXPECT_FALSE(w.rows[1]->outside);
  EXPECT_TRUE(w.rows[2]->outside) << "below the last border";
  EXPECT_EQ(w.rows[3]->band, 1);
  EXPECT_TRUE(w.rows[3]->outside) << "in the heading's box";

  Walk continued;
  // With borders, a continuation at the top of a continued page is kept as a row and marked junk,
  // where without borders it is dropped. Its band is still worked out; the dated row at 40 lies
  // between 35 and 55, in band 3.
  continued.run({line(20, {{90, "WRAPPED"}}), dated(40, "01/04/2024")}, false, "text", hrules);
  ASSERT_EQ(continued.rows.size(), 2u);
  EXPECT_TRUE(continued.rows[0]->junk);
  EXPECT_EQ(continued.rows[0]->band, 2);
}

// A page's cells are re-read with the columns that read its lines: not
// with those carried from the page before, where they read only the totals
// it carried over above the page's own heading.
TEST(TableSegments, OcrPagesRecordTheCutsOfTheFirstSegmentThatReadADatedRow) {
  const std::vector<Line> lines = {
      line(10, {{90, "Total"}, {120, "C/F:"}, {360, "4,250.00"}, {430, "6,125.00"}, {500, "1,100.00"}}),
      line(30, {{30, "Date"}, {90, "Narration"}, {330, "Debit"}, {400, "Credit"}, {470, "Balance"}}),
      line(50, {{30, "01/04/2024"}, {90, "NEFT"}, {400, "100.00"}, {470, "1,200.00"}}),
  };
  PassState ps;
  ps.pdf_path = QStringLiteral("/nonexistent/statement.pdf");
  // Columns as the page before would leave them. They do fit the totals line at 10, but that line
  // has no date, so it must not settle the page's columns. The page's own heading has no value
  // date, so a value_date among the names would show that the carried columns were recorded.
  ps.cols = columns();
  // Pages are passed here as indexes from zero and recorded by number from one: index 1 is stored
  // under page 2.
  _read_page_table(ps, 1, "ocr", lines, {});
  ASSERT_EQ(ps.st.page_cols.count(2), 1u);
  QStringList names;
  for (const auto& c : ps.st.page_cols.at(2)) names << c.name;
  EXPECT_EQ(names, (QStringList{"date", "narration", "debit", "credit", "balance"})) << "the page's own heading";
}

TEST(HeadingSearch, NearMissesAreHeadingLikeLinesWithoutAmounts) {
  using Labels = std::vector<std::pair<QString, QString>>;
  const Line three = line(10, {{30, "Date"}, {120, "Particulars"}, {360, "Withdrawal"}});
  struct Case {
    const char* name;
    Line line;
    bool cols_known;
    std::size_t earlier;
    std::size_t recorded;
  };
  // A line is recorded while no columns are known, if it holds no amount and names at least two
  // fields that count; a serial number and a branch do not. The list stops at six: with five
  // already there one more is added, with six none.
  const std::vector<Case> cases = {
      {"two known fields or more", three, false, 0, 1},
      {"a line holding an amount", line(10, {{30, "Date"}, {120, "Particulars"}, {360, "1,234.50"}}), false, 0, 0},
      {"only serial and branch", line(10, {{30, "S.No"}, {120, "Branch"}}), false, 0, 0},
      {"one known field", line(10, {{30, "Date"}, {120, "Xyzzy"}}), false, 0, 0},
      {"a single word", line(10, {{30, "Date"}}), false, 0, 0},
      {"a heading already known", three, true, 0, 0},
      {"five recorded already", three, false, 5, 1},
      {"six recorded already", three, false, 6, 0},
  };
  for (const Case& c : cases) {
    PassState ps;
    if (c.cols_known) ps.cols = columns();
    // Empty entries, there just to bring the count up to the limit.
    ps.near_miss.resize(c.earlier);
    _find_headings(ps, {c.line}, 4);
    ASSERT_EQ(ps.near_miss.size(), c.earlier + c.recorded) << c.name;
  }
  PassState ps;
  _find_headings(ps, {three}, 4);
  ASSERT_EQ(ps.near_miss.size(), 1u);
  EXPECT_EQ(ps.near_miss[0].page, 4);
  // Each label pairs the field it was taken for with the words as printed, in the order of the
  // line. The page is stored as given, 4, with no shift from an index.
  EXPECT_EQ(ps.near_miss[0].labels,
            (Labels{{"date", "Date"}, {"narration", "Particulars"}, {"debit", "Withdrawal"}}));
}

TEST(TableSegments, OcrPagesRecordTheFirstSegmentsCutsAndThePagesBorders) {
  const std::vector<Line> lines = {
      line(10, {{30, "Date"}, {90, "Narration"}, {360, "Debit"}, {430, "Credit"}, {500, "Balance"}}),
      line(30, {{30, "01/04/2024"}, {90, "NEFT"}, {440, "100.00"}, {500, "1,100.00"}}),
      line(50, {{30, "Date"}, {90, "Particulars"}, {360, "Amount"}, {500, "Balance"}}),
      line(70, {{30, "02/04/2024"}, {90, "ATM"}, {360, "50.00"}, {500, "1,050.00"}}),
  };
  const auto names = [](const auto& cols) {
    QStringList out;
    for (const auto& c : cols) out << c.name;
    return out;
  };
  // The page has two headings, and the two results take different ones. ps.cols ends with the
  // last, which the next page would go on with, while page_cols keeps the first. The same lines
  // from a text page give the same rows but record neither columns nor borders.
  for (const QString source : {"ocr", "text"}) {
    PassState ps;
    ps.pdf_path = QStringLiteral("/nonexistent/statement.pdf");
    ps.page_rules = {{100, 5, 200}};
    _read_page_table(ps, 0, source, lines, {});
    ASSERT_TRUE(ps.cols) << source;
    EXPECT_EQ(names(*ps.cols), (QStringList{"date", "narration", "amount", "balance"})) << "the last heading carries on";
    EXPECT_EQ(ps.raw_rows.size(), 2u) << source;
    if (source == QLatin1String("text")) {
      EXPECT_TRUE(ps.st.page_cols.empty());
      EXPECT_TRUE(ps.st.page_vr.empty());
      continue;
    }
    ASSERT_EQ(ps.st.page_cols.count(1), 1u);
    EXPECT_EQ(names(ps.st.page_cols.at(1)), (QStringList{"date", "narration", "debit", "credit", "balance"}))
        << "the first segment's columns";
    EXPECT_EQ(ps.st.page_vr.at(1), (std::vector<models::VerticalRule>{{100, 5, 200}}));
  }
}

TEST(PassResult, NoHeadingWarnings) {
  using L = std::vector<std::pair<QString, QString>>;
  EXPECT_TRUE(_no_heading_warning({}).startsWith("Could not find the transactions table header - no line"));
  const auto why = [](const std::vector<NearMiss>& misses) {
    const QString w = _no_heading_warning(misses);
    // Cuts the explanation out of the warning: from after the "): " that closes the page number up
    // to the closing advice. A warning without "): " would be cut from the wrong place and fail
    // the comparison.
    return w.mid(w.indexOf(QStringLiteral("): ")) + 3).section(QStringLiteral(" Korvane needs"), 0, 0);
  };
  // The five fields named here leave nothing missing, so the warning cannot list what was not
  // found and says that the columns could not be lined up. Adding amount twice changes the reason
  // to the repeated column.
  const L five = {{"date", "Date"}, {"narration", "Details"}, {"debit", "Dr"}, {"credit", "Cr"}, {"balance", "Bal"}};
  L twice = five;
  twice.push_back({"amount", "Amt"});
  twice.push_back({"amount", "Amount"});
  EXPECT_EQ(why({{1, five}}),
            "Date → date | Details → narration | Dr → debit | Cr → credit | Bal → balance. The columns could not be "
            "lined up.");
  // Taking the text after the first ". " drops the list of labels and leaves the reason alone.
  EXPECT_EQ(why({{1, twice}}).section(". ", 1),
            "Some columns appear more than once (amount x2), so the layout is unclear.");
  EXPECT_EQ(why({{1, {{"date", "Date"}, {"other", "Ref"}}}}),
            "Date → date | Ref → not recognised. Not found: narration, debit, credit, balance.");
  // Both lines name two known fields, so neither is closer; the earlier one is reported.
  const QString tie =
      _no_heading_warning({{1, {{"date", "A"}, {"debit", "B"}}}, {2, {{"date", "C"}, {"credit", "D"}}}});
  EXPECT_TRUE(tie.contains("Closest line (page 1): A → date")) << tie;
}

TEST(PassResult, LowConfidencePagesAreListedAndASchedulesSkipsTheBalanceStep) {
  QStringList events;
  // The handler is shared by the whole process and holds a reference to the local list, so it has
  // to be cleared before the test returns.
  EVENTS::set([&events](const QString& e) { events << e; });
  PassState ps;
  // The instalment and principal columns make this a loan schedule. It has no running balance to
  // check, so step 2 is reported and step 3 is not.
  ps.cols = std::vector<Column>{{"date", 0, 1, "Date"}, {"emi", 0, 1, "EMI"}, {"principal", 0, 1, "Principal"}};
  // The pages at 64 and 12 are listed and the one at exactly 70 is not: the limit itself counts as
  // good enough.
  ps.st.ocr_confidence = {{2, 64}, {3, 91}, {5, 12}, {6, 70}};
  const models::Statement st = _finish_pass(ps);
  EVENTS::clear();
  EXPECT_EQ(st.kind, "loan");
  EXPECT_EQ(events, QStringList{"§step|2"});
  ASSERT_FALSE(st.warnings.isEmpty());
  EXPECT_EQ(st.warnings.front(),
            "Low OCR confidence on page(s) 2 (64%), 5 (12%) - check the amounts on those pages; lines that fail the "
            "balance check are marked Review.");
}

TEST(BestReading, UnclearPages) {
  models::Statement st;
  // With no lines at all nothing can be shown to be right, so the pages come back as they were
  // given.
  EXPECT_EQ(_unclear_pages(st, {0, 2, 3}), (std::vector<int>{0, 2, 3}));
  const auto add = [&st](int page, std::optional<bool> ok) {
    auto t = std::make_shared<models::StatementTxn>();
    t->page = page;
    t->balance_ok = ok;
    st.txns.push_back(t);
  };
  add(1, true);
  // Lines carry page numbers from one, while the lists passed in and returned hold indexes from
  // zero. This line fails and is the first of page 4, so the page before it, 3, is named as well,
  // although no line came from it.
  add(4, false);
  add(1, std::nullopt);
  EXPECT_EQ(_unclear_pages(st, {0, 2, 3}), (std::vector<int>{0, 2, 3})) << "pages 4, 3 and 1 are indexes 3, 2, 0";
  EXPECT_EQ(_unclear_pages(st, {0, 1}), (std::vector<int>{0}));
  EXPECT_EQ(_unclear_pages(st, {5, 6}), std::vector<int>{}) << "failing lines only on text pages";
  // Just a check that succeeded counts: the failed line and the one with no result add nothing.
  EXPECT_EQ(_lines_ok(st), 1);
  add(1, true);
  st.txns.back()->note = QStringLiteral("AMOUNT NOT READ - taken from balance change, please verify");
  EXPECT_EQ(_lines_ok(st), 1) << "an amount taken from the balance change checks out by its making";
  add(3, true);
  add(3, false);
  EXPECT_EQ(_unclear_pages(st, {0, 1, 2, 3}), (std::vector<int>{0, 2, 3}))
      << "page 3's failing line is not its first: page 2 (index 1) is not read again";

  // The file's third page read first: page 1's failing first line reads again the page read before it.
  models::Statement reordered;
  // The list is in reading order, 3, 1, 2. Page 1's first line fails, and the page read before it
  // is 3, so indexes 0 and 2 are returned. Going by page number would find nothing before page 1.
  for (const auto& [page, ok] : {std::pair{3, true}, std::pair{3, true}, std::pair{1, false}, std::pair{2, true}}) {
    reordered.txns.push_back(std::make_shared<models::StatementTxn>());
    reordered.txns.back()->page = page;
    reordered.txns.back()->balance_ok = ok;
  }
  EXPECT_EQ(_unclear_pages(reordered, {0, 1, 2}), (std::vector<int>{0, 2}));

  models::Statement schedule;
  // Four rows: two that check out, one that is off and one with no check, which gives 2.
  schedule.schedule = {{{"check", "OK"}}, {{"check", "principal off by 1.00"}}, {{"emi", "1,000.00"}},
                       {{"check", "OK"}}};
  EXPECT_EQ(_lines_ok(schedule), 2) << "rows that check out, not rows with a check";
  EXPECT_EQ(_unclear_pages(schedule, {1, 0}), (std::vector<int>{1, 0})) << "no lines: every page, as given";
}

}  // namespace
}  // namespace zel::extractor
