// Posting rules: which rule catches a statement line, and the match row of a
// line that the books do not hold.
#include "zel/books/reconcile.h"
#include "zel/books/reconcile_internal.h"

#include <QRegularExpressionMatch>

#include "zel/pycompat/pyre.h"

namespace zel::reconcile {
namespace {

// RanAway stands apart from NotFound so that a search given up halfway is not taken as proof that
// the rule does not fit the line.
enum class Search { Found, NotFound, RanAway };

struct Outcome {
  Search search = Search::NotFound;
  QString text;
};

// Search semantics (anywhere in the text). An invalid match result means
// PCRE2 gave up at its backtracking limit.
Outcome search(const QRegularExpression& re, const QString& text) {
  const QRegularExpressionMatch m = re.match(text);
  if (m.hasMatch()) return {Search::Found, m.captured(0)};
  if (!m.isValid()) return {Search::RanAway, {}};
  return {};
}

// A narration the bank broke after a hyphen (SHARMA ENTER- PRISES) reads whole.
QString joined_text(const QString& text) {
  static const QRegularExpression broken = pyre::compile(QStringLiteral("-\\s+"));
  QString joined = text;
  return joined.remove(broken);
}

QString line_text(const models::StatementTxn& t) { return t.narration + u' ' + t.ref; }

// Searches the text as printed first and the joined text only when that finds nothing: the pattern
// ENTERPRISES misses SHARMA ENTER- PRISES but is found in SHARMA ENTERPRISES. A search that ran
// away is returned at once, without a second try.
Outcome catches(const Rule& rule, const QString& text) {
  Outcome first = search(rule.pattern.regex, text);
  if (first.search != Search::NotFound) return first;
  return search(rule.pattern.regex, joined_text(text));
}

QString invalid_problem(const Rule& rule) {
  return QStringLiteral(
             "The rule \"%1\" was left out: its pattern is not a valid regular expression (%2). Lines that no "
             "other rule catches go to review instead of the default ledger until the pattern is mended.")
      .arg(rule.pattern.text, rule.pattern.regex.errorString());
}

QString runaway_problem(const Rule& rule, const models::StatementTxn& t) {
  return QStringLiteral(
             "The rule \"%1\" was left out: its pattern takes too long to search (line %2 made it try without "
             "end). Please simplify the pattern.")
      .arg(rule.pattern.text)
      .arg(t.idx);
}

}  // namespace

// Takes the first rule in configured order that catches the line. With faults given, a rule that
// ran away is left out for later lines too, so the same object has to be handed on from line to
// line. Without it, such a rule counts as not catching and is searched again on the next line.
RuleChoice choose_rule(const models::StatementTxn& t, const ReconConfig& cfg, RuleFaults* faults) {
  const QString text = line_text(t);
  const QString direction = t.direction();
  RuleChoice choice;
  for (std::size_t i = 0; i < cfg.rules.size(); ++i) {
    const Rule& rule = cfg.rules[i];
    if (!rule.direction.isEmpty() && rule.direction != direction) continue;
    // Tested ahead of the skipped set, since an invalid rule already in that set must still mark
    // this line as unchecked.
    if (!rule.pattern.regex.isValid()) {
      // The first invalid rule is remembered, not acted on: a later rule that catches the line
      // still wins, and unchecked then goes back as null.
      if (!choice.unchecked) choice.unchecked = &rule;
      // insert reports true only the first time an index goes in, which keeps the problem to one
      // entry however many lines meet the rule.
      if (faults && faults->skipped.insert(i).second) faults->problems.append(invalid_problem(rule));
      continue;
    }
    if (faults && faults->skipped.count(i)) continue;
    const Outcome outcome = catches(rule, text);
    if (outcome.search == Search::Found) return {&rule, nullptr};
    if (outcome.search == Search::RanAway && faults) {
      faults->skipped.insert(i);
      faults->problems.append(runaway_problem(rule, t));
    }
  }
  return choice;
}

const Rule* pick_rule(const models::StatementTxn& t, const ReconConfig& cfg, RuleFaults* faults) {
  return choose_rule(t, cfg, faults).rule;
}

QString rule_found_text(const Rule& rule, const models::StatementTxn& t) {
  const Outcome outcome = catches(rule, line_text(t));
  return outcome.search == Search::Found ? outcome.text : QString();
}

void apply_rule(models::Match& row, const RuleChoice& choice, const ReconConfig& cfg) {
  const bool deposit = row.txn->direction() == u"in";
  const Rule* rule = choice.rule;
  // Comes before the default ledger because the invalid rule might have been meant for this line;
  // no ledger is set here.
  if (!rule && choice.unchecked) {
    row.status = REVIEW;
    row.reason = QStringLiteral("rule not checked, its pattern is not valid (") + choice.unchecked->pattern.text +
                 QStringLiteral(") - choose the ledger or mend the rule");
    return;
  }
  if (rule && rule->skip) {
    row.status = REVIEW;
    row.reason = QStringLiteral("rule says skip (") + rule->pattern.text + u')';
    return;
  }
  row.status = NEW_VOUCHER;
  if (rule) {
    row.ledger = rule->ledger;
    // The rule's own voucher type wins; when it is empty, a deposit gets vch_receipt and any other
    // line vch_payment.
    row.vch_type = !rule->vch_type.isEmpty() ? rule->vch_type : (deposit ? cfg.vch_receipt : cfg.vch_payment);
    row.group = rule->group;
    row.reason = QStringLiteral("rule matched '") + rule_found_text(*rule, *row.txn) + u'\'';
    return;
  }
  row.ledger = deposit ? cfg.default_in : cfg.default_out;
  row.vch_type = deposit ? cfg.vch_receipt : cfg.vch_payment;
  row.reason = QStringLiteral("no rule matched - the default ledger is used");
}

}  // namespace zel::reconcile
