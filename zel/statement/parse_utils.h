#pragma once
#include <QDate>
#include <QRegularExpression>
#include <QString>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "zel/decimal/decimal.h"

// Bank dates, Indian amounts, references and narration words as statements,
// spreadsheet cells and Tally print them. Day first, always. The invisible
// format characters (format_chars.h) are no part of a date or an amount.
// Nothing here throws on bad text: what cannot be read comes back absent and
// the caller decides what to flag.
namespace zel::parse_utils {

// Lower-case month abbreviations with their numbers, "jan".."dec" then "sept".
extern const std::vector<std::pair<QString, int>> MONTHS;

// A date at the start of a text, ignoring case; anchored at the start only, so
// whatever follows the year is allowed.
extern const QRegularExpression DATE_TOKEN;

// Reads a date printed day first (numeric, year-month-day or with a month
// name). `ocr` adds the letter-for-digit repair, the trim of stray characters
// and, as a last resort, the repair of lost separators and misread months.
std::optional<QDate> parse_date(const QString& text, bool ocr = false);

// The other dates an OCR'd date text reads as when its misread month name is
// as near to two months or more (parse_date(text, true) takes the one that
// sorts last): none for any other text, or where parse_date reads no date.
// "25 mav 2025" reads as 25 May, and as 25 March all the same.
std::vector<QDate> tied_month_dates(const QString& text);

// Letter-for-digit repair of the digit-bearing tokens of a date ("O2" -> "02").
QString ocr_fix_date(const QString& text);

// For a text that starts with a date token: the token read in plain mode (maybe
// absent) and the trimmed rest; otherwise (absent, the text unchanged).
std::pair<std::optional<QDate>, QString> find_date_prefix(const QString& text);

// The date forms TallyPrime writes ("20250412", "12-Apr-2025", ...), then
// anything parse_date reads.
std::optional<QDate> parse_tally_date(const QString& s);

// The date as Tally import XML writes it: "20250412".
QString fmt_tally_date(const QDate& d);

// An amount and its Dr/Cr mark ("DR", "CR" or empty).
using AmountResult = std::pair<std::optional<Decimal>, QString>;

// Reads an amount as printed in a cell: Indian or western grouping, a trailing
// Dr/Cr (bare or in brackets: "(Cr)"), parentheses or a minus for a debit, a
// leading Rs./INR/rupee sign, and (outside OCR) a plus for a credit or a sign
// before the rupee sign ("+ ₹720.00"). The amount is never negative and has two
// places; the sign comes back as the mark. An unreadable amount is absent with
// whatever mark was found.
AmountResult parse_amount(const QString& text, bool ocr = false);

// True when the text reads as an amount and holds a "." or ",".
bool looks_like_amount(const QString& text);

// Cheque numbers, UTRs, UPI and IMPS references and bare 6- and 12-digit
// numbers found in a text.
std::set<QString> extract_refs(const QString& text);

// The lower-case words of three or more letters that are not stop words.
std::set<QString> norm_words(const QString& text);

}  // namespace zel::parse_utils
