/*
 * Finds the line on a page where a different account's section begins. Each heading is checked
 * against the account number named above it, and the first number found is stored in the pass
 * state, so later pages are compared with it too. Numbers are compared by their digits alone,
 * which lets masked and full forms match.
 */
#include "zel/extractor/pass/account_sections.h"

#include "zel/pycompat/pyre.h"

namespace zel::extractor {

namespace {

QString digits_of(const QString& number) {
  QString out;
  for (const QChar c : number)
    if (c.isDigit()) out += c;
  return out;
}

// The line of the last account number named in lines [from, to), if any.
std::optional<std::size_t> naming_line(const std::vector<Line>& lines, std::size_t from, std::size_t to) {
  for (std::size_t i = to; i > from; --i)
    if (!_account_named(lines, i - 1, i).isEmpty()) return i - 1;
  return std::nullopt;
}

}  // namespace

QString _account_named(const std::vector<Line>& lines, std::size_t from, std::size_t to) {
  static const QRegularExpression account = pyre::compile(
      QStringLiteral(R"((?:a/?c|account)\s*(?:no|number|#)?\.?\s*[:\-]?\s*([0-9Xx*]{6,20})\b)"), pyre::IGNORECASE);
  QString named;
  // Later lines overwrite earlier ones, so the last match wins; a line without a number leaves the
  // previous one standing.
  for (std::size_t i = from; i < to && i < lines.size(); ++i)
    if (const auto m = pyre::search(account, _line_text(lines[i]))) named = m->captured(1);
  return named;
}

bool _different_accounts(const QString& a, const QString& b) {
  const QString da = digits_of(a), db = digits_of(b);
  // Too few digits prove nothing, so "XXXXXXX321" counts as the same account as any other.
  if (da.size() < 4 || db.size() < 4) return false;
  return !da.endsWith(db) && !db.endsWith(da);
}

std::optional<std::size_t> _other_account_start(PassState& ps, const std::vector<Line>& lines,
                                                std::vector<HeadingEntry>& heads, int page) {
  std::size_t from = 0;
  // The search for a heading starts at the previous heading's body, and the step takes that body
  // before k moves on, also after a continue.
  for (std::size_t k = 0; k < heads.size(); from = heads[k].body, ++k) {
    const std::optional<std::size_t> at = naming_line(lines, from, heads[k].i);
    if (!at) continue;
    const QString named = _account_named(lines, *at, *at + 1);
    if (ps.account.isEmpty()) {
      ps.account = named;
      continue;
    }
    // Until rows have been read, a differing number neither ends the statement nor replaces the
    // stored account.
    if (ps.raw_rows.empty() || !_different_accounts(ps.account, named)) continue;
    heads.resize(k);
    ps.other_account = true;
    ps.st.warnings << QStringLiteral(
                          "Page %1: the lines of another account (%2) follow this statement's lines; they were left "
                          "out of the statement of account %3.")
                          .arg(page)
                          .arg(named, ps.account);
    return at;
  }
  return std::nullopt;
}

}  // namespace zel::extractor
