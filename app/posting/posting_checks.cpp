/*
 * Builds the list of findings that the check dialog shows, each with a severity, a text and a
 * suggested step. The statement's balance comes first, then the lines as the table's row model
 * classifies them, then summaries and the ledgers still to be created. The post command passes the
 * rows it holds back, its scope and the posting flag; the error report passes the session alone.
 * Severity steers the post: do_post opens the dialog for an error or a warning, while a list with
 * nothing but info goes straight on to posting.
 */
#include "app/dialogs/check_report_dialog.h"
#include "app/document/document.h"
#include "app/posting/posting.h"
#include "app/posting/posting_texts.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/balance_check.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "zel/checks/gaps.h"
#include "zel/pipeline/session.h"

// What needs the user's attention before posting: the findings of the
// pre-post check and of the Error report.
namespace app::posting {

namespace {

using dialogs::CheckItem;
using texts::is_bill_hold;
using texts::line_text;

// do_post compares against the same literal texts to decide whether to open the dialog, so a
// change of spelling here has to be made there too.
const QString ERROR = QStringLiteral("error");
const QString WARNING = QStringLiteral("warning");
const QString INFO = QStringLiteral("info");

// The finding of one line, or none when the line is fine (or merely unmapped).
std::optional<CheckItem> line_finding(const rows::Rows& model, const zel::models::Match& m,
                                      const Posting::HeldRows& held) {
  // The tests below run in order and the first that applies wins, so a line yields at most one
  // finding: missing, amount to check, held back, then no bill.
  const auto& t = *m.txn;
  // The line's idx travels with the finding so that the dialog can jump to that line; findings on
  // the whole statement carry none.
  auto item = [&](const QString& sev, const QString& kind, const QString& msg, const QString& action) {
    return CheckItem{sev, line_text(t), kind, msg, action, t.idx};
  };
  if (model.progress(m) == QStringLiteral("missing")) {
    const QString source = model.session ? zel::gaps::read_from(model.session->statement) : QStringLiteral("the PDF");
    return item(ERROR, QStringLiteral("Missing line"),
                QStringLiteral("Seen from the balance but not read from ") + source +
                    QStringLiteral(" - not in Tally until added"),
                QStringLiteral("Double-click it and add the details from ") + source);
  }
  // The most specific text available is shown: the first issue of the line, else the reason of the
  // match, else a fixed sentence.
  if (model.status(m) == QStringLiteral("review"))
    return item(ERROR, QStringLiteral("Amount to check"),
                !t.issues->isEmpty()    ? t.issues->first()
                : !m.reason.isEmpty()   ? m.reason
                                        : QStringLiteral("balance check failed"),
                QStringLiteral("Check on the statement, then right-click \u2192 Approve amount (or F2 to fix)"));
  // Held rows are looked up by address, so `m` must be the element of the session's own match list
  // that the check was given; a copy would never be found.
  if (const auto it = held.find(&m); it != held.end()) {
    if (is_bill_hold(it->second))
      return item(WARNING, QStringLiteral("Bill to choose again"), it->second,
                  QStringLiteral("Held back - select it and press B to choose the bill again"));
    // The wording of the reason picks the kind: a text starting with lower-case "already" is shown
    // as already posted, any other as a possible duplicate.
    return item(WARNING,
                it->second.startsWith(QStringLiteral("already")) ? QStringLiteral("Already posted")
                                                                 : QStringLiteral("Possible duplicate"),
                it->second, QStringLiteral("Held back automatically - check it in Tally"));
  }
  if (model.needs_bill(m))
    return item(WARNING, QStringLiteral("No bill chosen"),
                m.ledger + QStringLiteral(" keeps bill-by-bill balances - posted without a bill, Tally keeps it "
                                          "unadjusted (On Account)"),
                QStringLiteral("Select it and press B to choose the bill - or post it like this"));
  return std::nullopt;
}

}  // namespace

std::vector<CheckItem> Posting::check_items(const zel::pipeline::Session& s, const HeldRows& held,
                                            const std::optional<std::set<int>>& scope, bool posting) const {
  std::vector<CheckItem> items;
  // No result from the balance check gives no finding. A failed balance is a warning whether or
  // not the closing was printed; the info below is for a balance that adds up without a printed
  // closing.
  if (const auto b = statement_page::check_balance(s.statement); b && !b->ok)
    items.push_back({WARNING, QStringLiteral("Whole statement"), QStringLiteral("Balance"),
                     QStringLiteral("Opening + in \u2212 out = ") + rows::rupees(b->calc) +
                         (b->printed ? QStringLiteral(", printed closing is ") : QStringLiteral(", closing is ")) +
                         rows::rupees(b->closing) + QStringLiteral(" (difference ") + rows::rupees(b->diff) +
                         QStringLiteral(")"),
                     QStringLiteral("Look for a missing or misread line before posting"), std::nullopt});
  else if (b && !b->printed)
    // The last line's own balance proves nothing of lines after it.
    items.push_back({INFO, QStringLiteral("Whole statement"), QStringLiteral("Balance"),
                     QStringLiteral("Closing balance not printed - the lines add up to the last line's own balance ") +
                         rows::rupees(b->closing),
                     QStringLiteral("Check the totals against the statement before posting"), std::nullopt});
  const rows::Rows* model = _line_table.model();
  // Without a reconciliation or a row model the lines can't be classified, so just the balance
  // finding, if there is one, is returned.
  if (!s.recon || !model) return items;

  std::vector<const zel::models::Match*> unmapped;
  // Posting the whole statement leaves lines still to check where they are:
  // they are not posted, so they do not stop the lines that are.
  int left_to_check = 0;
  for (const auto& m : s.recon->matches) {
    const int idx = m.txn->idx;
    if (model->deleted.contains(idx) || (scope && !scope->contains(idx))) continue;
    // Missing lines are kept out of the unmapped group, so line_finding reports them as missing
    // even when they have no ledger either.
    if (model->progress(m) != QStringLiteral("missing") && model->status(m) == QStringLiteral("needs")) {
      unmapped.push_back(&m);
      continue;
    }
    if (auto found = line_finding(*model, m, held)) {
      // Example: posting the whole statement with two amounts to check and one missing line counts
      // 3 here and adds one info; with those lines picked by `scope`, each is listed as its own
      // error.
      if (posting && !scope && found->sev == ERROR)
        ++left_to_check;
      else
        items.push_back(*found);
    }
  }
  if (left_to_check > 0)
    items.push_back({INFO, QString::number(left_to_check) + QStringLiteral(" line(s)"), QStringLiteral("To check first"),
                     QStringLiteral("Amounts to check or missing lines - not posted now, they stay in the list"),
                     QStringLiteral("Check them under Needs attention and post again"), std::nullopt});
  // Lines the user picked, and the error report, get one error per unmapped line; posting the
  // whole statement gets a single info with the count, which does not open the dialog by itself.
  if (!unmapped.empty() && (scope || !posting)) {
    for (const auto* m : unmapped)
      items.push_back({ERROR, line_text(*m->txn), QStringLiteral("No ledger"),
                       QStringLiteral("Not mapped to a Tally ledger - not posted"),
                       QStringLiteral("Select it and Map ledger (Enter)"), m->txn->idx});
  } else if (!unmapped.empty()) {
    items.push_back({INFO, QString::number(unmapped.size()) + QStringLiteral(" line(s)"), QStringLiteral("No ledger yet"),
                     QStringLiteral("Not posted now - they stay in the list"),
                     QStringLiteral("Map them later and post again"), std::nullopt});
  }
  for (const auto& [name, group] : s.new_ledgers())
    items.push_back({INFO, name, QStringLiteral("New ledger"), QStringLiteral("Will be created in Tally under ") + group,
                     QStringLiteral("Fine - or map to an existing ledger"), std::nullopt});
  return items;
}

void Posting::show_check_report() {
  // With no held rows passed, the report can't contain duplicate or bill-hold findings; those
  // exist only after do_post has asked Tally.
  if (!_document.session() || !_document.session()->recon) return;
  dialogs::CheckReportDialog dialog(check_items(*_document.session()), QStringLiteral("Error report"),
                                    QStringLiteral("Lines that need your attention before they can be posted. Possible "
                                                   "duplicates are checked with Tally when you post."),
                                    std::nullopt, &_shell.window_widget(), [this] { error_report(); });
  if (services::prompts().exec(&dialog) == dialogs::CheckReportDialog::GOTO_LINE && dialog.goto_idx)
    _statement_view.goto_line(*dialog.goto_idx);
}

}  // namespace app::posting
