/*
 * Ties a receipt to the bills it pays. choose_bills checks that the feature is on and the line
 * qualifies, fetches the set of bill-wise ledgers when the session lacks it, then hands the row to
 * _open_bill_dialog, which writes the answer into the match. Rows belong to the matching session,
 * so the session is held by shared pointer and compared with the document's current one after each
 * wait, before a row is changed. Requests to Tally go through a copy of the session's client with
 * a shorter timeout.
 */
#include <algorithm>

#include "app/bills_ui/bill_dialog.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/services/clock.h"
#include "app/services/job_gate.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "zel/books/bills.h"
#include "zel/books/reconcile.h"
#include "zel/pipeline/session.h"

// The choice of bills for a receipt line, from the party's open bills in Tally.
namespace app::line_actions {

using services::Job;
using services::Progress;
using services::app_clock;
using services::prompts;

namespace {

namespace rc = zel::reconcile;

// Tally is asked on the user's behalf while the user waits: a short bound
// instead of the client's two minutes.
constexpr int BILL_TIMEOUT_S = 15;

zel::tally::TallyClient quick_client(const zel::tally::TallyClient& client) {
  return zel::tally::TallyClient(client.url(), client.company(), BILL_TIMEOUT_S);
}

// The grid model's judgment of whether the user may still map `m`.
bool editable_row(const rows::Rows* model, const zel::models::Match& m) {
  // Rows are compared by address, so `m` must be one of the model's own rows; an equal copy is
  // never found and counts as not editable, as does every line while there is no model.
  if (!model) return false;
  const auto rows = model->matches();
  for (std::size_t r = 0; r < rows.size(); ++r)
    if (&rows[r] == &m) return model->editable(static_cast<int>(r));
  return false;
}

// Names at most three bills and counts the rest: five bills give three names and " +2", three
// bills give no suffix.
QString allocation_text(const zel::bills::Allocation& a) {
  QStringList names;
  for (std::size_t i = 0; i < a.items.size() && i < 3; ++i) names << a.items[i].name;
  QString msg = QStringLiteral("₹") + rows::money(a.total()) + QStringLiteral(" against ") + names.join(u", ");
  if (a.items.size() > 3) msg += QStringLiteral(" +%1").arg(a.items.size() - 3);
  return msg;
}

}  // namespace

// A missing or null setting counts as off.
bool LineActions::_bills_on() {
  const auto it = _prefs.settings.find("bills_on");
  return it != _prefs.settings.end() && !it->is_null() && zel::config::truth(*it);
}

// The first failing check decides the answer, and an empty string means bills may be chosen.
// choose_bills puts the reason between "Choose bill: " and a full stop, so each one is a clause
// without its own ending.
QString LineActions::_bill_block_reason(const zel::models::Match& m) {
  if (m.txn->direction() != u"in")
    return QStringLiteral("only for receipts (deposits) for now - payments come in the next update");
  if (m.txn->origin == u"gap") return QStringLiteral("add the missing line first");
  const bool posted = _line_table.model() && _line_table.model()->posted_keys.contains(_line_table.model()->line_key(m));
  if (posted || m.status == rc::MATCHED || m.status == rc::ALREADY_RECONCILED || m.status == rc::PROBABLE)
    return QStringLiteral("already in Tally");
  // Passing this check also guarantees the client that choose_bills and _open_bill_dialog
  // dereference without testing it again.
  if (!_document.session() || !_document.session()->client || _document.session()->preview_only)
    return QStringLiteral("choose the bank ledger at the top so the statement is matched with Tally");
  if (m.status == rc::REVIEW) return QStringLiteral("approve the amount first");
  if (!editable_row(_line_table.model(), m) || m.status != rc::NEW_VOUCHER)
    return QStringLiteral("this line is not ready to post");
  return {};
}

void LineActions::choose_bills(zel::models::Match* m) {
  // Kept alive while Tally is asked: `m` is one of its rows.
  const std::shared_ptr<zel::pipeline::Session> s = _document.session();
  if (!m || !s) {
    _notices.toast(QStringLiteral("Click the receipt line first, then press B."), 3500);
    return;
  }
  if (!_bills_on()) {
    _notices.toast(
        QStringLiteral("Bill-wise receipts are off - switch them on in Settings → Bill-wise receipts."), 5000);
    return;
  }
  if (const QString why = _bill_block_reason(*m); !why.isEmpty()) {
    _notices.toast(QStringLiteral("Choose bill: ") + why + QStringLiteral("."), 6000);
    return;
  }
  // A set already read for this session saves the request, and the dialog opens at once.
  if (s->billwise) {
    _open_bill_dialog(*m, s);
    return;
  }
  // Which parties Tally keeps bill by bill is asked beside the window, under
  // the busy overlay; the line is found again by its id afterwards.
  const zel::tally::TallyClient client = quick_client(*s->client);
  const int idx = m->txn->idx;
  Job job;
  job.busy = QStringLiteral("Reading the party's bills from Tally");
  job.fn = [client](const Progress&) -> std::any {
    // Not knowing the bill-wise ledgers only means the party is not noted as one.
    try {
      return std::optional<QSet<QString>>(client.billwise_ledgers());
    } catch (...) {
      return std::optional<QSet<QString>>();
    }
  };
  job.done = [this, s, idx](const std::any& result) {
    if (_document.session() != s || !s->recon) return;  // another matching result replaced this one meanwhile
    const auto read = std::any_cast<std::optional<QSet<QString>>>(result);
    // A failed read leaves the session's set empty, so the dialog still opens now and the next
    // request for bills asks Tally again.
    if (read) {
      s->billwise = read;
      if (_line_table.model()) _line_table.model()->billwise = read;
    }
    for (zel::models::Match& row : s->recon->matches)
      if (row.txn->idx == idx) {
        _open_bill_dialog(row, s);
        return;
      }
  };
  _job_gate.run_gated(std::move(job));
}

void LineActions::_open_bill_dialog(zel::models::Match& match, const std::shared_ptr<zel::pipeline::Session>& s) {
  zel::models::Match* m = &match;
  const zel::tally::TallyClient client = quick_client(*s->client);
  QStringList parties;
  // The statement's own bank ledger cannot be the party of its receipt, so it is left out of the
  // list.
  if (s->ledgers)
    for (const auto& [name, group] : *s->ledgers)
      if (name != s->bank_ledger()) parties << name;
  parties.sort();

  const QDate today = app_clock().today();
  bills_ui::BillDialog dialog(
      *m, parties,
      [client, today](const QString& party) {
        return zel::bills::bills_for_receipt(client.party_bills(party, today));
      },
      &_shell.window_widget());
  if (prompts().exec(&dialog) != QDialog::Accepted) return;
  if (_document.session() != s) {
    _notices.toast(QStringLiteral("The statement was matched again meanwhile - choose the bill again."), 6000);
    return;
  }

  QString msg;
  if (dialog.removed) {
    // Removing the choice drops the bills alone; the line keeps its ledger and voucher type.
    m->alloc.reset();
    msg = QStringLiteral("Bill choice removed");
  } else {
    if (!dialog.result_alloc) return;
    const zel::bills::Allocation a = *dialog.result_alloc;
    // Choosing bills of another party also maps the line to that party. The empty group leaves the
    // row's group as it was, and "Auto" derives the voucher type. This runs before the allocation
    // is stored because _assign discards an allocation whose party differs from the new ledger.
    if (a.party != m->ledger) {
      _assign(*m, a.party, QString(), QStringLiteral("Auto"), _cash_like());
      m->post = true;
    }
    m->alloc = a;
    // A party with chosen bills is evidently bill-wise, so it joins both the session's set and the
    // model's separate one. An unknown set stays unknown: a set holding just this party would pass
    // for the full list.
    if (s->billwise) {
      s->billwise->insert(a.party);
      if (_line_table.model() && _line_table.model()->billwise) _line_table.model()->billwise->insert(a.party);
    }
    msg = allocation_text(a);
  }
  // Marks the row as the user's decision, even after a removal, so reset_autofill passes over it.
  m->user = true;
  _document.set_dirty(true);
  _drafts._save_draft();
  if (_line_table.model()) _line_table.model()->refresh_all();
  _statement_view.update_counts();
  _notices.toast(msg + QStringLiteral(" · checked with Tally again when you post"), 5000);
}

}  // namespace app::line_actions
