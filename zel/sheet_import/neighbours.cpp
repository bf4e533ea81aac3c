/*
 * Names the field behind a heading, tests whether a set of fields can give amounts, and supplies
 * the patterns that sort out rows which are no statement lines.
 */
#include "zel/sheet_import/neighbours.h"

#include "zel/header_aliases.h"

namespace zel::sheet_import::neighbours {
namespace {

QRegularExpression ignoring_case(const char* pattern) {
  // With Unicode properties, \b, \s and \d also follow non-ASCII letters, blanks and digits.
  return QRegularExpression(QString::fromUtf8(pattern),
                            QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
}

}  // namespace

// The heading vocabulary's exact list of heading texts.
std::optional<QString> classify(const QString& label) {
  // Built on the first call and shared after that. The label is normalised before the lookup, and
  // only a whole match counts.
  static const header_aliases::HeadingMap vocabulary = header_aliases::exact();
  const auto found = vocabulary.field.constFind(header_aliases::norm(label));
  if (found == vocabulary.field.constEnd()) return std::nullopt;
  return *found;
}

// An amount alone, or a balance alone, is not enough.
bool money_ok(const std::set<QString>& names) {
  auto has = [&](const char* name) { return names.count(QString::fromLatin1(name)) > 0; };
  return (has("debit") && has("credit")) || (has("amount") && (has("drcr") || has("balance"))) ||
         (has("balance") && (has("debit") || has("credit")));
}

const QRegularExpression& FOOTER_STOP() {
  // "total" counts only at the start, so "Sub total" does not match here but in SKIP_ROW.
  static const QRegularExpression rx = ignoring_case(
      R"(statement\s+summary|end\s+of\s+statement|end\s+of\s+(the\s+)?report|\bpages?\s+printed\b|\*{2,}\s*end\b|grand\s+total|^total\b|abbreviations|legends?\s+used|this\s+is\s+(a\s+)?computer\s+generated)");
  return rx;
}

const QRegularExpression& OPENING_ROW() {
  static const QRegularExpression rx = ignoring_case(R"(opening\s+balance|balance\s+b/?f|brought\s+forward|\bb/f\b)");
  return rx;
}

const QRegularExpression& SKIP_ROW() {
  // The last form allows missing page numbers, but only when the row holds nothing else.
  static const QRegularExpression rx = ignoring_case(
      R"(closing\s+balance|\bpage\s+total\b|\bsub[\s-]?total\b|carried\s+forward|\bc/f\b|page\s*\d+\s*of\s*\d+|^\s*page\s*\d*\s*of\s*\d*\s*$)");
  return rx;
}

}  // namespace zel::sheet_import::neighbours
