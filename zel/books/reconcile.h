#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// Pairs a statement's lines with the bank-ledger vouchers already in Tally and
// decides, for every line without one, what its new voucher will be.
namespace zel::reconcile {

// A rule's pattern: the text as the user wrote it (Python spelling, quoted
// back in the matching's reasons) and its compiled form.
struct Pattern {
  QString text;
  QRegularExpression regex;

  bool operator==(const Pattern&) const = default;
};

// One posting rule.
struct Rule {
  Pattern pattern;
  QString ledger;
  QString vch_type;
  QString group;
  QString direction;  // "", "in" or "out"
  bool skip = false;

  bool operator==(const Rule&) const = default;
};

// The matching settings: date window, rules in priority order, default ledgers
// and voucher type names.
struct ReconConfig {
  int days_before = 15;
  int days_after = 5;
  bool accept_probable = false;
  std::vector<Rule> rules;
  QString default_in = QStringLiteral("Suspense A/c");
  QString default_out = QStringLiteral("Suspense A/c");
  QString vch_payment = QStringLiteral("Payment");
  QString vch_receipt = QStringLiteral("Receipt");
  QString vch_contra = QStringLiteral("Contra");

  bool operator==(const ReconConfig&) const = default;
};

// The match statuses; every reader of a result compares with these texts.
inline const QString MATCHED = QStringLiteral("MATCHED");
inline const QString ALREADY_RECONCILED = QStringLiteral("ALREADY_RECONCILED");
inline const QString PROBABLE = QStringLiteral("PROBABLE");
inline const QString NEW_VOUCHER = QStringLiteral("NEW_VOUCHER");
inline const QString REVIEW = QStringLiteral("REVIEW");

// What the matching returns. Later stages change its rows in place.
struct ReconResult {
  std::vector<models::Match> matches;                    // one per statement line, in line order
  std::vector<std::shared_ptr<models::BookEntry>> uncleared;  // oldest first
  std::optional<Decimal> book_balance_expected;
  // Rules the matching had to leave out (a pattern that does not compile or
  // never finishes searching), one sentence each for the user.
  QStringList problems;

  // The rows whose current status is `status`, in row order; the pointers
  // stay valid while `matches` is not resized.
  std::vector<models::Match*> by_status(const QString& status);
  std::vector<const models::Match*> by_status(const QString& status) const;
};

// Rules found faulty during one matching: positions in ReconConfig::rules and
// the sentences that tell the user why each was left out.
struct RuleFaults {
  std::set<std::size_t> skipped;
  QStringList problems;
};

// The rule choice for one line: the first rule of cfg.rules that catches it,
// or none; when none does, also the first rule of the line's direction whose
// pattern does not compile, which might have caught it.
struct RuleChoice {
  const Rule* rule = nullptr;
  const Rule* unchecked = nullptr;
};

// The choice for one line. A rule whose pattern does not compile or runs into
// the regex engine's backtracking limit catches nothing; when `faults` is
// given such a rule is recorded there once and passed over, as are the rules
// already recorded.
RuleChoice choose_rule(const models::StatementTxn& t, const ReconConfig& cfg, RuleFaults* faults = nullptr);
// The rule that catches the line, or none (choose_rule's `rule`).
const Rule* pick_rule(const models::StatementTxn& t, const ReconConfig& cfg, RuleFaults* faults = nullptr);

// The text the rule's pattern finds in the line: its first match in the line
// text, else in the text with broken words joined. Empty when none.
QString rule_found_text(const Rule& rule, const models::StatementTxn& t);

// The tag that every voucher the program creates carries in its narration,
// for a line without an earlier twin in its statement (models::line_keys).
QString line_tag(const models::StatementTxn& t);

// Score and reason of one line against one book entry; `t_refs` is the line's
// reference set.
std::pair<int, QString> score(const models::StatementTxn& t, const models::BookEntry& e,
                              const std::set<QString>& t_refs);

// One match row per statement line, the uncleared book entries and the
// balance the books should show. A voucher Korvane marked pairs only with the
// line it was posted for (see line_marks), never by date and amount with
// another. Reads its arguments only.
ReconResult reconcile(const models::Statement& st, const std::vector<std::shared_ptr<models::BookEntry>>& entries,
                      const ReconConfig& cfg);

}  // namespace zel::reconcile
