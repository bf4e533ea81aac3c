#include <QComboBox>

#include "app/dialogs/check_report_dialog.h"
#include "app/document/document.h"
#include "app/posting/posting.h"
#include "app/posting/posting_texts.h"
#include "app/rows/rows.h"
#include "app/services/job_gate.h"
#include "app/services/notices.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/statement_page/ticked_lines.h"
#include "app/tally_session/tally_session.h"
#include "zel/pipeline/guard.h"
#include "zel/pipeline/session.h"
#include "zel/tally/endpoint.h"

// The post command: what may be posted, the pipeline's guard, the check with
// Tally before posting and the findings, then the hand-over to the posting run.
namespace app::posting {

namespace {

namespace rc = zel::reconcile;
using services::Job;
using services::Progress;
using texts::session_company;

bool blocks(const dialogs::CheckItem& item) {
  return item.sev == QStringLiteral("error") || item.sev == QStringLiteral("warning");
}

}  // namespace

std::vector<zel::models::Match*> Posting::_postable(const std::vector<zel::models::Match*>& rows) const {
  const rows::Rows* model = _line_table.model();
  std::vector<zel::models::Match*> out;
  for (zel::models::Match* m : rows) {
    const bool ready = m->status == rc::NEW_VOUCHER && m->post && !m->ledger.isEmpty() &&
                       !(model && model->suspense.contains(m->ledger));
    if (ready || m->status == rc::MATCHED) out.push_back(m);
  }
  return out;
}

std::vector<zel::models::Match*> Posting::_eligible(zel::pipeline::Session& s) const {
  const rows::Rows* model = _line_table.model();
  std::vector<zel::models::Match*> out;
  if (!s.recon) return out;
  for (zel::models::Match* m : s.recon->by_status(rc::NEW_VOUCHER)) {
    // A line Tally may already hold waits until Tally has been read again.
    if (model && !model->unconfirmed.isEmpty() && model->unconfirmed.contains(model->line_key(*m))) continue;
    if (m->post && !m->ledger.isEmpty() && !(model && model->suspense.contains(m->ledger)) && s.wanted(*m))
      out.push_back(m);
  }
  return out;
}

QString Posting::_why_none_posted(const std::vector<zel::models::Match*>& ticked) const {
  const rows::Rows* model = _line_table.model();
  QString suspense;
  bool unchecked = false;
  bool kept_out = false;
  for (const zel::models::Match* m : ticked) {
    if (m->ledger.isEmpty()) return QStringLiteral("give the lines a ledger first.");
    if (model && model->suspense.contains(m->ledger)) suspense = m->ledger;
    else if (m->status == rc::REVIEW) unchecked = true;
    else if (m->status == rc::NEW_VOUCHER && !m->post) kept_out = true;
  }
  if (!suspense.isEmpty()) return texts::held_in_suspense(suspense) + u'.';
  if (unchecked) return QStringLiteral("approve the lines' amounts first.");
  if (kept_out) return QStringLiteral("the lines are set not to be posted.");
  return QStringLiteral("give the lines a ledger first.");
}

void Posting::post_selected() {
  const auto ticked = statement_page::ticked_lines::selected_matches(_line_table).first;
  const auto rows = _postable(ticked);
  if (rows.empty()) {
    _notices.toast(QStringLiteral("Nothing to post in the selection - ") + _why_none_posted(ticked));
    return;
  }
  if (!statement_page::ticked_lines::confirm_hidden(_line_table, _shell.window_widget(), QStringLiteral("Post")))
    return;
  std::set<int> ids;
  for (const auto* m : rows) ids.insert(m->txn->idx);
  do_post(ids);
}

void Posting::do_post(std::optional<std::set<int>> only) {
  // The overlay takes the mouse, not calls from elsewhere: a second post while
  // one is checked or posted would send the same lines twice.
  if (_job_gate.gate_busy()) {
    _notices.toast(QStringLiteral("Wait until the current work with Tally finishes."));
    return;
  }
  std::shared_ptr<zel::pipeline::Session> s = _document.session();
  if (!s) return;
  rows::Rows* model = _line_table.model();
  // Lines Tally may already hold are checked with Tally before anything is
  // offered: a re-match reads it and settles them.
  if (model && !model->unconfirmed.isEmpty()) {
    _notices.toast(
        QStringLiteral("Checking %1 unconfirmed line(s) with Tally first - post again when that is done.")
            .arg(model->unconfirmed.size()));
    _rematch();
    return;
  }
  // What the page's banner stops is refused in its words, which name the
  // button on the banner that leads on.
  if (const std::optional<QString> refusal = _statement_view.posting_refusal()) {
    _notices.error(*refusal);
    return;
  }
  s->only = only && !only->empty() ? only : std::nullopt;
  s->excluded.clear();
  if (model) {
    for (int idx : model->deleted) s->excluded.insert(idx);
    if (s->recon) {
      const zel::models::LineKeys keys = zel::models::line_keys(s->statement);
      for (const auto& m : s->recon->matches)
        if (model->posted_keys.contains(keys.value(m.txn.get()))) s->excluded.insert(m.txn->idx);
    }
  }
  const auto [ok, reason] = zel::pipeline::can_post(*s);
  if (!ok) {
    s->only.reset();
    _notices.error(reason);
    return;
  }
  // The lines were matched against one company's bank ledger; posting them
  // while the top bar names another would write them into the wrong books.
  const QString top_company = _tally.company_name().trimmed();
  const QString top_ledger = _tally.bank_ledger().trimmed();
  if (top_company != session_company(*s) || top_ledger != s->bank_ledger()) {
    s->only.reset();
    _notices.error(QStringLiteral("This statement was matched with ") +
          (session_company(*s).isEmpty() ? QStringLiteral("no company") : session_company(*s)) + QStringLiteral(" / ") +
          (s->bank_ledger().isEmpty() ? QStringLiteral("no bank ledger") : s->bank_ledger()) +
          QStringLiteral(", but the top bar now shows ") +
          (top_company.isEmpty() ? QStringLiteral("no company") : top_company) + QStringLiteral(" / ") +
          (top_ledger.isEmpty() ? QStringLiteral("no bank ledger") : top_ledger) +
          QStringLiteral(".\n\nNothing was posted. The statement is matched again with the company and bank ledger "
                         "at the top; post when that is done."));
    _rematch();
    return;
  }
  // What the window knows Tally holds goes with the session, so that the
  // check and the posting judge what they read of Tally against it.
  const zel::pipeline::Knowledge known = _knowledge_for(*s);
  s->known_in_tally = known.in_tally;
  s->known_vouchers = known.vouchers;
  const std::vector<zel::models::Match*> eligible = _eligible(*s);
  _posting = true;
  // The check's requests go through the window's client: watched for the
  // check alone, so a stalled Tally can be left here too.
  auto requests = std::make_shared<zel::endpoint::RequestWatch>();
  if (s->client) s->client->watch_requests(requests);
  const auto unwatch = [this, s] {
    _stall.end();
    if (s->client) s->client->watch_requests(nullptr);
  };

  Job job;
  job.busy = QStringLiteral("Checking with Tally before posting");
  job.fn = [s, eligible](const Progress&) -> std::any {
    HeldRows held = zel::pipeline::already_in_tally(*s, eligible);
    std::vector<zel::models::Match*> rest;
    for (zel::models::Match* m : eligible)
      if (!held.contains(m)) rest.push_back(m);
    for (auto& [row, why] : zel::pipeline::bills_on_hold(*s, rest)) held.emplace(row, why);
    return held;
  };
  job.done = [this, s, unwatch, n_eligible = eligible.size()](const std::any& result) {
    unwatch();
    const auto held = std::any_cast<HeldRows>(result);
    const auto items = check_items(*s, held, s->only, true);
    const int n_ok = static_cast<int>(n_eligible) - static_cast<int>(held.size());
    if (std::any_of(items.begin(), items.end(), blocks)) {
      dialogs::CheckReportDialog dialog(
          items, QStringLiteral("Check before posting"),
          QString::number(n_ok) + QStringLiteral(" line(s) can be posted now. Blocked lines are not posted - they stay "
                                                 "in the list for later. Warnings are for you to decide."),
          n_ok, &_shell.window_widget(), [this] { error_report(); });
      const int answer = services::prompts().exec(&dialog);
      if (answer != 1) {
        s->only.reset();
        _posting = false;
        if (answer == dialogs::CheckReportDialog::GOTO_LINE && dialog.goto_idx)
          _statement_view.goto_line(*dialog.goto_idx);
        return;
      }
    }
    _post_confirmed(s);
  };
  job.failed = [this, s, unwatch](const QString& text) {
    unwatch();
    s->only.reset();
    _posting = false;
    _tally._tally_lost();
    _notices.error(text);
  };
  _job_gate.run_gated(std::move(job));
  // Still checking unless the job ran at once (tests run jobs so).
  if (_posting && _shell.busy()) _stall.begin(*_shell.busy(), requests);
}

}  // namespace app::posting
