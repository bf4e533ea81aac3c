#pragma once
#include <QRegularExpression>
#include <QString>
#include <vector>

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

}  // namespace zel::reconcile
