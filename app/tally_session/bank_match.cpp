#include "app/tally_session/bank_match.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <vector>

#include "zel/extractor/lines/metadata.h"

namespace app::tally_session {

namespace {

// The short names people give bank ledgers, beside the banks' full names.
const std::vector<std::pair<const char*, QStringList>> SHORT_NAMES = {
    {"SBI", {QStringLiteral("sbi"), QStringLiteral("state bank")}},
    {"HDFC Bank", {QStringLiteral("hdfc")}},
    {"ICICI Bank", {QStringLiteral("icici")}},
    {"Axis Bank", {QStringLiteral("axis")}},
    {"Kotak Mahindra Bank", {QStringLiteral("kotak")}},
    {"Bank of Baroda", {QStringLiteral("bob"), QStringLiteral("baroda")}},
    {"Punjab National Bank", {QStringLiteral("pnb")}},
    {"Canara Bank", {QStringLiteral("canara")}},
    {"Union Bank of India", {QStringLiteral("union bank")}},
    {"Indian Overseas Bank", {QStringLiteral("iob")}},
    {"IndusInd Bank", {QStringLiteral("indusind")}},
    {"Federal Bank", {QStringLiteral("federal")}},
    {"IDFC First Bank", {QStringLiteral("idfc")}},
    {"RBL Bank", {QStringLiteral("rbl")}},
    {"Yes Bank", {QStringLiteral("yes bank")}},
    {"DBS Bank", {QStringLiteral("dbs")}},
    {"UCO Bank", {QStringLiteral("uco")}},
    {"Bank of Maharashtra", {QStringLiteral("mahabank")}},
    {"Karur Vysya Bank", {QStringLiteral("kvb")}},
    {"AU Small Finance Bank", {QStringLiteral("au bank"), QStringLiteral("au sfb")}},
};

struct Alias {
  QString text;
  QString bank;
};

// Every name a ledger may carry for a bank, longest first, so that "state
// bank of india" is found before "bank of india".
const std::vector<Alias>& aliases() {
  static const std::vector<Alias> all = [] {
    std::vector<Alias> out;
    for (const auto& hint : zel::extractor::BANK_HINTS)
      for (const QString& keyword : hint.keywords) out.push_back({keyword, hint.name});
    for (const auto& [bank, names] : SHORT_NAMES)
      for (const QString& name : names) out.push_back({name, QString::fromLatin1(bank)});
    std::stable_sort(out.begin(), out.end(), [](const Alias& a, const Alias& b) { return a.text.size() > b.text.size(); });
    return out;
  }();
  return all;
}

// `word` stands in `lower` as whole words: no letter or digit joins it on either side.
bool has_word(const QString& lower, const QString& word) {
  for (qsizetype at = lower.indexOf(word); at >= 0; at = lower.indexOf(word, at + 1)) {
    const qsizetype end = at + word.size();
    const bool open_before = at == 0 || !lower[at - 1].isLetterOrNumber();
    const bool open_after = end == lower.size() || !lower[end].isLetterOrNumber();
    if (open_before && open_after) return true;
  }
  return false;
}

QString digits_of(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c.isDigit()) out += c;
  return out;
}

// The runs of four or more digits in a ledger's name, years ("2024-25") left out.
QStringList digit_runs(const QString& ledger) {
  static const QRegularExpression runs(QStringLiteral("[0-9]{4,}"));
  QStringList out;
  for (auto it = runs.globalMatch(ledger); it.hasNext();) {
    const QString run = it.next().captured();
    const bool year = run.size() == 4 && (run.startsWith(u"19") || run.startsWith(u"20"));
    if (!year) out << run;
  }
  return out;
}

// A run names the account when it is the account number's ending, or a long
// stretch of it (a few digits are shared with many numbers by chance).
bool run_names_account(const QString& run, const QString& account) {
  return account.endsWith(run) || (run.size() >= 6 && account.contains(run));
}

}  // namespace

QString bank_in_ledger_name(const QString& ledger) {
  const QString lower = ledger.toLower();
  for (const Alias& alias : aliases())
    if (has_word(lower, alias.text)) return alias.bank;
  return {};
}

std::optional<QString> wrong_bank_warning(const QString& statement_bank, const QString& account_no,
                                          const QString& ledger) {
  if (ledger.trimmed().isEmpty()) return std::nullopt;
  const bool bank_known = !statement_bank.isEmpty() && statement_bank != u"UNKNOWN";
  // The statement's bank as the ledgers' banks are named ("HDFC BANK" → "HDFC Bank").
  const QString named = bank_in_ledger_name(statement_bank);
  const QString bank = named.isEmpty() ? statement_bank : named;
  const QString ledger_bank = bank_in_ledger_name(ledger);
  const bool other_bank = bank_known && !ledger_bank.isEmpty() && ledger_bank.compare(bank, Qt::CaseInsensitive) != 0;

  const QString account = digits_of(account_no);
  const QStringList runs = digit_runs(ledger);
  const bool other_account =
      account.size() >= 4 && !runs.isEmpty() &&
      std::none_of(runs.begin(), runs.end(), [&](const QString& run) { return run_names_account(run, account); });
  if (!other_bank && !other_account) return std::nullopt;

  QString from = bank_known ? QStringLiteral("from ") + statement_bank : QStringLiteral("for account");
  if (account.size() >= 4) from += QStringLiteral(" \u2022\u2022") + account.right(4);
  return QStringLiteral("This statement is ") + from + QStringLiteral("; the bank ledger is ") + ledger.trimmed();
}

}  // namespace app::tally_session
