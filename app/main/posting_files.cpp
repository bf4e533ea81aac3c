/*
 * Writes the files made from the open session: the Excel workbook, the Tally import files and a
 * sheet of lines with problems. Each writer returns at once without a session, turns a failure
 * into a message, and after writing passes the result to open_path. The two Excel exports ask for
 * a path first and stop quietly if they get none, while save_xml writes to the session's out_dir
 * and opens that folder.
 */
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include "app/diag/diag.h"
#include "app/main/crash_log.h"
#include "app/main/main_window.h"
#include "app/main/prompts.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "app/widgets/toast.h"
#include "zel/pipeline/config_entries.h"
#include "zel/pipeline/import_files.h"
#include "zel/pipeline/save_report.h"
#include "zel/pipeline/session.h"
#include "zel/report/sheet_model.h"

// Files the user takes out of the program: the reconciliation workbook, the
// Tally import files, the error report; and opening them.
namespace app::main {

namespace {

namespace rp = zel::report;

// "<folder>/<statement file's stem><suffix>".
QString proposed(const zel::config::Map& cfg, const QString& statement_file, const QString& suffix) {
  // completeBaseName cuts only the last extension: bank.april.pdf with the suffix " - KVS.xlsx"
  // gives "bank.april - KVS.xlsx".
  return QDir(zel::pipeline::entry_text(cfg, "output_dir")).filePath(QFileInfo(statement_file).completeBaseName() + suffix);
}

rp::Value money_cell(const zel::Decimal& v) {
  // A zero amount is left without a value instead of showing 0. line_row does not use this for the
  // balance, where a zero is a real figure and only a missing one is left out.
  if (v.is_zero()) return std::monostate{};
  return v.to_double();
}

// These are the raw words that model->status returns, not the labels shown to the user.
// error_report lists a line with one of them even when the line has no issues.
const QStringList ATTENTION = {QStringLiteral("review"), QStringLiteral("missing"), QStringLiteral("needs"),
                               QStringLiteral("probable")};

// One row of the error report for a line that needs attention.
std::vector<rp::Value> line_row(const zel::models::Match& m, const QString& status) {
  // m.txn must be set. The values below have to keep the order of the nine headings in
  // error_report. A line from the PDF, or one with no origin, is named by its idx, any other by
  // its origin.
  const auto& t = *m.txn;
  const QString origin = t.origin.isEmpty() ? QStringLiteral("pdf") : t.origin;
  // A status that the theme does not know gives null here and is then written as its raw word.
  const auto* look = theme::STATUS.find(status);
  return {origin == u"pdf" ? rp::Value(qint64(t.idx)) : rp::Value(origin),
          t.date,
          t.narration,
          money_cell(t.debit),
          money_cell(t.credit),
          t.balance ? rp::Value(t.balance->to_double()) : rp::Value(std::monostate{}),
          t.page ? rp::Value(qint64(t.page)) : rp::Value(std::monostate{}),
          look ? look->label : status,
          t.issues.isEmpty() ? m.reason : t.issues.join(QStringLiteral("; "))};
}

}  // namespace

// An _opener, when set, takes the place of the desktop service. Exceptions are dropped because the
// callers have already written their files, and a viewer that does not start must not look like a
// failed export.
void MainWindow::open_path(const QString& path) {
  try {
    if (_opener)
      _opener(path);
    else
      QDesktopServices::openUrl(QUrl::fromLocalFile(path));
  } catch (...) {
  }
}

void MainWindow::export_report() {
  if (!session) return;
  const QString path = prompts().save_file(
      this, {QStringLiteral("Export KVS"), proposed(cfg, session->pdf, QStringLiteral(" - KVS.xlsx")),
             QStringLiteral("Excel (*.xlsx)")});
  if (path.isEmpty()) return;
  QString written;
  try {
    // From here on the path that save_report returns is used, not the one that was asked for, so
    // the toast and open_path name the file as written.
    written = zel::pipeline::save_report(*session, path);
  } catch (...) {
    diag::get()->error(QStringLiteral("export"), std::current_exception());
    error(QStringLiteral("Could not save the Excel file:\n") + error_message(std::current_exception()) +
          QStringLiteral("\n\nClose it in Excel if it is open and try again."));
    return;
  }
  diag::Fields fields = diag::Fields::object();
  fields["rows"] = session->statement.txns.size();
  diag::get()->event(QStringLiteral("export"), fields);
  if (toast) toast->show_msg(QStringLiteral("Saved ") + QFileInfo(written).fileName());
  open_path(written);
}

void MainWindow::save_xml() {
  if (!session || !session->recon) return;
  zel::pipeline::Session& s = *session;
  // Copied before build_xml runs, because its length tells the merge below where the old notes
  // end.
  const QStringList notes_before = s.problems;
  zel::pipeline::ImportPieces pieces;
  try {
    // mkpath also succeeds when the folder is already there. The throw sends a failure to the same
    // message as one from build_xml.
    if (!QDir().mkpath(s.out_dir))
      throw std::runtime_error("the folder " + s.out_dir.toStdString() + " could not be made");
    pieces = zel::pipeline::build_xml(s);
  } catch (...) {
    error(QStringLiteral("Could not write the Tally import files:\n") + error_message(std::current_exception()));
    return;
  }
  // Building again adds its notes again; each stays listed once.
  QStringList notes = notes_before;
  // Relies on build_xml adding its notes at the end of the list. With [a, b] before and [a, b, b,
  // c] after, the tail is [b, c] and the merged list is [a, b, c].
  for (const QString& note : s.problems.mid(notes_before.size()))
    if (!notes.contains(note)) notes << note;
  s.problems = notes;

  // A build that succeeds can still yield no files; that is told in a toast, not as an error, and
  // the folder is not opened.
  if (s.files.isEmpty()) {
    if (toast) toast->show_msg(QStringLiteral("Nothing to save - no new vouchers or bank dates for the current choices."));
    return;
  }
  if (toast)
    toast->show_msg(QStringLiteral("Saved ") + QString::number(s.files.size()) + QStringLiteral(" file(s): ") +
                        QString::number(pieces.vouchers.size()) + QStringLiteral(" new voucher(s), ") +
                        QString::number(pieces.alters.size()) + QStringLiteral(" bank date(s), ") +
                        QString::number(pieces.missing.size()) +
                        QStringLiteral(" new ledger(s). Import in Tally: Gateway \u203A Import \u203A Masters first, "
                                       "then Vouchers."),
                    9000);
  open_path(s.out_dir);
}

void MainWindow::error_report() {
  if (!session) return;
  const QString path = prompts().save_file(
      this, {QStringLiteral("Error report"), proposed(cfg, session->pdf, QStringLiteral(" - error report.xlsx")),
             QStringLiteral("Excel (*.xlsx)")});
  if (path.isEmpty()) return;

  rp::Workbook wb;
  rp::Sheet& ws = rp::add_sheet(wb, QStringLiteral("Errors"));
  rp::append(ws, {QStringLiteral("Line"), QStringLiteral("Date"), QStringLiteral("Narration"),
                  QStringLiteral("Withdrawal"), QStringLiteral("Deposit"), QStringLiteral("Balance"),
                  QStringLiteral("Page"), QStringLiteral("Status"), QStringLiteral("Problem")});
  int written = 0;
  // Without a model no lines are listed, but the issues of the statement as a whole are still
  // written below.
  if (model)
    for (const auto& m : model->matches()) {
      const QString status = model->status(m);
      // Either ground is enough: issues on the line itself, or a status in ATTENTION.
      if (m.txn->issues.isEmpty() && !ATTENTION.contains(status)) continue;
      rp::append(ws, line_row(m, status));
      ++written;
    }
  for (const auto& issue : session->statement.issues) {
    // Only issues with row 0 are added here. They belong to no line, so the cells for line, date
    // and amounts stay empty.
    if (issue.row != 0) continue;
    // Raises the first letter only, so "warning" becomes "Warning"; an empty severity stays empty.
    const QString sev = issue.severity.left(1).toUpper() + issue.severity.mid(1);
    rp::append(ws, {QString(), std::monostate{}, QString(), std::monostate{}, std::monostate{}, std::monostate{},
                    issue.page ? rp::Value(qint64(issue.page)) : rp::Value(std::monostate{}), sev, issue.message});
    ++written;
  }
  const std::vector<double> widths = {8, 12, 50, 14, 14, 16, 6, 16, 70};
  // Columns are keyed from 1 in the sheet: widths[0] = 8 goes to column 1 (Line) and widths[8] =
  // 70 to column 9 (Problem).
  for (std::size_t i = 0; i < widths.size(); ++i) ws.widths[static_cast<int>(i) + 1] = widths[i];

  try {
    rp::save(wb, path);
  } catch (...) {
    error(QStringLiteral("Could not save the file:\n") + error_message(std::current_exception()));
    return;
  }
  if (toast)
    toast->show_msg(QStringLiteral("Error report saved: ") + QFileInfo(path).fileName() + QStringLiteral(" (") +
                    QString::number(written) + QStringLiteral(" rows)"));
  open_path(path);
}

}  // namespace app::main
