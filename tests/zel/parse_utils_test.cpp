/*
 * Checks the functions that turn statement text into dates, amounts, references and words. Most
 * tests run a table of input and expected result, with "absent" standing for a value that was
 * refused. Dates and amounts are read in two modes, plain and OCR; the OCR mode repairs misread
 * characters and so gives other answers for some of the same texts. When a rule changes, compare
 * the tables of both modes, since a repair that helps one text can turn another into a wrong but
 * plausible figure.
 */
#include <gtest/gtest.h>

#include <QDate>
#include <QString>
#include <optional>

#include "zel/statement/parse_utils.h"

namespace pu = zel::parse_utils;

namespace {

// Turning both outcomes into text lets one comparison cover them. A date object that is present
// but invalid prints as an empty string, so it can't pass for "absent".
QString shown(const std::optional<QDate>& date) {
  return date ? date->toString(Qt::ISODate) : QStringLiteral("absent");
}

struct DateCase {
  const char* text;
  bool ocr;
  const char* expected;  // ISO date or "absent"
};

}  // namespace

// The day comes first unless a four-digit year leads, so 04/12/2025 is 4 December. A year below
// 100 falls in this century, whether written 25 or 0025, while 202 is refused. Month names of
// three or four letters are read, but the full January is not, in either mode. The date must fill
// the whole text apart from outer spaces: a time after it makes it absent.
TEST(ParseDate, DayFirstForms) {
  const DateCase cases[] = {
      {"12/04/2025", false, "2025-04-12"},
      {"12-04-25", false, "2025-04-12"},
      {"12/04-2025", false, "2025-04-12"},
      {"1.4.25", false, "2025-04-01"},
      {"04/12/2025", false, "2025-12-04"},
      {"  12/04/2025  ", false, "2025-04-12"},
      {"2025-04-12", false, "2025-04-12"},
      {"2025/4/12", false, "2025-04-12"},
      {"2025.04.12", false, "2025-04-12"},
      {"0000-01-01", false, "absent"},
      {"12 Apr 2025", false, "2025-04-12"},
      {"12-Apr-2025", false, "2025-04-12"},
      {"12APR25", false, "2025-04-12"},
      {"12 Apr, 2025", false, "2025-04-12"},
      {"12 Sept 2025", false, "2025-09-12"},
      {"12 June 2025", false, "2025-06-12"},
      {"12 Janu 2025", false, "2025-01-12"},
      {"12 January 2025", false, "absent"},
      {"12 January 2025", true, "absent"},
      {"12 Xyz 2025", false, "absent"},
      {"12/04/0025", false, "2025-04-12"},
      {"12/04/1999", false, "1999-04-12"},
      {"12/04/202", false, "absent"},
      {"29/02/2024", false, "2024-02-29"},
      {"29/02/2023", false, "absent"},
      {"12/04/2025 10:30", false, "absent"},
      {"", false, "absent"},
      {"   ", false, "absent"},
      {"   ", true, "absent"},
      // Digits of other scripts are digits too.
      {"१२/०४/२०२५", false, "2025-04-12"},
  };
  // Decoding as UTF-8 is needed for the row in Devanagari digits.
  for (const DateCase& c : cases)
    EXPECT_EQ(shown(pu::parse_date(QString::fromUtf8(c.text), c.ocr)), QString::fromLatin1(c.expected))
        << c.text << (c.ocr ? " (ocr)" : "");
}

TEST(ParseDate, ImpossibleDatesStayUnreadInBothModes) {
  // The 12/13/2025 entry shows that a month of 13 is not rescued by swapping day and month.
  for (const char* text : {"31/02/2025", "00/04/2025", "12/13/2025", "29/02/2023"}) {
    EXPECT_FALSE(pu::parse_date(QString::fromLatin1(text), false)) << text;
    EXPECT_FALSE(pu::parse_date(QString::fromLatin1(text), true)) << text;
  }
  // A form that matched but is no date is never handed to the OCR repair,
  // whose digits-only reading of this text would give 20 November 2012.
  EXPECT_FALSE(pu::parse_date(QStringLiteral("2011-20-12"), true));
}

// Digits without separators are split by length: 070425 is 07, 04, 25. Seven digits are read as a
// separator taken for a 1: 3111225 is 31, 1, 12, 25. Its other split, 31, 11, 2, 25, would be 31
// November, which does not exist. 1210425 splits into 12 April as well as 12 October and stays
// absent. Repair can also spoil a good date: the S of 12Sep2025 becomes a 5, so only the plain
// mode reads it.
TEST(ParseDate, OcrRepairs) {
  // "Sorts last" in the ties is alphabetical, not by calendar: jum is one letter from both jul and
  // jun and gives June, though July is later in the year. A repaired month must still hold the
  // day, so 31 Fcb stays absent.
  const DateCase cases[] = {
      {"O2/04/25", true, "2025-04-02"},
      {"|12/04/2025-", true, "2025-04-12"},
      {"|12/04/2025-", false, "absent"},
      {"070425", true, "2025-04-07"},
      {"07/0425", true, "2025-04-07"},
      {"12042025", true, "2025-04-12"},
      {"070425", false, "absent"},
      {"25 Apt 2025", true, "2025-04-25"},
      {"25 Apt 2025", false, "absent"},
      {"25 - Apr - 2025", true, "2025-04-25"},
      {"25 - Apr - 2025", false, "absent"},
      {"25 Apr. 2025", true, "2025-04-25"},
      {"3111225", true, "2025-12-31"},
      {"1210425", true, "absent"},
      {"01012100", true, "absent"},
      {"12345", true, "absent"},
      {"12Sep2025", true, "absent"},
      {"12Sep2025", false, "2025-09-12"},
      {"18Jul 2022", true, "2022-07-18"},
      {"01-JuI-21", true, "2021-07-01"},
      {"01-Jui-21", true, "2021-07-01"},
      {"01-JuI-21", false, "absent"},
      // Ties between equally close months go to the one that sorts last.
      {"25 mav 2025", true, "2025-05-25"},
      {"25 jum 2025", true, "2025-06-25"},
      {"25 xqz 2025", true, "absent"},
      {"31 Fcb 2025", true, "absent"},
  };
  for (const DateCase& c : cases)
    EXPECT_EQ(shown(pu::parse_date(QString::fromLatin1(c.text), c.ocr)), QString::fromLatin1(c.expected))
        << c.text << (c.ocr ? " (ocr)" : "");
}

// Gives the dates that parse_date passed over in a tie. For 25 mav 2025 parse_date picks May, so
// March is returned here. The list is empty when the month is spelled right, when only one month
// is near, as with Apt, or when the date is all figures.
TEST(TiedMonthDates, TheOtherMonthsOfAMisreadNameAsNearToSeveral) {
  const std::pair<const char*, std::vector<QDate>> cases[] = {
      {"25 mav 2025", {QDate(2025, 3, 25)}},
      {"25 jum 2025", {QDate(2025, 7, 25)}},
      {"31 mav 2025", {QDate(2025, 3, 31)}},
      // No date to stand beside: parse_date reads none (31 June).
      {"31 jum 2025", {}},
      {"25 Apt 2025", {}},
      {"25 May 2025", {}},
      {"25/05/2025", {}},
      {"25 xqz 2025", {}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases) EXPECT_EQ(pu::tied_month_dates(QString::fromLatin1(text)), expected) << text;
}

// A token with at least one digit has its letter look-alikes turned into digits, so 1O becomes 10
// while Oct and OI stay. A month name inside the token is left alone when repair has a day before
// it, as in 18Jul or 3lMay, but 18Jlb holds no month and becomes 18J1b.
TEST(OcrFixDate, OnlyDigitBearingTokensChange) {
  // A part made wholly of letters changes only if the other two parts have figures and both
  // separators are the same. OI-11-2017 is therefore repaired, while OI-IS-SO and OI-11/2017 come
  // back unchanged.
  const std::pair<const char*, const char*> cases[] = {
      {"O2/O4/2O25", "02/04/2025"}, {"Oct", "Oct"},   {"O", "O"},          {"OI", "OI"},
      {"1O", "10"},                 {"12Sep2025", "125ep2025"}, {"Z1/SB", "21/SB"}, {"", ""},
      {"1l-o5", "11-05"}, {"lI", "lI"}, {"18Jul", "18Jul"}, {"18Jlb", "18J1b"},
      {"O8May", "08May"}, {"3lMay", "31May"}, {"lOct", "lOct"},
      // A day or month read wholly as letters in a date of figures.
      {"OI-11-2017", "01-11-2017"}, {"Ol/1l/2017", "01/11/2017"}, {"12-OI-17", "12-01-17"},
      {"OI-IS-SO", "OI-IS-SO"}, {"OI-11/2017", "OI-11/2017"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(pu::ocr_fix_date(QString::fromLatin1(text)), QString::fromLatin1(expected)) << text;
  EXPECT_EQ(pu::ocr_fix_date(QString()), QString());
}

// Whatever looks like a date at the start is cut off, even if it turns out to be none: 31/02/2025
// x gives no date and the rest x. The rest is then trimmed. Without such a start the text comes
// back whole, with its leading spaces. Unlike parse_date, this accepts text after the date, so
// 12/04/2025 10:30 is split in two.
TEST(FindDatePrefix, SplitsDateFromRest) {
  struct Case {
    const char* text;
    const char* date;
    const char* rest;
  };
  const Case cases[] = {
      {"12/04/2025 NEFT-ABC", "2025-04-12", "NEFT-ABC"},
      {"  NEFT 12/04/2025", "absent", "  NEFT 12/04/2025"},
      {"12 January 2025 rent", "absent", "rent"},
      {"31/02/2025 x", "absent", "x"},
      {"12/04/2025 10:30", "2025-04-12", "10:30"},
      {"12/04/202512", "2025-04-12", "12"},
      {"  05-apr-2025  UPI/123 ", "2025-04-05", "UPI/123"},
      {"2025-04-12 IMPS", "2025-04-12", "IMPS"},
      {"", "absent", ""},
  };
  for (const Case& c : cases) {
    const auto [date, rest] = pu::find_date_prefix(QString::fromLatin1(c.text));
    EXPECT_EQ(shown(date), QString::fromLatin1(c.date)) << c.text;
    EXPECT_EQ(rest, QString::fromLatin1(c.rest)) << c.text;
  }
}

// The pattern and parse_date accept different sets. A full month name matches here though
// parse_date refuses it, and a year-first date matches with hyphens but not with slashes, which
// parse_date does read. A match is thus no proof of a readable date.
TEST(DateToken, AnchoredAtStartOnly) {
  EXPECT_TRUE(pu::DATE_TOKEN.match(QStringLiteral("12 SEPTEMBER 2025 and more")).hasMatch());
  EXPECT_TRUE(pu::DATE_TOKEN.match(QStringLiteral("2025-4-12")).hasMatch());
  EXPECT_FALSE(pu::DATE_TOKEN.match(QStringLiteral("2025/4/12")).hasMatch());
  EXPECT_FALSE(pu::DATE_TOKEN.match(QStringLiteral("on 12/04/2025")).hasMatch());
}

// Two-digit years after a month name are split between centuries: 68 gives 2068 and 70 gives 1970.
// Eight digits are year, month, day, so 20251301 has a month 13 and is absent instead of being
// read in another order.
TEST(ParseTallyDate, TallyFormsThenBankForms) {
  const std::pair<const char*, const char*> cases[] = {
      {"20250412", "2025-04-12"},   {"12-Apr-2025", "2025-04-12"}, {"12-apr-2025", "2025-04-12"},
      {"12-Apr-25", "2025-04-12"},  {"12/04/2025", "2025-04-12"},  {"12-04-2025", "2025-04-12"},
      {"12.04.2025", "2025-04-12"}, {" 20250412 ", "2025-04-12"},  {"12-Apr-70", "1970-04-12"},
      {"12-Apr-68", "2068-04-12"},  {"1-Apr-2025", "2025-04-01"},  {"31-Feb-2025", "absent"},
      {"20251301", "absent"},       {"", "absent"},                {"   ", "absent"},
      {"nonsense", "absent"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(shown(pu::parse_tally_date(QString::fromLatin1(text))), QString::fromLatin1(expected)) << text;
  EXPECT_FALSE(pu::parse_tally_date(QString()));
}

// Month and day are padded with zeros to two digits, which gives the same eight-digit form that
// parse_tally_date reads back.
TEST(FmtTallyDate, EightDigits) {
  EXPECT_EQ(pu::fmt_tally_date(QDate(2025, 4, 1)), QStringLiteral("20250401"));
  EXPECT_EQ(pu::fmt_tally_date(QDate(2025, 12, 31)), QStringLiteral("20251231"));
}

namespace {

struct AmountCase {
  QString text;
  bool ocr;
  const char* amount;  // exact text, or "absent"
  const char* mark;
};

// The amount is compared as text, so its two decimals are checked along with its value. The mark
// is checked even when the amount is absent, because the two are reported separately.
void expect_amount(const AmountCase& c) {
  const auto [amount, mark] = pu::parse_amount(c.text, c.ocr);
  EXPECT_EQ(amount ? amount->to_string() : QStringLiteral("absent"), QString::fromLatin1(c.amount))
      << c.text.toStdString() << (c.ocr ? " (ocr)" : "");
  EXPECT_EQ(mark, QString::fromLatin1(c.mark)) << c.text.toStdString() << (c.ocr ? " (ocr)" : "");
}

QString u8(const char* text) { return QString::fromUtf8(text); }

}  // namespace

// The sign goes into the mark and never into the amount: -1234 gives 1234.00 and DR, brackets also
// mean DR, and a plus means CR. A written Dr or Cr outranks the sign, so (1,234.00) Cr is CR. The
// mark can survive without an amount, as in abc Dr, but not when it is part of a word, as in ABCR.
TEST(ParseAmount, PlainMode) {
  // Whole numbers and single decimals are filled up to two decimals, but a third decimal makes the
  // amount absent instead of being rounded. The currency sign may stand before the figure, not
  // after it.
  const AmountCase cases[] = {
      {u8("1,23,456.78"), false, "123456.78", ""},
      {u8("123,456.78"), false, "123456.78", ""},
      {u8("1234"), false, "1234.00", ""},
      {u8("1234.5"), false, "1234.50", ""},
      {u8("  1234  "), false, "1234.00", ""},
      {u8("1234.00 Dr"), false, "1234.00", "DR"},
      {u8("1234.00Dr"), false, "1234.00", "DR"},
      {u8("1234.00 DR."), false, "1234.00", "DR"},
      {u8("1,234.00CR"), false, "1234.00", "CR"},
      {u8("(1,234.00)"), false, "1234.00", "DR"},
      {u8("-1234"), false, "1234.00", "DR"},
      {u8("(1,234.00) Cr"), false, "1234.00", "CR"},
      {u8("1,205.30 (Cr)"), false, "1205.30", "CR"},
      {u8("10,000.00(Dr)"), false, "10000.00", "DR"},
      {u8("500.00 ( dr. )"), false, "500.00", "DR"},
      {u8("(Cr)"), false, "absent", "CR"},
      {u8("1,205.30 (Cr"), false, "absent", "CR"},
      {u8("+1.00"), false, "1.00", "CR"},
      {u8("+ ₹720.00"), false, "720.00", "CR"},
      {u8("- ₹800.00"), false, "800.00", "DR"},
      {u8("-Rs.800"), false, "800.00", "DR"},
      {u8("+500.00 Dr"), false, "500.00", "DR"},
      {u8("+"), false, "absent", ""},
      {u8("-0.00"), false, "0.00", "DR"},
      {u8("Rs. 500"), false, "500.00", ""},
      {u8("RS500"), false, "500.00", ""},
      {u8("INR 500"), false, "500.00", ""},
      {u8("₹ 500"), false, "500.00", ""},
      {u8("500 INR"), false, "absent", ""},
      {u8("0"), false, "0.00", ""},
      {u8("0.00"), false, "0.00", ""},
      {u8(""), false, "absent", ""},
      {u8("-"), false, "absent", ""},
      {u8("--"), false, "absent", ""},
      {u8("—"), false, "absent", ""},
      {u8("NIL"), false, "absent", ""},
      {u8("nil"), false, "absent", ""},
      {u8("Nil"), false, "absent", ""},
      {u8("1,234.567"), false, "absent", ""},
      {u8(".5"), false, "0.50", ""},
      {u8(".9"), false, "0.90", ""},
      {u8(".50"), false, "0.50", ""},
      {u8(".505"), false, "absent", ""},
      {u8("(.50)"), false, "0.50", "DR"},
      {u8("-.50"), false, "0.50", "DR"},
      {u8("1 234.00"), false, "1234.00", ""},
      {u8("1234 56"), false, "123456.00", ""},
      {u8("1234:56"), false, "absent", ""},
      {u8("abc Dr"), false, "absent", "DR"},
      {u8("ABCR"), false, "absent", ""},
      {u8("१,२३४.५०"), false, "1234.50", ""},
      {QString(26, u'9'), false, "99999999999999999999999999.00", ""},
      {QString(27, u'9'), false, "absent", ""},
      {QString(30, u'0') + u'5', false, "5.00", ""},
      {QString(100000, u'9'), false, "absent", ""},
  };
  // The rows of repeated digits mark the size limit. 26 digits before the point are read and 27
  // are refused, not rounded. Leading zeros don't count towards it, so thirty zeros and a 5 give
  // 5.00.
  for (const AmountCase& c : cases) expect_amount(c);
  EXPECT_EQ(pu::parse_amount(QString()).first, std::nullopt);
}

// A colon, semicolon or space before the last two digits is taken for the decimal point, so 1234
// 56 is 1234.56 here but 123456.00 in plain mode. Stray digits after a complete amount are
// dropped. A leading point is dropped too, which makes .50 into 50.00. Plus signs and trailing
// hyphens give no mark, since they may be specks, while brackets still mean DR.
TEST(ParseAmount, OcrMode) {
  const AmountCase cases[] = {
      {u8("1,2O4.5O"), true, "1204.50", ""},
      {u8("1234:56"), true, "1234.56", ""},
      {u8("1234;56"), true, "1234.56", ""},
      {u8("1234 56"), true, "1234.56", ""},
      {u8("1234 56 Cr"), true, "1234.56", "CR"},
      {u8("1,234.00 12"), true, "1234.00", ""},
      {u8("1,234.00 Dr 12"), true, "1234.00", "DR"},
      {u8("| 1,234.00 |"), true, "1234.00", ""},
      {u8("1,234.00-"), true, "1234.00", ""},
      {u8("S00.00"), true, "0.00", ""},
      {u8(".50"), true, "50.00", ""},
      {u8(".5"), true, "5.00", ""},
      {u8("abc Dr"), true, "absent", ""},
      {u8("Rs.1,5OO.OO"), true, "1500.00", ""},
      {u8("(1,234.00)"), true, "1234.00", "DR"},
      {u8("1,205.30 (Cr)"), true, "1205.30", "CR"},
      {u8("+ ₹720.00"), true, "720.00", ""},
      {u8("|||"), true, "absent", ""},
  };
  for (const AmountCase& c : cases) expect_amount(c);
}

// Exports wrap cells in zero-width characters, word processors leave soft
// hyphens and no-break or thin spaces in figures: none of them is part of a
// date or an amount.
TEST(ParseDateAndAmount, InvisibleAndNarrowSpacesAreNoPartOfTheFigure) {
  // Zero-width and direction characters vanish, while no-break and narrow spaces act like ordinary
  // ones, so 12 Apr 2025 written with them reads as usual.
  const DateCase dates[] = {
      {"\u200B12/04/2025\u200B", false, "2025-04-12"},
      {"\uFEFF12-Apr-2025", false, "2025-04-12"},
      {"12\u2060/04/\u200D2025", true, "2025-04-12"},
      {"12\u00A0Apr\u202F2025", false, "2025-04-12"},
      {"\u202E12/04/2025\u202C", false, "2025-04-12"},
  };
  for (const DateCase& c : dates)
    EXPECT_EQ(shown(pu::parse_date(QString::fromUtf8(c.text), c.ocr)), QString::fromLatin1(c.expected)) << c.text;
  // The date has to open the text, so a zero-width space in front of it must not count as text
  // before it.
  EXPECT_EQ(shown(pu::find_date_prefix(QStringLiteral("\u200B12/04/2025 NEFT")).first), QStringLiteral("2025-04-12"));

  // The soft hyphen inside 1,234.00 must not act as a minus, which would give the mark DR. Text
  // made only of invisible characters counts as empty.
  const AmountCase amounts[] = {
      {u8("\u200B2,50,000.00\u200B"), false, "250000.00", ""},
      {u8("\uFEFF1,234.00 Cr"), false, "1234.00", "CR"},
      {u8("1,23\u00AD4.00"), false, "1234.00", ""},
      {u8("1\u2009234.00"), false, "1234.00", ""},
      {u8("2,\u00A050,\u202F000.\u00A000 Dr"), false, "250000.00", "DR"},
      {u8("\u200B1,2O4.5O\u200B"), true, "1204.50", ""},
      {u8("\u200B\u200C"), false, "absent", ""},
  };
  for (const AmountCase& c : amounts) expect_amount(c);
}

// A plain 1234 is turned down although parse_amount would read it as 1234.00, so this test is
// stricter than the parser. A point alone is not enough either: a.b has no digits.
TEST(LooksLikeAmount, NeedsPointOrComma) {
  EXPECT_TRUE(pu::looks_like_amount(QStringLiteral("1,234")));
  EXPECT_TRUE(pu::looks_like_amount(QStringLiteral("12.50 Cr")));
  EXPECT_FALSE(pu::looks_like_amount(QStringLiteral("1234")));
  EXPECT_FALSE(pu::looks_like_amount(QStringLiteral("a.b")));
  EXPECT_FALSE(pu::looks_like_amount(QString()));
}

// References are collected as a set, so one that appears twice is kept once. Those after a label
// such as ref are put in upper case, but the bank-style code after NEFT must already be in upper
// case to be found. The eight digits after CHQ.NO and those joined to PREF give nothing: neither a
// longer number nor a label inside another word is cut to fit.
TEST(ExtractRefs, PatternsAndBareNumbers) {
  using Set = std::set<QString>;
  const std::pair<const char*, Set> cases[] = {
      {"CHQ NO 123456 SALARY", {"123456"}},
      {"CHEQUE NO 654321", {"654321"}},
      {"CHQ.NO:00123456", {}},
      {"chq:000777 rent", {"000777"}},
      {"UTR:ABCD12345678", {"ABCD12345678"}},
      {"ref#ab12cd34ef", {"AB12CD34EF"}},
      {"NEFT/ABCDN52025041201/XYZ", {"ABCDN52025041201"}},
      {"neft/abcdn52025041201/xyz", {}},
      {"IMPS/P2A/512345678901/NAME", {"512345678901"}},
      {"UPI/512345678901/PAY", {"512345678901"}},
      {"PREF12345678", {}},
      {"TO 123456 AND 654321", {"123456", "654321"}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(pu::extract_refs(QString::fromLatin1(text)), expected) << text;
  EXPECT_TRUE(pu::extract_refs(QString()).empty());
}

// Words are put in lower case and split at anything that is not a letter, digits included, so
// ABC123DEF gives abc and def. Banking and company words such as neft, pvt, ltd and payment are
// dropped, which leaves the words that tell one party from another.
TEST(NormWords, SignificantWordsOnly) {
  using Set = std::set<QString>;
  const std::pair<const char*, Set> cases[] = {
      {"NEFT CR-ACME TRADERS PVT LTD-PAYMENT", {"acme", "traders"}},
      {"A/C 1234 TO SELF", {"self"}},
      {"ABC123DEF", {"abc", "def"}},
      {"Acme acme ACME", {"acme"}},
      {"", {}},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(pu::norm_words(QString::fromLatin1(text)), expected) << text;
  EXPECT_TRUE(pu::norm_words(QString()).empty());
}
