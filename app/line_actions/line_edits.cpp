// Changes to the statement's own lines: corrections of misread lines, lines
// the user adds, placeholders dismissed and added lines removed. Each is kept
// as a record for the draft and followed by a new match with Tally.
#include <map>
#include <set>

#include "app/diag/diag.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/line_actions/line_rules.h"
#include "app/opening/opening.h"
#include "app/review/add_line_dialog.h"
#include "app/review/correct_dialog.h"
#include "app/review/corrections.h"
#include "app/review/page_images.h"
#include "app/rows/money.h"
#include "app/services/job_gate.h"
#include "app/services/notices.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/register_grid.h"
#include "zel/checks/gaps.h"
#include "zel/pipeline/session.h"

namespace app::line_actions {

using services::Job;
using services::Progress;

using zel::models::Statement;
using zel::models::StatementTxn;

namespace {

std::optional<QString> pdf_password(const QString& password) {
  return password.isEmpty() ? std::nullopt : std::optional<QString>(password);
}

nlohmann::ordered_json dismissed_json(const std::set<int>& dismissed) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (int id : dismissed) out.push_back(id);
  return out;
}

int record_id(const nlohmann::ordered_json& record) {
  if (!record.is_object() || !record.contains("id")) return 0;
  const auto& id = record["id"];
  if (id.is_number_integer()) return id.get<int>();
  if (id.is_string()) return QString::fromStdString(id.get<std::string>()).toInt();
  return 0;
}

std::string text(const QString& value) { return value.toStdString(); }

// Rebuilding the added lines and placeholders makes new line objects. The
// match rows follow them by id, so the draft files the user's decision on an
// added line under that line's key as it now reads.
void follow_rebuilt_lines(zel::pipeline::Session& s) {
  if (!s.recon) return;
  std::set<const StatementTxn*> present;
  std::map<int, std::shared_ptr<StatementTxn>> by_id;
  for (const auto& t : s.statement.txns) {
    present.insert(t.get());
    if (!zel::gaps::is_gap(*t)) by_id.emplace(t->idx, t);
  }
  for (auto& m : s.recon->matches) {
    if (!m.txn || present.contains(m.txn.get())) continue;
    if (const auto it = by_id.find(m.txn->idx); it != by_id.end()) m.txn = it->second;
  }
}

}  // namespace

// The correction dialog on the line, and what its answer changes.
void LineActions::_open_correction(const TxnPtr& txn) {
  Statement& st = _document.session()->statement;
  const auto values =
      review::ask_correction(txn, review::balance_before(st, txn.get()), _document.session()->pdf,
                             pdf_password(_document.password()), &_shell.window_widget(),
                             review::page_shape(st, txn->page));
  // The keys go back to the window and its lines, whichever way the dialog
  // closed: the window's shortcuts and the grid's letters alike.
  if (_shell.window_widget().isVisible()) _shell.window_widget().activateWindow();
  if (auto* grid = _line_table.table(); grid && grid->isVisible()) grid->setFocus(Qt::OtherFocusReason);
  if (!values) return;
  review::apply_correction(st, *txn, values->date, values->narration, values->debit, values->credit,
                           values->balance);
  auto& lines = _drafts.lines();
  zel::gaps::insert_gaps(st, lines.dismissed);
  if (!lines.fixes.is_object()) lines.fixes = nlohmann::ordered_json::object();
  lines.fixes[text(QString::number(txn->idx))] = review::correction_record(*txn);
  // The row is the same object before and after: the draft written now files
  // its ledger decision under the line's new key, where the next match finds it.
  _drafts.set_paused(false);
  _drafts._save_draft();
  diag::get()->event(QStringLiteral("line_corrected"), {{"source", text(txn->source)}});
  _notices.toast(review::line_name(*txn) + QStringLiteral(" corrected. Matching again with Tally\u2026"));
  _document.set_statement(std::make_shared<Statement>(st));
  _opening.reanalyse();
}

std::optional<zel::Decimal> LineActions::_prev_balance(const Statement& st, const StatementTxn* txn) {
  return review::running_balance_before(st, txn);
}

void LineActions::correct_line(TxnPtr txn) {
  if (!txn || !_document.session()) return;
  if (txn->origin == u"gap") {
    add_missing(txn);
    return;
  }
  if (txn->origin == u"added") {
    add_missing({}, {}, txn);
    return;
  }
  // The dialog shows the printed page and picks words from it; rendering a
  // scanned page and reading it by OCR take seconds, so that runs first as a
  // job under the busy overlay, and the dialog opens on what it kept.
  const QString file = _document.session()->pdf;
  const auto given = pdf_password(_document.password());
  const review::PageShape shape = review::page_shape(_document.session()->statement, txn->page);
  if (!file.isEmpty() && txn->page != 0 && txn->bbox &&
      (!review::cached_page(file, txn->page, shape) || !review::has_page_words(file, txn->page, shape))) {
    struct PageRead {
      review::PagePicture picture;
      std::optional<std::vector<review::PageWord>> words;
    };
    Job job;
    job.busy = QStringLiteral("Opening page %1 of the statement").arg(txn->page);
    job.fn = [file, page = txn->page, given, shape](const Progress&) -> std::any {
      PageRead read;
      read.picture = review::render_page(file, page, given, shape);
      read.words = review::read_page_words(file, page, given, [&] { return read.picture; }, shape);
      return read;
    };
    const auto shown = _document.session();
    job.done = [this, txn, file, shown, shape](const std::any& result) {
      const auto& read = std::any_cast<const PageRead&>(result);
      review::keep_page(file, txn->page, read.picture, shape);
      if (read.words) review::keep_page_words(file, txn->page, *read.words, shape);
      if (_document.session() == shown) _open_correction(txn);
    };
    // The dialog says itself when the page cannot be shown.
    job.failed = [this, txn, shown](const QString&) {
      if (_document.session() == shown) _open_correction(txn);
    };
    _job_gate.run_gated(std::move(job));
    return;
  }
  _open_correction(txn);
}

void LineActions::add_missing(TxnPtr gap, TxnPtr before, TxnPtr edit) {
  if (!_document.session()) return;
  Statement& st = _document.session()->statement;
  auto& lines = _drafts.lines();
  auto& added = lines.added;
  if (!added.is_array()) added = nlohmann::ordered_json::array();
  TxnPtr line = gap ? gap : edit;
  if (!line) {
    if (!before) return;
    line = std::make_shared<StatementTxn>();
    line->date = before->date;
    line->page = before->page;
    line->source = QStringLiteral("added");
    line->origin = QStringLiteral("added");
  }
  std::optional<int> anchor;
  if (gap) {
    anchor = zel::gaps::next_pdf_idx(st, gap.get());
  } else if (edit) {
    for (const auto& record : added)
      if (record_id(record) == edit->idx && record.contains("before") && record["before"].is_number_integer())
        anchor = record["before"].get<int>();
  } else {
    const bool read_line = before->origin.isEmpty() || before->origin == u"pdf";
    anchor = read_line ? std::optional<int>(before->idx) : zel::gaps::next_pdf_idx(st, before.get());
  }
  const QString title = gap ? QStringLiteral("Add missing line")
                            : edit ? QStringLiteral("Edit added line") : QStringLiteral("Add a line");
  const StatementTxn* in_statement = nullptr;
  for (const auto& t : st.txns)
    if (*t == *line) {
      in_statement = t.get();
      break;
    }
  const auto prev = _prev_balance(st, in_statement ? in_statement : before.get());
  const auto got = review::ask_added_line(line, prev, _document.session()->pdf, pdf_password(_document.password()), &_shell.window_widget(), title,
                                          review::page_shape(st, line->page));
  if (!got) return;
  const auto& v = got->values;
  nlohmann::ordered_json record = nlohmann::ordered_json::object();
  record["before"] = anchor ? nlohmann::ordered_json(*anchor) : nlohmann::ordered_json(nullptr);
  record["date"] = text(v.date.toString(QStringLiteral("dd-MM-yyyy")));
  record["narration"] = text(v.narration);
  record["ref"] = text(got->ref.trimmed());
  record["debit"] = text(v.debit.to_string());
  record["credit"] = text(v.credit.to_string());
  record["balance"] = v.balance ? text(v.balance->to_string()) : std::string();
  if (edit) {
    for (auto& stored : added)
      if (record_id(stored) == edit->idx) {
        const auto id = stored["id"];
        const auto kept_before = stored.contains("before") ? stored["before"] : nlohmann::ordered_json(nullptr);
        stored = record;
        stored["before"] = kept_before;
        stored["id"] = id;
      }
  } else {
    // Ids never go down, so a removed line's id is never given to another
    // line (its draft decisions and corrections would land on the newcomer).
    const int id = line_rules::next_added_id(added, lines.added_last);
    lines.added_last = id;
    record["id"] = id;
    added.push_back(record);
  }
  zel::gaps::apply_added(st, added, dismissed_json(lines.dismissed));
  const zel::Decimal amount = v.debit.is_zero() ? v.credit : v.debit;
  _after_lines_changed(QStringLiteral("Line ") + (edit ? QStringLiteral("updated") : QStringLiteral("added")) +
                       QStringLiteral(": ") + v.narration.left(40) + QStringLiteral(" \u20b9") + rows::money(amount));
  diag::get()->event(QStringLiteral("line_added"),
                     {{"kind", gap ? "gap" : edit ? "edit" : "manual"}});
}

void LineActions::dismiss_gap(const StatementTxn& gap) {
  if (!_document.session()) return;
  auto& dismissed = _drafts.lines().dismissed;
  dismissed.insert(gap.idx);
  zel::gaps::insert_gaps(_document.session()->statement, dismissed);
  _after_lines_changed(QStringLiteral("Marked as not a missing line. The balance difference stays in Review."));
}

void LineActions::remove_added(const StatementTxn& txn) {
  if (!_document.session()) return;
  const int idx = txn.idx;
  auto& lines = _drafts.lines();
  auto& added = lines.added;
  nlohmann::ordered_json kept = nlohmann::ordered_json::array();
  if (added.is_array())
    for (const auto& record : added)
      if (record_id(record) != idx) kept.push_back(record);
  added = std::move(kept);
  zel::gaps::apply_added(_document.session()->statement, added, dismissed_json(lines.dismissed));
  _after_lines_changed(QStringLiteral("Added line removed."));
}

void LineActions::_after_lines_changed(const QString& msg) {
  if (_document.session()) follow_rebuilt_lines(*_document.session());
  _drafts.set_paused(false);
  _drafts._save_draft();
  if (_document.session())
    _document.set_statement(std::make_shared<Statement>(_document.session()->statement));
  _notices.toast(msg + QStringLiteral(" Matching again with Tally\u2026"));
  _opening.reanalyse();
}

}  // namespace app::line_actions
