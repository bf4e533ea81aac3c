/*
 * Pins down the helpers that classify and clean the text of statement rows: the line patterns, the
 * key search that spares running them, cell lookup and whitespace handling. The pattern cases go
 * by name through a lookup and are tried with found(). One test sweeps Unicode to prove the
 * assumption on which skipping lines by key rests, so it belongs together with the test of
 * holds_any_ignoring_case.
 */
#include <gtest/gtest.h>

#include "tests/support/qt_print.h"
#include "zel/extractor/basics/ascii_case.h"
#include "zel/extractor/lines/rows.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {
namespace {

struct PatternCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// Any name not listed here gives PRINT_STAMP, so a newly tested pattern needs its own line first.
const LinePattern& pattern_named(const std::string& name) {
  if (name == "FOOTER_STOP") return FOOTER_STOP;
  if (name == "OPENING_ROW") return OPENING_ROW;
  if (name == "SKIP_ROW") return SKIP_ROW;
  if (name == "PAGE_JUNK") return PAGE_JUNK;
  return PRINT_STAMP;
}

TEST(RowPatterns, MatchAsTheReaderExpects) {
  // Several cases come in pairs that mark a boundary. "Page Total 1,000.00" is skipped but does
  // not stop the reading as a footer, while a line starting with "Total" does. "Page 3 of" is
  // skipped but "Page 3 of five" is not. A date and time alone are a stamp, yet the same followed
  // by a posting is not, or real rows would be lost.
  const PatternCase cases[] = {
      {"OPENING_ROW", "Opening Balance", true},
      {"OPENING_ROW", "BALANCE B/F", true},
      {"OPENING_ROW", "Balance BF", true},
      {"OPENING_ROW", "Brought Forward", true},
      {"OPENING_ROW", "B/F", true},
      {"OPENING_ROW", "B/Fwd", false},
      {"OPENING_ROW", "BALANCE FORWARD", true},
      {"FOOTER_STOP", "Total 12,34,567.00", true},
      {"FOOTER_STOP", "Page Total 1,000.00", false},
      {"SKIP_ROW", "Page Total 1,000.00", true},
      {"FOOTER_STOP", "net GRAND TOTAL 5", true},
      {"FOOTER_STOP", "*** End of Statement ***", true},
      {"FOOTER_STOP", "This is a computer generated statement", true},
      {"FOOTER_STOP", "2 pages printed", true},
      {"SKIP_ROW", "Sub Total", true},
      {"SKIP_ROW", "Sub-Total", true},
      {"SKIP_ROW", "subtotal", true},
      {"SKIP_ROW", "NEFT charges Page 2 of 7 x", true},
      {"SKIP_ROW", "Page of", true},
      {"SKIP_ROW", "Page 3 of", true},
      {"SKIP_ROW", "Page 3 of five", false},
      {"SKIP_ROW", "CLOSING BALANCE", true},
      {"SKIP_ROW", "C/F", true},
      {"PRINT_STAMP", "12/05/2025 10:31:07", true},
      {"PRINT_STAMP", "12/05/2025 10:31 NEFT-ABC 1,000.00", false},
      {"PRINT_STAMP", "see https://bank.example/x", true},
      {"PRINT_STAMP", "Transaction Details Page 2 of 9", true},
      {"PAGE_JUNK", "Toll Free 1800-000-1111", true},
      {"PAGE_JUNK", "1800 123", true},
      {"PAGE_JUNK", "egistered Office: Mumbai", true},
      {"PAGE_JUNK", "write to nri@bank.in", true},
      {"PAGE_JUNK", "write to xnri@bank.in", false},
      {"PAGE_JUNK", "Statement of Account", true},
      {"PAGE_JUNK", "CUSTOMER CARE 1800 222", true},
      // The long s and the Kelvin sign are an s and a k to a pattern that ignores case.
      {"FOOTER_STOP", "\u017ftatement \u017fummary", true},
      {"PAGE_JUNK", "\u212Aindly call u\u017f", true},
      {"PRINT_STAMP", "12/05/2025 NEFT 1,000.00", false},
  };
  // Decoded as UTF-8 because two of the texts hold characters outside ASCII.
  for (const auto& c : cases)
    EXPECT_EQ(found(pattern_named(c.pattern), QString::fromUtf8(c.text)), c.matches) << c.pattern << ": " << c.text;
}

// The line patterns skip lines that hold none of their keys ignoring case
// only while no character outside ASCII matches, ignoring case, an ASCII
// letter other than k and s.
TEST(RowPatterns, OnlyTheKelvinSignAndTheLongSMatchAsciiLettersIgnoringCase) {
  const QRegularExpression letters = zel::pyre::compile(QStringLiteral("[a-z]"), zel::pyre::IGNORECASE);
  QStringList matched;
  // Starts just past ASCII and leaves out the surrogates D800 to DFFF, which are not characters by
  // themselves.
  for (char32_t c = 0x80; c <= 0x10FFFF; ++c)
    if ((c < 0xD800 || c > 0xDFFF) && letters.match(QString::fromUcs4(&c, 1)).hasMatch())
      matched << QString::number(uint(c), 16);
  // A further entry here would mean that a pattern could match a line whose keys the ASCII search
  // does not find, and that line would be skipped wrongly.
  EXPECT_EQ(matched, (QStringList{"17f", "212a"}));
}

TEST(RowPatterns, HoldsAnyIgnoringCaseMatchesAsciiLettersInEitherCase) {
  struct Case {
    const char* text;
    std::vector<QLatin1String> keys;
    bool holds;
  };
  const Case cases[] = {
      {"Closing BALANCE", {QLatin1String("balance")}, true},
      {"balanc", {QLatin1String("balance")}, false},
      {"x C/F y", {QLatin1String("total"), QLatin1String("c/f")}, true},
      {"12:30", {QLatin1String("page"), QLatin1String(":")}, true},
      {"", {QLatin1String("page")}, false},
      {"PAGE", {QLatin1String("page")}, true},
      {"p@ge pag", {QLatin1String("page")}, false},
      {"call 1800", {QLatin1String("1800")}, true},
      {"tot total", {QLatin1String("tota"), QLatin1String("total")}, true},
      {"\u0130ndian", {QLatin1String("indian")}, false},
      {"anything", {}, false},
  };
  for (const Case& c : cases) EXPECT_EQ(holds_any_ignoring_case(QString::fromUtf8(c.text), c.keys), c.holds) << c.text;
}

TEST(RowRecord, CellReadsMissingAsEmpty) {
  RowRecord row;
  row.cells["narration"] = "NEFT/ABC";
  EXPECT_EQ(cell(row, "narration"), QStringLiteral("NEFT/ABC"));
  // A column the row never had reads as an empty string, so callers need no check of their own.
  EXPECT_EQ(cell(row, "debit"), QString());
  EXPECT_FALSE(row.band.has_value());
  EXPECT_FALSE(row.outside);
  EXPECT_FALSE(row.lead);
}

TEST(RowText, FirstCharsCountsSurrogatePairsAsOne) {
  // The emoji takes two UTF-16 units, so the first two characters are three units long; cutting by
  // units would split it.
  const QString text = QString::fromUtf8("a\U0001F600bc");
  EXPECT_EQ(first_chars(text, 2), QString::fromUtf8("a\U0001F600"));
  EXPECT_EQ(first_chars(text, 10), text);
  EXPECT_EQ(squash(QStringLiteral("  a \t b\n c  ")), QStringLiteral("a b c"));
  EXPECT_EQ(squash(QStringLiteral("\v\fa\r\n")), QStringLiteral("a"));
  // The em space and the no-break spaces count as whitespace too: they are trimmed at the ends and
  // become one plain space inside.
  EXPECT_EQ(squash(QStringLiteral(" \u2003₹ 5\u00a0\u00a0Cr ")), QStringLiteral("₹ 5 Cr"));
  EXPECT_EQ(squash(QString()), QString());
}

}  // namespace
}  // namespace zel::extractor
