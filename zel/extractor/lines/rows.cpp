/*
 * Reads cell text out of kept lines, tidies it, and holds the patterns that sort lines into kinds.
 * A pattern is run through found(), which first looks for one of its plain keys and runs the
 * regular expression only when a key is there. Keys and expression must therefore be changed
 * together: a new alternative whose matches hold none of the keys would never be found.
 */
#include "zel/extractor/lines/rows.h"

#include <algorithm>

#include "zel/extractor/basics/ascii_case.h"
#include "zel/pycompat/pyre.h"

namespace zel::extractor {

// A value that is present but not a string reads as empty, just like a missing one, so a caller
// cannot tell the two apart.
QString cell(const RowRecord& row, const char* field) {
  const auto it = row.cells.find(field);
  if (it == row.cells.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

QString squash(const QString& text) {
  const bool ascii = std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
  if (!ascii) {
    static const QRegularExpression blanks = pyre::compile(QStringLiteral(R"(\s+)"));
    return pyre::sub(blanks, QStringLiteral(" "), text).trimmed();
  }
  // In ASCII, white space is the blank and tab to carriage return, to the
  // pattern and to trimmed() alike.
  QString out;
  out.reserve(text.size());
  bool blank = false;
  for (const QChar c : text) {
    if (c == u' ' || (c >= u'\t' && c <= u'\r')) {
      blank = true;
      continue;
    }
    // The blank is held back until a visible character follows, which drops leading and trailing
    // runs without a trim: "  A \t B " gives "A B".
    if (blank && !out.isEmpty()) out += u' ';
    blank = false;
    out += c;
  }
  return out;
}

QString first_chars(const QString& text, int n) {
  // Counts UTF-16 units, so the cut never splits a proper pair; a surrogate without its partner
  // counts as one character. For a letter, an emoji and a letter with n = 2, end goes 0, 1, 3.
  qsizetype end = 0;
  for (int taken = 0; taken < n && end < text.size(); ++taken)
    end += (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate()) ? 2 : 1;
  return text.left(end);
}

// A bare "total" matches only at the start of the text, so a narration that mentions a total
// further in is not taken for a footer by it.
const LinePattern FOOTER_STOP = {
    pyre::compile(
        QStringLiteral(
            R"(statement\s+summary|end\s+of\s+statement|end\s+of\s+(the\s+)?report|\bpages?\s+printed\b|\*{2,}\s*end\b|grand\s+total|^total\b|abbreviations|legends?\s+used|this\s+is\s+(a\s+)?computer\s+generated)"),
        pyre::IGNORECASE),
    {QLatin1String("tatement"), QLatin1String("end"), QLatin1String("printed"), QLatin1String("total"),
     QLatin1String("abbreviation"), QLatin1String("legend"), QLatin1String("computer")}};

const LinePattern OPENING_ROW = {
    pyre::compile(QStringLiteral(R"(opening\s+balance|balance\s+b/?f|balance\s+forward|brought\s+forward|\bb/f\b)"), pyre::IGNORECASE),
    {QLatin1String("opening"), QLatin1String("balance"), QLatin1String("brought"), QLatin1String("b/f")}};

const LinePattern SKIP_ROW = {
    pyre::compile(
        QStringLiteral(
            R"(closing\s+balance|\bpage\s+total\b|\bsub[\s-]?total\b|carried\s+forward|\bc/f\b|page\s*\d+\s*of\s*\d+|^\s*page\s*\d*\s*of\s*\d*\s*$)"),
        pyre::IGNORECASE),
    {QLatin1String("balance"), QLatin1String("total"), QLatin1String("carried"), QLatin1String("c/f"),
     QLatin1String("page")}};

// The page-number form is anchored at both ends, so a line with words after the number does not
// match it.
const LinePattern LINE_END_ROW = {
    pyre::compile(
        QStringLiteral(R"(\btransactions?\s+totals?\b|^\s*page\s*(no\.?|number)?\s*[:\-.]*\s*\d+\s*$)"), pyre::IGNORECASE),
    {QLatin1String("total"), QLatin1String("page")}};

const LinePattern PAGE_JUNK = {
    pyre::compile(
        QStringLiteral(
            R"(contact@|www\.|https?://|toll\s*free|customer\s*care|\(nri\)|call\s+us|1800[\s\-]?\d{3}|\bdate\s+type\s+cr\b|statement\s+of\s+account|r?egistered\s+office|please\s+dial|\bnri@|non\s+resident\s+indian\s+customers)"),
        pyre::IGNORECASE),
    {QLatin1String("contact@"), QLatin1String("www."), QLatin1String("://"), QLatin1String("toll"),
     QLatin1String("care"), QLatin1String("nri"), QLatin1String("call"), QLatin1String("1800"), QLatin1String("type"),
     QLatin1String("account"), QLatin1String("office"), QLatin1String("dial"), QLatin1String("indian")}};

// The lookahead refuses a date and time with a decimal amount anywhere after them: alone they are
// a stamp, but followed by "UPI 250.00" they are left as a transaction line.
const LinePattern PRINT_STAMP = {
    pyre::compile(
        QStringLiteral(
            R"(^\s*\d{1,2}[-/.]\d{1,2}[-/.]\d{2,4},?\s+\d{1,2}:\d{2}(:\d{2})?\b(?!.*\d\.\d\d)|https?://\S+|^\s*transaction\s+details\s+page\s+\d+\s+of\s+\d+)"),
        pyre::IGNORECASE),
    {QLatin1String(":"), QLatin1String("page")}};

bool found(const LinePattern& pattern, const QString& text) {
  return holds_any_ignoring_case(text, pattern.keys) && pyre::search(pattern.re, text).has_value();
}

}  // namespace zel::extractor
