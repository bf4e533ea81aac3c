/*
 * Tries out the program's reading for real: it draws a PDF page, finds the Tesseract engine with
 * its language data, reads a given PDF and reads back a small sample sheet it writes itself. The
 * render, engine and sheet checks run when called, while the PDF reading check is handed back as a
 * function to be run later. Both statement readings go through the same pipeline with the app's
 * own config, so a setting that breaks reading there shows up here. Success is a line of detail;
 * failure is an exception whose message is meant to be shown.
 */
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QList>
#include <xlsxwriter.h>

#include "app/installation/paths.h"
#include "app/rows/counted.h"
#include "app/selftest/selftest.h"
#include "zel/errors.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/pdf/pdfcheck.h"
#include "zel/pipeline/read.h"
#include "zel/system/winproc.h"

namespace app::selftest {
namespace {

// Stands in for the callback read_statement takes and ignores the text, since a check speaks only
// through its result or its exception.
void drop_line(const QString&) {}

zel::models::Statement read_quietly(const QString& path) {
  zel::config::Map cfg = app_config();
  return zel::pipeline::read_statement(path, cfg, drop_line);
}

// A version of 5 and 3 gives "(5, 3)"; an unknown one gives "None", which a source run may show in
// its passing detail.
QString version_text(const std::optional<zel::extractor::EngineVersion>& version) {
  return version ? QStringLiteral("(%1, %2)").arg(version->first).arg(version->second) : QStringLiteral("None");
}

// Qt gives an empty canonical path for a file that does not exist, so the absolute path takes its
// place. Following links matters to tesseract(), which compares where the engine and the bundled
// folder really lie.
QString resolved(const QString& path) {
  const QFileInfo info(path);
  return info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
}

// The share of pixels darker than light grey: 0 for a page drawn blank.
double ink_share(const QImage& image) {
  // One byte per pixel after this conversion, which is what lets the loop index a row by x. Rows
  // are fetched one by one because QImage may pad them.
  const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
  qint64 dark = 0;
  for (int y = 0; y < grey.height(); ++y) {
    const uchar* row = grey.constScanLine(y);
    for (int x = 0; x < grey.width(); ++x)
      if (row[x] < 192) ++dark;
  }
  // Widened before multiplying so that a very large page cannot overflow int. An image that has no
  // pixels gives 0, so render() reports it like a blank page.
  const qint64 all = qint64(grey.width()) * grey.height();
  return all == 0 ? 0 : double(dark) / double(all);
}

// The folder the engine reads its language data from: its own answer, else
// TESSDATA_PREFIX, else "tessdata" beside the engine.
QString language_folder(const QString& engine) {
  if (const auto data = zel::extractor::engine_language_data(engine)) return data->folder;
  if (const auto prefix = zel::winproc::env_value("TESSDATA_PREFIX")) return QString::fromLocal8Bit(*prefix);
  return QFileInfo(engine).dir().filePath(QStringLiteral("tessdata"));
}

// How a user of this system mends missing language data.
QString language_data_fix() {
  // Empty on Windows, where the error then ends with the folder name. Elsewhere a set
  // TESSDATA_PREFIX is dealt with first, since installing the package does not change where that
  // variable points.
  if (zel::winproc::ON_WINDOWS) return {};
  if (zel::winproc::env_value("TESSDATA_PREFIX"))
    return QStringLiteral(" - TESSDATA_PREFIX names that folder: unset it or point it at the folder that holds "
                          "eng.traineddata");
  return QStringLiteral(" - install the English language data: sudo apt install tesseract-ocr-eng");
}

// A bank's download: an opening-balance row, a withdrawal and a deposit.
const QList<QStringList> SAMPLE_ROWS = {
    {"Txn Date", "Description", "Debit", "Credit", "Balance"},
    {"01/04/2026", "OPENING BALANCE", "", "", "1000.00"},
    {"02/04/2026", "UPI/SWIGGY", "100.00", "", "900.00"},
    {"03/04/2026", "NEFT CR", "", "500.00", "1400.00"},
};

// SAMPLE_ROWS as a workbook, amounts as numbers, as banks' Excel downloads hold them.
void write_workbook(const QString& path) {
  const QByteArray name = QFile::encodeName(path);
  lxw_workbook* workbook = workbook_new(name.constData());
  if (!workbook) throw zel::OSError(QStringLiteral("libxlsxwriter cannot create ") + QDir::toNativeSeparators(path));
  lxw_worksheet* sheet = workbook_add_worksheet(workbook, nullptr);
  for (int r = 0; r < SAMPLE_ROWS.size(); ++r) {
    for (int c = 0; c < SAMPLE_ROWS[r].size(); ++c) {
      const QString& cell = SAMPLE_ROWS[r][c];
      // Left out altogether rather than written as empty text, so the sheet has no cell there.
      if (cell.isEmpty()) continue;
      bool number = false;
      // Only columns from the third on, below the headings, are tried as numbers: "100.00" is
      // stored as the number 100, while "02/04/2026" in the first column stays text.
      const double value = r > 0 && c >= 2 ? cell.toDouble(&number) : 0;
      if (number)
        worksheet_write_number(sheet, lxw_row_t(r), lxw_col_t(c), value, nullptr);
      else
        worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cell.toUtf8().constData(), nullptr);
    }
  }
  // libxlsxwriter puts the file together on closing, so a full disk or a failed write shows only
  // in this result. The workbook is freed by the call and must not be used after it.
  const lxw_error closed = workbook_close(workbook);
  if (closed != LXW_NO_ERROR)
    throw zel::OSError(QStringLiteral("libxlsxwriter cannot write %1: %2")
                           .arg(QDir::toNativeSeparators(path), QString::fromLatin1(lxw_strerror(closed))));
}

}  // namespace

QString render(const QString& scanned_pdf) {
  // The window hands PDFium no file its check program has not opened first,
  // so an installation whose check program is missing or fails opens no PDF:
  // that fails here too. A missing sample is left to PDFium's own error.
  if (QFileInfo(scanned_pdf).isFile()) {
    const auto [status, message] = zel::pdfcheck::pdf_status(scanned_pdf, QString());
    if (status != QStringLiteral("ok")) throw zel::RuntimeError(message);
  }
  const QImage image = zel::extractor::_render_page(scanned_pdf, 0, 72, std::nullopt);
  const double inked = ink_share(image);
  // Only a page with no dark pixel at all fails. On a 100 by 100 image, 250 dark pixels give a
  // share of 0.025, reported as 2.5% inked.
  if (inked == 0)
    throw zel::RuntimeError(QStringLiteral("page 1 of %1 rendered blank (%2x%3, no dark pixel) - the PDF renderer drew nothing")
                                .arg(QDir::toNativeSeparators(scanned_pdf))
                                .arg(image.width())
                                .arg(image.height()));
  QString detail = QStringLiteral("Qt Pdf (PDFium) %1 page %2x%3, %4% inked")
                       .arg(QString::fromLatin1(qVersion()))
                       .arg(image.width())
                       .arg(image.height())
                       .arg(QString::number(100 * inked, 'f', 1));
  return detail.replace(QStringLiteral("  "), QStringLiteral(" "));
}

QString tesseract() {
  std::optional<QString> engine = zel::extractor::_find_tesseract(std::nullopt);
  // Only a source run falls back to the search path; a built program has to do with what
  // _find_tesseract gives it.
  if ((!engine || engine->isEmpty()) && !paths::FROZEN) {
    const QString on_path = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (!on_path.isEmpty()) engine = on_path;
  }
  if (!engine || engine->isEmpty()) throw zel::RuntimeError(zel::extractor::engine_missing_message());

  // May come back empty. A built program fails on that further down, while a source run carries on
  // and skips the test for age.
  const auto version = zel::extractor::tesseract_version(*engine);
  const QString tessdata = language_folder(*engine);
  // Without its language data the engine reads no page at all, in any run.
  if (!QFileInfo::exists(QDir(tessdata).filePath(QStringLiteral("eng.traineddata"))))
    throw zel::RuntimeError(QStringLiteral("eng.traineddata missing in ") + QDir::toNativeSeparators(tessdata) +
                            language_data_fix());

  // Only the Windows program brings its own engine; elsewhere it comes from the system's packages.
  const QString shipped =
      QDir(QFileInfo(resolved(zel::winproc::executable_path())).dir()).filePath(QStringLiteral("tesseract"));
  if (paths::FROZEN && zel::winproc::ON_WINDOWS && !resolved(*engine).toLower().startsWith(resolved(shipped).toLower()))
    throw zel::RuntimeError(QStringLiteral("using %1, not the bundled copy in %2 (customers won't have it)")
                                .arg(QDir::toNativeSeparators(*engine), QDir::toNativeSeparators(shipped)));
  if (paths::FROZEN && !version)
    throw zel::RuntimeError(QDir::toNativeSeparators(*engine) +
                            QStringLiteral(" found but its version could not be read (the engine's --version "
                                           "answer, through which Korvane asks it, did not come)"));
  // Only the first number counts: (4, 1) is refused and (5, 0) passes.
  if (version && version->first < 5)
    throw zel::RuntimeError(QStringLiteral("Tesseract %1 is too old (needs 5)").arg(version_text(version)));
  return QStringLiteral("%1 version %2 tessdata %3")
      .arg(QDir::toNativeSeparators(*engine), version_text(version), QDir::toNativeSeparators(tessdata));
}

CheckFn read(const QString& pdf, int minimum) {
  // The path and the minimum are captured by value, so the function can run after the caller's own
  // variables are gone.
  return [pdf, minimum] {
    const zel::models::Statement statement = read_quietly(pdf);
    const int count = static_cast<int>(statement.txns.size());
    int passing = 0;
    // A line whose balance has no verdict counts as not passing. With a minimum of 10, a reading
    // of 12 lines of which 9 have a good balance therefore fails.
    for (const auto& line : statement.txns)
      if (line->balance_ok.value_or(false)) ++passing;
    if (count < minimum || passing < minimum)
      throw zel::RuntimeError(QStringLiteral("only %1 lines (%2 balance OK), expected %3. Notes: %4")
                                  .arg(count)
                                  .arg(passing)
                                  .arg(minimum)
                                  .arg(statement.warnings.mid(0, 3).join(QStringLiteral(" | "))));
    QStringList pages;
    for (int page : statement.ocr_pages) pages << QString::number(page);
    return QStringLiteral("%1 lines, %2 balance OK, OCR pages [%3]")
        .arg(count)
        .arg(passing)
        .arg(pages.join(QStringLiteral(", ")));
  };
}

// The sample rows are read once as CSV and once as a workbook, and the CSV reading is the
// yardstick for the other.
QString sheet() {
  // Goes with the check: a self-test run leaves only its report behind.
  QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("korvane-selftest-XXXXXX")));
  if (!folder.isValid()) throw zel::OSError(QStringLiteral("Cannot make a temporary folder: ") + folder.errorString());
  const QString csv = folder.filePath(QStringLiteral("selftest.csv"));
  QByteArray text;
  // Cells are joined without quoting, which holds only as long as no sample cell contains a comma,
  // a quote or a line break.
  for (const QStringList& row : SAMPLE_ROWS) text += row.join(u',').toUtf8() + paths::LINE_END;
  QFile file(csv);
  // QFile buffers what it is given, so a write that seemed to succeed can still fail at the flush.
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.flush())
    throw zel::OSError(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(csv));
  file.close();

  const zel::models::Statement from_csv = read_quietly(csv);
  const int count = static_cast<int>(from_csv.txns.size());
  // The withdrawal and the deposit make two lines; the opening-balance row may come out as a third
  // without failing the check.
  if (count < 2) throw zel::RuntimeError(QStringLiteral("read ") + rows::counted(count, u"line"));

  const QString xlsx = folder.filePath(QStringLiteral("selftest.xlsx"));
  write_workbook(xlsx);
  const zel::models::Statement workbook = read_quietly(xlsx);
  const int from_workbook = static_cast<int>(workbook.txns.size());
  // Comparing totals as well as the count catches a workbook that gives the right number of lines
  // with amounts lost or in the wrong column.
  if (from_workbook != count || !(workbook.total_debit() == from_csv.total_debit()) ||
      !(workbook.total_credit() == from_csv.total_credit()))
    throw zel::RuntimeError(
        QStringLiteral("the workbook libxlsxwriter wrote read back as %1 lines (debits %2, credits %3), "
                       "the CSV as %4 lines (debits %5, credits %6)")
            .arg(from_workbook)
            .arg(workbook.total_debit().to_string(), workbook.total_credit().to_string())
            .arg(count)
            .arg(from_csv.total_debit().to_string(), from_csv.total_credit().to_string()));
  return QStringLiteral("CSV %1 lines, libxlsxwriter %2 workbook read back: %3 lines OK")
      .arg(count)
      .arg(QString::fromLatin1(lxw_version()))
      .arg(from_workbook);
}

}  // namespace app::selftest
