/*
 * Identifies a statement file by its content and reports a finished read to the diagnostics.
 * log_statement adds the read to the usage totals, sends a summary event, adds a failure event
 * when nothing was found, and stops there unless the logger is at the detailed level. The summary
 * carries figures, the bank and warning kinds; narrations, the account number and the file name go
 * only into the detail event.
 */
#include "app/opening/statement_file.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

#include "app/diag/diag.h"
#include "zel/pycompat/pyround.h"

namespace app::opening {

// Two copies of a file share a key, whatever their names. An empty file reads as a success, so it
// is keyed by its lack of content and not by its path.
QString file_key(const QString& path) {
  QCryptographicHash digest(QCryptographicHash::Sha1);
  QFile file(path);
  bool read_whole = file.open(QIODevice::ReadOnly);
  while (read_whole && !file.atEnd()) {
    const QByteArray piece = file.read(1 << 20);
    if (piece.isEmpty() && file.error() != QFileDevice::NoError) read_whole = false;
    digest.addData(piece);
  }
  if (!read_whole) digest.addData(path.toUtf8());
  return QString::fromLatin1(digest.result().toHex().left(20));
}

qint64 size_kb(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists()) return 0;
  // Dividing by 1024.0 keeps the fraction for the rounding: 2560 bytes are 2.5 and give 2, 3584
  // bytes are 3.5 and give 4.
  return static_cast<qint64>(zel::pyround::round_half_even(static_cast<double>(info.size()) / 1024.0));
}

namespace {

// A negative count or chars means no limit; a count of 0 gives an empty array.
nlohmann::ordered_json cut_warnings(const QStringList& warnings, int count, int chars) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (int i = 0; i < warnings.size() && (count < 0 || i < count); ++i)
    out.push_back((chars < 0 ? warnings[i] : warnings[i].left(chars)).toStdString());
  return out;
}

// The first `count` warnings as their kinds and pages: a warning quotes rows
// of the statement, account numbers among them.
nlohmann::ordered_json warning_kinds(const QStringList& warnings, int count) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (int i = 0; i < warnings.size() && i < count; ++i) out.push_back(diag::warning_kind(warnings[i]));
  return out;
}

std::string iso_or_none(const std::optional<QDate>& d) {
  return d ? d->toString(Qt::ISODate).toStdString() : std::string("None");
}

}  // namespace

void log_statement(const zel::models::Statement& st, const QString& path, double seconds, diag::Usage* usage) {
  const auto logger = diag::get();
  long long balance_ok = 0;
  // A line with no verdict on its balance is not counted as right.
  for (const auto& t : st.txns)
    if (t->balance_ok.value_or(false)) ++balance_ok;
  // A read counts as good when it found transactions or a schedule; the row count takes the
  // schedule's size only when there are no transactions.
  const bool good = !st.txns.empty() || !st.schedule.empty();
  const long long rows = !st.txns.empty() ? static_cast<long long>(st.txns.size())
                                          : static_cast<long long>(st.schedule.size());
  if (usage) {
    usage->pdfs += 1;
    usage->pages += st.pages;
    (good ? usage->ok : usage->failed) += 1;
    usage->rows += rows;
    // The totals take the unrounded time, so rounding errors do not add up; the event below rounds
    // to one decimal.
    usage->ocr_s += seconds;
  }

  nlohmann::ordered_json conf = nlohmann::ordered_json::object();
  for (const auto& [page, percent] : st.ocr_confidence) conf[std::to_string(page)] = percent;
  logger->event(QStringLiteral("pdf"), {{"size_kb", size_kb(path)},
                                        {"pages", st.pages},
                                        {"ocr_pages", st.ocr_pages.size()},
                                        {"seconds", zel::pyround::round_half_even(seconds, 1)},
                                        {"kind", st.kind.toStdString()},
                                        {"rows", rows},
                                        {"balance_ok", balance_ok},
                                        {"bank", st.bank.toStdString()},
                                        {"ocr_conf", conf},
                                        {"warnings", warning_kinds(st.warnings, 8)},
                                        {"mem_mb", diag::memory_mb()}});
  if (!good)
    logger->event(QStringLiteral("parse_failed"), {{"pages", st.pages},
                                                   {"ocr_pages", st.ocr_pages.size()},
                                                   {"warnings", warning_kinds(st.warnings, 5)}});

  // Only the detailed level keeps statement text; building it costs nothing
  // worth saving at the standard level, where the logger drops it.
  if (logger->level() != QLatin1String("detailed")) return;
  nlohmann::ordered_json txns = nlohmann::ordered_json::array();
  // The cap bounds the size of the record: a statement of 2,500 lines lists its first 2,000 here,
  // while the summary event still says 2,500 rows.
  for (std::size_t i = 0; i < st.txns.size() && i < 2000; ++i) {
    const auto& t = *st.txns[i];
    // Each line is an array without names, so its readers depend on this order. Amounts go in as
    // text and so escape floating-point rounding.
    txns.push_back(nlohmann::ordered_json::array({t.date.toString(Qt::ISODate).toStdString(), t.narration.toStdString(),
                    t.debit.to_string().toStdString(), t.credit.to_string().toStdString(),
                    t.balance ? t.balance->to_string().toStdString() : std::string("None"), t.note->toStdString()}));
  }
  logger->detail(QStringLiteral("pdf_detail"),
                 {{"file", QFileInfo(path).fileName().toStdString()},
                  {"account", st.account_no.toStdString()},
                  {"period", nlohmann::ordered_json::array({iso_or_none(st.period_from), iso_or_none(st.period_to)})},
                  {"txns", txns},
                  {"warnings", cut_warnings(st.warnings, -1, -1)}});
}

}  // namespace app::opening
