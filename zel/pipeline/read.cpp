/*
 * Reads one bank statement into a models::Statement and tells the result through `progress`.
 * read_statement first hands the header aliases and schedule settings to the extractor, then takes
 * one of two routes: a spreadsheet passes a size check and goes to sheet_import, anything else
 * goes to read_pdf with the options of the 'pdf' section. Both routes meet at the gap check, and
 * the closing summary is drawn from the statement as that check leaves it.
 */
#include "zel/pipeline/read.h"

#include <QFileInfo>
#include <QStringList>

#include "zel/checks/gaps.h"
#include "zel/errors.h"
#include "zel/config/config.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/layout/heading_vocab.h"
#include "zel/extractor/lines/schedules.h"
#include "zel/pipeline/config_entries.h"
#include "zel/sheet_import/read_sheet.h"
#include "zel/sheet_import/sheet_rows.h"

namespace zel::pipeline {

namespace {

std::optional<QString> unless_empty(const QString& text) {
  return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

// An entry of the 'pdf' section as text, `fallback` when it is missing.
QString option(const config::Map& opts, const char* key, const QString& fallback) {
  // Only a missing entry gives the fallback; one that is present but empty does not.
  return entry(opts, key).is_null() ? fallback : entry_text(opts, key);
}

models::Statement read_pdf(const QString& pdf, const config::Map& cfg, const Progress& events,
                           const std::atomic<bool>* stop) {
  const config::Map& opts = entry(cfg, "pdf");
  return extractor::extract(pdf, unless_empty(entry_text(opts, "password")),
                            option(opts, "ocr", QStringLiteral("auto")), entry_int(cfg, "pdf", "dpi", 300),
                            unless_empty(entry_text(opts, "tesseract_cmd")),
                            option(opts, "ocr_lang", QStringLiteral("eng")), events, stop);
}

// One decimal below 10 MB, none from there on: 1572864 bytes give "1.5", 26214400 give "25".
QString megabytes(qint64 bytes) { return QString::number(double(bytes) / (1 << 20), 'f', bytes < (10 << 20) ? 1 : 0); }

// A spreadsheet is read whole: one larger than the bound is refused before
// any of it is read, so it cannot take the computer's memory.
void refuse_large_sheet(const QString& path, const config::Map& cfg) {
  const qint64 size = QFileInfo(path).size();
  // Widened before the shift from MB to bytes, since 2048 MB would already overflow an int. A file
  // of exactly the bound is still read.
  const qint64 bound = qint64(sheet_limit_mb(cfg)) << 20;
  if (size <= bound) return;
  throw ValueError(QStringLiteral("%1 is %2 MB, larger than the %3 MB Korvane reads from an Excel or CSV statement "
                                  "(max_sheet_mb under pdf in config.yaml). A statement of one account for a year "
                                  "is a few MB: check that this is the bank's download.")
                       .arg(QFileInfo(path).fileName(), megabytes(size))
                       .arg(sheet_limit_mb(cfg)));
}

}  // namespace

int sheet_limit_mb(const config::Map& cfg) {
  const int mb = entry_int(cfg, "pdf", "max_sheet_mb", config::DEFAULT_SHEET_MB);
  // Zero or a negative number falls back to the default, so the configuration cannot switch the
  // bound off.
  return mb > 0 ? mb : config::DEFAULT_SHEET_MB;
}

models::Statement read_statement(const QString& pdf, const config::Map& cfg, const Progress& progress,
                                 const Progress& events, const std::atomic<bool>* stop) {
  const config::Map& opts = entry(cfg, "pdf");
  const config::Map& aliases = entry(cfg, "header_aliases");
  // Aliases at the top level of the configuration win; those under 'pdf' count only when the
  // former are blank.
  extractor::set_header_aliases(config::is_blank(aliases) ? entry(opts, "header_aliases") : aliases);
  extractor::set_schedule_config(cfg);
  progress(QStringLiteral("Reading ") + QFileInfo(pdf).fileName() + QStringLiteral(" ..."));

  models::Statement st;
  if (sheet_import::reads_as_sheet(pdf)) {
    refuse_large_sheet(pdf, cfg);
    const config::Map& mapping = entry(cfg, "_sheet_map");
    st = sheet_import::read_sheet(pdf, mapping.is_null() ? std::nullopt : std::optional<config::Map>(mapping));
    // read_sheet is not given `stop`, so a stop asked for meanwhile takes effect only here, and
    // the rows just read are dropped.
    if (stop && *stop) throw extractor::Stopped(QStringLiteral("the reading was stopped"));
  } else {
    st = read_pdf(pdf, cfg, events, stop);
  }

  // Must come before the counting below, so that the totals describe the statement that is
  // returned.
  const auto placed = gaps::insert_gaps(st);
  if (!placed.empty())
    progress(QStringLiteral("  ! ") + QString::number(placed.size()) +
             QStringLiteral(" line(s) missing from the reading - found from the running balance"));
  qsizetype passed = 0;
  for (const auto& t : st.txns)
    if (t->balance_ok == true) ++passed;
  QString line = QStringLiteral("  ") + st.bank + QStringLiteral(": ") + QString::number(st.txns.size()) +
                 QStringLiteral(" transactions, ") + QString::number(passed) + QStringLiteral(" pass the balance check");
  if (!st.ocr_pages.empty()) {
    // Pages 2 and 5 give ", OCR on pages [2, 5]".
    QStringList pages;
    for (int p : st.ocr_pages) pages.append(QString::number(p));
    line += QStringLiteral(", OCR on pages [") + pages.join(QStringLiteral(", ")) + u']';
  }
  progress(line);
  for (const QString& w : st.warnings) progress(QStringLiteral("  ! ") + w);
  return st;
}

}  // namespace zel::pipeline
