/*
 * Writes the open statement out as a workbook, as Tally import files or as an error report, then
 * opens the result. Each export stops at once if no statement is open, gathers its input first,
 * and passes a Job to the gate: fn does the slow writing, then done or failed tells the user. The
 * first two give fn a copy of the session, while the error report is fully built beforehand, so no
 * fn reads the live session or the line table. A result reaches done as std::any, so the type cast
 * there must be exactly the type fn returned.
 */
#include <QDir>
#include <QFileInfo>

#include "app/diag/diag.h"
#include "app/document/document.h"
#include "app/posting/posting.h"
#include "app/rows/counted.h"
#include "app/rows/rows.h"
#include "app/services/crash_log.h"
#include "app/services/job_gate.h"
#include "app/services/notices.h"
#include "app/services/opener.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/theme/theme.h"
#include "zel/errors.h"
#include "zel/pipeline/config_entries.h"
#include "zel/pipeline/import_files.h"
#include "zel/pipeline/save_report.h"
#include "zel/pipeline/session.h"
#include "zel/report/sheet_model.h"

// Files the user takes out of the program: the reconciliation workbook, the
// Tally import files, the error report. The window opens each once written.
namespace app::posting {

namespace {

namespace rp = zel::report;
using services::Job;
using services::Progress;

// "<folder>/<statement file's stem><suffix>".
QString proposed(const zel::config::Map& cfg, const QString& statement_file, const QString& suffix) {
  // completeBaseName drops only the last extension: with output_dir "/out" and suffix " -
  // KVS.xlsx", "/in/bank.jan.pdf" gives "/out/bank.jan - KVS.xlsx". An empty output_dir leaves the
  // name relative to the working directory.
  return QDir(zel::pipeline::entry_text(cfg, "output_dir")).filePath(QFileInfo(statement_file).completeBaseName() + suffix);
}

rp::Value money_cell(const zel::Decimal& v) {
  // A zero amount becomes an empty cell, so a withdrawal leaves its Deposit column blank instead
  // of showing 0.
  if (v.is_zero()) return std::monostate{};
  return v.to_double();
}

// These statuses bring a line into the error report even when it has no issues of its own.
const QStringList ATTENTION = {QStringLiteral("review"), QStringLiteral("missing"), QStringLiteral("needs"),
                               QStringLiteral("probable")};

// One row of the error report for a line that needs attention.
std::vector<rp::Value> line_row(const zel::models::Match& m, const QString& status) {
  const auto& t = *m.txn;
  // An empty origin counts as "pdf". Only such lines show their index as a number; others show the
  // origin text in the Line column.
  const QString origin = t.origin.isEmpty() ? QStringLiteral("pdf") : t.origin.text();
  const auto* look = theme::STATUS.find(status);
  // The nine cells must keep the order of the headings in error_report. Balance is tested for
  // presence, not for zero, so a balance of 0 is still shown, while page 0 gives an empty cell.
  // The match's reason fills the last column only when the line has no issues.
  return {origin == u"pdf" ? rp::Value(qint64(t.idx)) : rp::Value(origin),
          t.date,
          t.narration,
          money_cell(t.debit),
          money_cell(t.credit),
          t.balance ? rp::Value(t.balance->to_double()) : rp::Value(std::monostate{}),
          t.page ? rp::Value(qint64(t.page)) : rp::Value(std::monostate{}),
          look ? look->label : status,
          t.issues->isEmpty() ? m.reason : t.issues->join(QStringLiteral("; "))};
}

}  // namespace

void Posting::export_report() {
  if (!_document.session()) return;
  const QString path = services::prompts().save_file(
      &_shell.window_widget(),
      {QStringLiteral("Export KVS"), proposed(_prefs.cfg, _document.session()->pdf, QStringLiteral(" - KVS.xlsx")),
       QStringLiteral("Excel (*.xlsx)")});
  if (path.isEmpty()) return;
  // A big statement's workbook takes seconds: it is written from a copy beside the window.
  auto copy = std::make_shared<zel::pipeline::Session>(*_document.session());
  // Counted before the job starts, so done needs just this number and not the copy.
  const std::size_t rows = copy->statement.txns.size();
  Job job;
  job.busy = QStringLiteral("Saving the Excel file");
  job.fn = [copy, path](const Progress&) -> std::any { return zel::pipeline::save_report(*copy, path); };
  job.done = [this, rows](const std::any& result) {
    const auto written = std::any_cast<QString>(result);
    diag::Fields fields = diag::Fields::object();
    fields["rows"] = rows;
    diag::get()->event(QStringLiteral("export"), fields);
    _notices.toast(QStringLiteral("Saved ") + QFileInfo(written).fileName());
    _opener.open(written);
  };
  job.failed = [this](const QString& text) {
    // The diagnostics event keeps at most 200 characters of the message; the user sees all of it.
    diag::get()->event(QStringLiteral("export_failed"), {{"message", text.left(200).toStdString()}});
    _notices.error(QStringLiteral("Could not save the Excel file:\n") + text +
          QStringLiteral("\n\nClose it in Excel if it is open and try again."));
  };
  _job_gate.run_gated(std::move(job));
}

void Posting::save_xml() {
  if (!_document.session() || !_document.session()->recon) return;
  // The files are built and written from a copy; its notes and file list come
  // back to the statement shown when they are written.
  auto copy = std::make_shared<zel::pipeline::Session>(*_document.session());
  // The session shown now is remembered, so the results go back to the statement they were built
  // from even if another is opened meanwhile.
  auto shown = _document.session();
  Job job;
  job.busy = QStringLiteral("Writing the Tally import files");
  job.fn = [copy](const Progress&) -> std::any {
    // mkpath also makes missing parent folders and succeeds if the folder exists, so this throws
    // only when there is nowhere to write, before anything is built.
    if (!QDir().mkpath(copy->out_dir))
      throw zel::OSError(QStringLiteral("the folder ") + copy->out_dir + QStringLiteral(" could not be made"));
    return std::make_shared<zel::pipeline::ImportPieces>(zel::pipeline::build_xml(*copy));
  };
  job.done = [this, copy, shown](const std::any& result) {
    const auto pieces = std::any_cast<std::shared_ptr<zel::pipeline::ImportPieces>>(result);
    zel::pipeline::Session& s = *shown;
    // Building again adds its notes again; each stays listed once.
    for (const QString& note : copy->problems)
      if (!s.problems.contains(note)) s.problems << note;
    // The file list is replaced, not merged like the notes, so an empty result also clears the
    // list of an earlier save.
    s.files = copy->files;
    if (s.files.isEmpty()) {
      _notices.toast(
          QStringLiteral("Nothing to save - no new vouchers or bank dates for the current choices."));
      return;
    }
    // The import order matters because vouchers may use the new ledgers, which come in with the
    // masters.
    _notices.toast(QStringLiteral("Saved ") + QString::number(s.files.size()) + QStringLiteral(" file(s): ") +
                        QString::number(pieces->vouchers.size()) + QStringLiteral(" new voucher(s), ") +
                        QString::number(pieces->alters.size()) + QStringLiteral(" bank date(s), ") +
                        QString::number(pieces->missing.size()) +
                        QStringLiteral(" new ledger(s). Import in Tally: Gateway \u203A Import \u203A Masters first, "
                                       "then Vouchers."),
                    9000);
    _opener.open(s.out_dir);
  };
  job.failed = [this](const QString& text) {
    _notices.error(QStringLiteral("Could not write the Tally import files:\n") + text);
  };
  _job_gate.run_gated(std::move(job));
}

void Posting::error_report() {
  if (!_document.session()) return;
  const QString path = services::prompts().save_file(
      &_shell.window_widget(), {QStringLiteral("Error report"),
              proposed(_prefs.cfg, _document.session()->pdf, QStringLiteral(" - error report.xlsx")),
              QStringLiteral("Excel (*.xlsx)")});
  if (path.isEmpty()) return;

  rp::Workbook wb;
  rp::Sheet& ws = rp::add_sheet(wb, QStringLiteral("Errors"));
  rp::append(ws, {QStringLiteral("Line"), QStringLiteral("Date"), QStringLiteral("Narration"),
                  QStringLiteral("Withdrawal"), QStringLiteral("Deposit"), QStringLiteral("Balance"),
                  QStringLiteral("Page"), QStringLiteral("Status"), QStringLiteral("Problem")});
  // Counts the rows below the headings, from lines and statement issues alike. At 0 the workbook
  // is still saved, with headings only.
  int written = 0;
  const rows::Rows* model = _line_table.model();
  if (model)
    for (const auto& m : model->matches()) {
      const QString status = model->status(m);
      // A line is left out only if both tests fail: one with an issue is written whatever its
      // status, and a "probable" one is written without any issue.
      if (m.txn->issues->isEmpty() && !ATTENTION.contains(status)) continue;
      rp::append(ws, line_row(m, status));
      ++written;
    }
  for (const auto& issue : _document.session()->statement.issues) {
    // Only issues with row 0 get a row here; lines bring their own issues through line_row.
    if (issue.row != 0) continue;
    const QString sev = issue.severity.left(1).toUpper() + issue.severity.mid(1);
    // Blank cells keep the nine columns aligned, so the severity falls under Status and the
    // message under Problem.
    rp::append(ws, {QString(), std::monostate{}, QString(), std::monostate{}, std::monostate{}, std::monostate{},
                    issue.page ? rp::Value(qint64(issue.page)) : rp::Value(std::monostate{}), sev, issue.message});
    ++written;
  }
  const std::vector<double> widths = {8, 12, 50, 14, 14, 16, 6, 16, 70};
  // Widths are keyed by column number from 1: index 0 sets column 1 to 8, and index 8 sets column
  // 9 to 70.
  for (std::size_t i = 0; i < widths.size(); ++i) ws.widths[static_cast<int>(i) + 1] = widths[i];

  // ws refers into wb, so the move comes after its last use. Shared ownership keeps the workbook
  // alive for the job once this method has returned.
  auto book = std::make_shared<rp::Workbook>(std::move(wb));
  Job job;
  job.busy = QStringLiteral("Saving the error report");
  job.fn = [book, path](const Progress&) -> std::any {
    rp::save(*book, path);
    return {};
  };
  job.done = [this, path, written](const std::any&) {
    _notices.toast(QStringLiteral("Error report saved: ") + QFileInfo(path).fileName() + QStringLiteral(" (") +
                    rows::counted(written, u"row") + QStringLiteral(")"));
    _opener.open(path);
  };
  job.failed = [this](const QString& text) { _notices.error(QStringLiteral("Could not save the file:\n") + text); };
  _job_gate.run_gated(std::move(job));
}

}  // namespace app::posting
