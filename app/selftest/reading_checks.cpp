#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <xlsxwriter.h>

#include "app/paths.h"
#include "app/selftest/selftest.h"
#include "zel/errors.h"
#include "zel/extractor/ocr_engine.h"
#include "zel/extractor/render.h"
#include "zel/pipeline/read.h"
#include "zel/winproc.h"

namespace app::selftest {
namespace {

void drop_line(const QString&) {}

zel::models::Statement read_quietly(const QString& path) {
  zel::config::Map cfg = app_config();
  return zel::pipeline::read_statement(path, cfg, drop_line);
}

QString version_text(const std::optional<zel::extractor::EngineVersion>& version) {
  return version ? QStringLiteral("(%1, %2)").arg(version->first).arg(version->second) : QStringLiteral("None");
}

QString resolved(const QString& path) {
  const QFileInfo info(path);
  return info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
}

}  // namespace

QString render(const QString& scanned_pdf) {
  const QImage image = zel::extractor::_render_page(scanned_pdf, 0, 72, std::nullopt);
  QString detail = QStringLiteral("Qt Pdf (PDFium) %1 page %2x%3").arg(QString::fromLatin1(qVersion())).arg(image.width()).arg(image.height());
  return detail.replace(QStringLiteral("  "), QStringLiteral(" "));
}

QString tesseract() {
  std::optional<QString> engine = zel::extractor::_find_tesseract(std::nullopt);
  if ((!engine || engine->isEmpty()) && !paths::FROZEN) {
    const QString on_path = QStandardPaths::findExecutable(QStringLiteral("tesseract"));
    if (!on_path.isEmpty()) engine = on_path;
  }
  if (!engine || engine->isEmpty())
    throw zel::RuntimeError(QStringLiteral("tesseract.exe not found next to Korvane.exe (tesseract\\) or in Program Files"));

  const auto version = zel::extractor::tesseract_version(*engine);
  const auto prefix = zel::winproc::env_value("TESSDATA_PREFIX");
  const QString tessdata = prefix ? QString::fromLocal8Bit(*prefix)
                                  : QFileInfo(*engine).dir().filePath(QStringLiteral("tessdata"));
  if (paths::FROZEN && !QFileInfo::exists(QDir(tessdata).filePath(QStringLiteral("eng.traineddata"))))
    throw zel::RuntimeError(QStringLiteral("eng.traineddata missing in ") + QDir::toNativeSeparators(tessdata));

  const QString shipped =
      QDir(QFileInfo(resolved(zel::winproc::executable_path())).dir()).filePath(QStringLiteral("tesseract"));
  if (paths::FROZEN && !resolved(*engine).toLower().startsWith(resolved(shipped).toLower()))
    throw zel::RuntimeError(QStringLiteral("using %1, not the bundled copy in %2 (customers won't have it)")
                                .arg(QDir::toNativeSeparators(*engine), QDir::toNativeSeparators(shipped)));
  if (paths::FROZEN && !version)
    throw zel::RuntimeError(QDir::toNativeSeparators(*engine) +
                            QStringLiteral(" found but its version could not be read (the engine's --version "
                                           "answer, through which Korvane asks it, did not come)"));
  if (version && version->first < 5)
    throw zel::RuntimeError(QStringLiteral("Tesseract %1 is too old (needs 5)").arg(version_text(version)));
  return QStringLiteral("%1 version %2 tessdata %3")
      .arg(QDir::toNativeSeparators(*engine), version_text(version), QDir::toNativeSeparators(tessdata));
}

CheckFn read(const QString& pdf, int minimum) {
  return [pdf, minimum] {
    const zel::models::Statement statement = read_quietly(pdf);
    const int count = static_cast<int>(statement.txns.size());
    int passing = 0;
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

QString sheet() {
  QTemporaryDir folder(QDir(QDir::tempPath()).filePath(QStringLiteral("korvane-selftest-XXXXXX")));
  folder.setAutoRemove(false);
  if (!folder.isValid()) throw zel::OSError(QStringLiteral("Cannot make a temporary folder: ") + folder.errorString());
  const QString csv = folder.filePath(QStringLiteral("selftest.csv"));
  QByteArray text;
  for (const char* row : {"Txn Date,Description,Debit,Credit,Balance", "01/04/2026,OPENING,,,1000.00",
                          "02/04/2026,UPI/SWIGGY,100.00,,900.00", "03/04/2026,NEFT CR,,500.00,1400.00"})
    text += QByteArray(row) + LINE_END;
  QFile file(csv);
  if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
    throw zel::OSError(QStringLiteral("Cannot write ") + QDir::toNativeSeparators(csv));
  file.close();

  const zel::models::Statement statement = read_quietly(csv);
  const int count = static_cast<int>(statement.txns.size());
  if (count < 2) throw zel::RuntimeError(QStringLiteral("read %1 lines").arg(count));
  return QStringLiteral("CSV %1 lines, libxlsxwriter %2 OK").arg(count).arg(QString::fromLatin1(lxw_version()));
}

}  // namespace app::selftest
