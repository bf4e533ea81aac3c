/*
 * Runs a fixed list of checks in order and turns each outcome into report lines: a returned detail
 * becomes a PASS line, a thrown exception a FAIL pair. The whole report is rewritten after each
 * check, so if a later check brings the process down, the file still holds the results before it.
 * A failing check does not stop the run, but a report that cannot be written does, because that
 * error leaves the runner. run() fixes the report path and the sample paths first, calls the
 * checks, and has the verdict added last.
 */
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include "app/installation/paths.h"
#include "app/selftest/selftest.h"
#include "zel/errors.h"
#include "zel/system/file_io.h"
#include "zel/system/winproc.h"

namespace app::selftest {
namespace {

struct Failure {
  QString kind;
  QString full_kind;
  QString message;
};

// Kinds every Python-like error table knows carry no namespace; the program's
// own kinds are named with the core library's.
QString full_kind_of(const QString& kind) {
  // Example: "OSError" stays as it is, while a kind outside this set, such as "TallyError",
  // becomes "zel.TallyError".
  static const QSet<QString> general{QStringLiteral("RuntimeError"), QStringLiteral("ValueError"),
                                     QStringLiteral("TypeError"), QStringLiteral("OSError"),
                                     QStringLiteral("FileNotFoundError"), QStringLiteral("KeyError")};
  return general.contains(kind) ? kind : QStringLiteral("zel.") + kind;
}

// Rethrows the held exception, since that is how its type can be told. The handler for zel::Error
// comes first so the error's own kind is kept; a plain std::exception or a foreign type is
// reported as RuntimeError.
Failure failure_of(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const zel::Error& e) {
    return {e.kind(), full_kind_of(e.kind()), e.message()};
  } catch (const std::exception& e) {
    return {QStringLiteral("RuntimeError"), QStringLiteral("RuntimeError"), QString::fromUtf8(e.what())};
  } catch (...) {
    return {QStringLiteral("RuntimeError"), QStringLiteral("RuntimeError"), QString()};
  }
}

QString program_dir() {
  const QString exe = zel::winproc::executable_path();
  return exe.isEmpty() ? QDir::currentPath() : QFileInfo(exe).canonicalPath();
}

// The report cannot be written (most often the current folder is read-only):
// say where else it can go.
zel::OSError unwritable_report(const QString& path) {
  const QString elsewhere = QDir::toNativeSeparators(QDir(QDir::tempPath()).filePath(QStringLiteral("selftest.txt")));
  return zel::OSError(QStringLiteral("Cannot write the self-test report %1 - give a writable report path: "
                                     "korvane --selftest %2")
                          .arg(QDir::toNativeSeparators(path), elsewhere));
}

}  // namespace

Runner::Runner(QString report_path) : report_path_(std::move(report_path)) {}

void Runner::check(const QString& name, const CheckFn& fn) {
  QElapsedTimer clock;
  clock.start();
  try {
    const QString detail = fn();
    const double seconds = clock.nsecsElapsed() / 1e9;
    lines_ << QStringLiteral("PASS  %1: %2 (%3s)").arg(name, detail, QString::number(seconds, 'f', 1));
  } catch (...) {
    ok_all_ = false;
    const Failure failure = failure_of(std::current_exception());
    lines_ << QStringLiteral("FAIL  %1: %2: %3").arg(name, failure.kind, failure.message);
    // A two-line message is shown whole in the line above and by its second line here. Splitting
    // an empty message still gives one empty part, so last() has something to return and the kind
    // stands alone.
    const QString last_line = failure.message.split(u'\n').last();
    lines_ << (last_line.isEmpty() ? QStringLiteral("      ") + failure.full_kind
                                   : QStringLiteral("      %1: %2").arg(failure.full_kind, last_line));
  }
  // Outside the try, so a failed write leaves check() as an error instead of being counted as a
  // failed check.
  write_report();
}

bool Runner::finish() {
  lines_ << (ok_all_ ? QStringLiteral("SELFTEST PASSED") : QStringLiteral("SELFTEST FAILED"));
  write_report();
  return ok_all_;
}

void Runner::write_report() const {
  // An empty path is tested by itself because QFileInfo does not take it for a folder; either case
  // is refused before a write is tried.
  if (report_path_.isEmpty() || QFileInfo(report_path_).isDir()) throw unwritable_report(report_path_);
  QByteArray text;
  for (const QString& line : lines_) text += line.toUtf8() + paths::LINE_END;
  try {
    zel::file_io::write_atomic(report_path_, text, zel::file_io::Access::Usual);
  } catch (const zel::OSError&) {
    throw unwritable_report(report_path_);
  }
}

QString _base() {
  const QString selftest = QDir(program_dir()).filePath(QStringLiteral("selftest"));
  const QString samples = QDir(paths::app_dir()).filePath(QStringLiteral("tests/samples"));
  for (const QString& candidate : {selftest, samples})
    if (QFileInfo(candidate).isDir()) return candidate;
  return selftest;
}

zel::config::Checked checked_app_config() {
  return zel::config::load_checked(paths::config_path(), paths::shipped_config());
}

zel::config::Map app_config() { return checked_app_config().cfg; }

bool run(const QString& report, const QString& real) {
  // A relative path is fixed against the current folder once, here. An empty one stays empty so
  // that the first write refuses it; made absolute, it would name the current folder.
  Runner runner(QFileInfo(report).isRelative() && !report.isEmpty() ? QDir::current().absoluteFilePath(report) : report);
  const QDir base(_base());
  const QString scan = base.filePath(QStringLiteral("D_scanned.pdf"));
  const QString text = base.filePath(QStringLiteral("A_hdfc_style.pdf"));

  runner.check(QStringLiteral("Version"), version);
  runner.check(QStringLiteral("Error output (no console)"), streams);
  runner.check(QStringLiteral("PDF page rendering (scanned PDFs)"), [&] { return render(scan); });
  runner.check(QStringLiteral("Tesseract OCR engine"), tesseract);
  runner.check(QStringLiteral("Scanned PDF -> lines (OCR)"), read(scan, 10));
  runner.check(QStringLiteral("Text PDF -> lines"), read(text, 10));
  runner.check(QStringLiteral("config.yaml (as the app loads it)"), config_check);
  runner.check(QStringLiteral("Excel / CSV download"), sheet);
  runner.check(QStringLiteral("Tally address"), tally);

  if (!real.isEmpty() && QFileInfo(real).isDir()) {
    const QStringList statements = real_statements(real);
    for (const QString& relative : statements)
      runner.check(QStringLiteral("Real statement ") + relative, [&] { return one(real, relative); });
  }
  return runner.finish();
}

}  // namespace app::selftest
