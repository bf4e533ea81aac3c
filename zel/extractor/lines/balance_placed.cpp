#include "zel/extractor/lines/balance_placed.h"

#include <vector>

#include "zel/extractor/layout/amount_words.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

bool side_mark(const QString& word) {
  static const QRegularExpression mark = pyre::compile(QStringLiteral(R"(\(?(cr|dr)\.?\)?)"), pyre::IGNORECASE);
  return pyre::fullmatch(mark, word).has_value();
}

// Marks a print leaves in an empty cell.
bool filler(const QString& word) { return word == u"." || word == u"-"; }

// One amount as printed: its value (a balance overdrawn below zero) and its words.
struct Printed {
  Decimal value;
  QStringList words;
};

// The amounts of one text line in print order, a side printed apart joined to
// its amount ("1,234.00 Dr"); none of a line that must print amounts `alone`
// and prints anything else.
std::vector<Printed> amounts_of(const QString& text, bool alone) {
  std::vector<Printed> out;
  const QStringList words = text.split(u' ', Qt::SkipEmptyParts);
  for (qsizetype k = 0; k < words.size(); ++k) {
    if (!is_amount_word(words[k])) {
      if (alone && !side_mark(words[k]) && !filler(words[k])) return {};
      continue;
    }
    QStringList printed{words[k]};
    if (k + 1 < words.size() && side_mark(words[k + 1])) printed << words[++k];
    const auto [value, side] = parse_utils::parse_amount(printed.join(u' '));
    if (value) out.push_back({side == QLatin1String("DR") ? -*value : *value, printed});
  }
  return out;
}

}  // namespace

std::optional<BalancePlacement> _place_by_balance(const QStringList& texts, const Decimal& running) {
  std::vector<Printed> amounts;
  for (qsizetype k = 0; k < texts.size(); ++k)
    for (Printed& printed : amounts_of(texts[k], k > 0)) amounts.push_back(std::move(printed));
  if (amounts.size() < 2) return std::nullopt;
  const Printed& balance = amounts.back();
  const Decimal change = balance.value - running;
  if (change.is_zero()) return std::nullopt;
  for (auto it = amounts.rbegin() + 1; it != amounts.rend(); ++it) {
    if (it->value.abs() != change.abs()) continue;
    BalancePlacement placed{Decimal(0), Decimal(0), balance.value, it->words + balance.words};
    (change.sign() > 0 ? placed.credit : placed.debit) = change.abs();
    return placed;
  }
  return std::nullopt;
}

}  // namespace zel::extractor
