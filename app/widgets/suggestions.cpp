/*
 * Works on plain text alone and keeps no state between calls. guess_keyword splits each narration
 * with words, then looks for a word common to them all that is not too general to single out a
 * payee. suggest_group is separate and picks a group from fragments of the ledger's name, falling
 * back on the direction.
 */
#include "app/widgets/suggestions.h"

#include <QRegularExpression>

#include "app/widgets/vocabulary.h"
#include "zel/config/config.h"

namespace app::widgets {

namespace {

constexpr int MIN_WORD = 4;

// A word in most narrations ("neft"), or one cut short of such a word
// ("paym"), finds far more lines than the payee the user means.
bool generic_word(const QString& word) {
  if (zel::config::is_generic(word)) return true;
  for (const QString& stop : STOP)
    if (stop.size() > word.size() && stop.startsWith(word)) return true;
  for (const char* generic : zel::config::GENERIC_WORDS)
    if (QLatin1String(generic).size() > word.size() && QLatin1String(generic).startsWith(word)) return true;
  return false;
}

}  // namespace

QStringList words(const QString& narration) {
  // A word broken at a line end ("SWIG- GY") is joined again first.
  static const QRegularExpression broken(QStringLiteral("-\\s+"),
                                         QRegularExpression::UseUnicodePropertiesOption);
  static const QRegularExpression run(QStringLiteral("[A-Za-z][A-Za-z0-9.]{3,}"));
  static const QRegularExpression trailing_digits(QStringLiteral("[0-9]+$"));
  QString joined = narration;
  joined.remove(broken);
  QStringList out;
  for (auto it = run.globalMatch(joined); it.hasNext();) {
    QString word = it.next().captured(0).section(QLatin1Char('.'), 0, 0);
    word.remove(trailing_digits);
    word = word.toLower();
    // The length is checked again because the cuts can shorten a match: "AB12345" passes the
    // pattern but leaves only "ab".
    if (word.size() >= MIN_WORD && !STOP.contains(word)) out << word;
  }
  return out;
}

QString guess_keyword(const QStringList& narrations) {
  if (narrations.isEmpty()) return {};
  QList<QStringList> lists;
  for (const QString& n : narrations) lists << words(n);
  QString best;
  for (const QString& word : lists.first()) {
    bool shared = true;
    // Whole words are compared, so "swig" does not match "swiggy". A single narration skips this
    // loop and all its words count as shared.
    for (qsizetype i = 1; i < lists.size() && shared; ++i) shared = lists[i].contains(word);
    if (shared && word.size() > best.size() && !generic_word(word)) best = word;
  }
  return best;
}

QString suggest_group(const QString& direction, const QString& name) {
  const QString n = name.toLower();
  const auto any = [&n](std::initializer_list<const char*> parts) {
    for (const char* part : parts)
      if (n.contains(QLatin1String(part))) return true;
    return false;
  };
  // The order decides when a name fits several groups: "Loan tax" lands here, not under loans.
  // Direction counts only when no fragment matches.
  if (any({"tax", "gst", "tds"})) return QStringLiteral("Duties & Taxes");
  if (any({"capital", "drawing"})) return QStringLiteral("Capital Account");
  if (any({"loan", "emi"})) return QStringLiteral("Loans (Liability)");
  return direction == QLatin1String("in") ? QStringLiteral("Sundry Debtors")
                                          : QStringLiteral("Indirect Expenses");
}

}  // namespace app::widgets
