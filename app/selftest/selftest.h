#pragma once
// The headless self-test: proves without a window that an installation reads
// statements. Each check returns a one-line detail or throws; the runner
// writes a report line per check and a verdict.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

#include "zel/config/config.h"
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

namespace app::selftest {

using CheckFn = std::function<QString()>;

// One run of the checks and the report it keeps rewriting.
class Runner {
 public:
  explicit Runner(QString report_path);

  // Runs fn, appends its PASS line or its two FAIL lines, rewrites the report.
  void check(const QString& name, const CheckFn& fn);
  // Appends the verdict and writes the report a last time; returns ok_all.
  bool finish();

  const QStringList& lines() const { return lines_; }
  bool ok_all() const { return ok_all_; }

 private:
  void write_report() const;

  QString report_path_;
  QStringList lines_;
  bool ok_all_ = true;
};

// Every fixed check, then one per statement PDF below `real` (when it is a
// folder). Returns true when every check passed. Throws when the report cannot
// be written.
bool run(const QString& report, const QString& real = {});

// The sample folder: "selftest" beside the program, else tests/samples of the
// project root, else the first (missing) candidate.
QString _base();

// The configuration exactly as the window program loads it, and what of its
// files it could not use.
zel::config::Checked checked_app_config();
zel::config::Map app_config();

// Environment checks.
QString version();
// The version check of a given version text.
QString version_of(const QString& text);
QString streams();
QString config_check();
QString tally();

// Reading checks.
QString render(const QString& scanned_pdf);
QString tesseract();
CheckFn read(const QString& pdf, int minimum);
QString sheet();

// Real-statement checks: the statements below `folder` (PDFs and
// spreadsheets) in check order, as paths relative to it with "/" between
// folders.
QStringList real_statements(const QString& folder);
QString one(const QString& folder, const QString& relative);
QString _line_list(const zel::models::Statement& statement, bool only_bad = false, int limit = 12);

// One line of a statement as printed, from the lines file beside it.
struct PrintedLine {
  QDate date;
  zel::Decimal debit;
  zel::Decimal credit;
  std::optional<zel::Decimal> balance;
  int page = 0;
};

// The lines file beside a statement: its name with the last extension
// replaced by ".lines.csv".
QString lines_path(const QString& statement);
// Every line of a lines file (date,debit,credit,balance,page under a heading
// row), a withdrawal printed below zero taken as the deposit Korvane makes of
// it. Throws ValueError on a row it cannot read.
std::vector<PrintedLine> read_printed_lines(const QString& path);
// How the reading's lines differ from the printed ones, in printed order (or
// its reverse, for a statement printed newest first and read oldest first): a
// count of each kind of difference and the first `limit` lines that differ,
// named by their printed position; empty when every line agrees. A line read
// that the statement does not print (a missing-line placeholder among them)
// is a difference too.
QString line_differences(const zel::models::Statement& statement, const std::vector<PrintedLine>& printed,
                         int limit = 3);

}  // namespace app::selftest
