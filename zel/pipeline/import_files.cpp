/*
 * Turns the matching result into import texts for Tally and writes up to three files: missing
 * ledgers, new vouchers and bank dates. Matched rows are grouped by voucher before their dates are
 * set, while each new row gives a voucher of its own. The texts are also returned, so a caller can
 * use the same pieces that went into the files. Matched rows whose date cannot be set this way are
 * counted and reported among the session's problems.
 */
#include "zel/pipeline/import_files.h"

#include <QDir>
#include <QHash>

#include "zel/checks/gaps.h"
#include "zel/errors.h"
#include "zel/pipeline/config_entries.h"
#include "zel/system/file_io.h"
#include "zel/tally/bankers_date.h"
#include "zel/tally/imports.h"

namespace zel::pipeline {

namespace {

void write_file(Session& s, const QString& name, const QString& text) {
  const QString path = QDir(s.out_dir).filePath(name);
  // The user imports these into Tally: they are documents like the report.
  file_io::write_atomic(path, text.toUtf8(), file_io::Access::Usual);
  s.files.append(path);
}

// Without a books file the answer is false; otherwise any ending but .xml, in upper or lower case,
// counts as a spreadsheet.
bool from_spreadsheet(const std::optional<QString>& books) {
  return books && !books->isEmpty() && !books->toLower().endsWith(QStringLiteral(".xml"));
}

}  // namespace

QString ledgers_envelope(const ImportPieces& pieces) {
  QStringList messages;
  for (const auto& [name, group] : pieces.missing) messages.append(tally::new_ledger_xml(name, group));
  return tally::wrap_messages(pieces.company, messages, QStringLiteral("All Masters"));
}

ImportPieces build_xml(Session& s) {
  if (!s.recon) throw ValueError(QStringLiteral("The statement was not reconciled, so there is nothing to export."));
  const config::Map& tally_cfg = entry(s.cfg, "tally");
  ImportPieces pieces;
  const QString company = entry_text(tally_cfg, "company");
  if (!company.isEmpty()) pieces.company = company;
  const QString bank = entry_text(tally_cfg, "bank_ledger");
  // Building again for the same session then lists just the files of the latest build.
  s.files.clear();

  int manual = 0;
  // Two cheques of one receipt are two lines matched with one voucher; each
  // alteration carries the whole voucher, so they are set in one.
  std::vector<std::vector<std::pair<const models::BookEntry*, QDate>>> by_voucher;
  QHash<QString, size_t> voucher_index;
  for (const models::Match* row : s.recon->by_status(reconcile::MATCHED)) {
    if (!s.wanted(*row) || gaps::is_gap(*row->txn)) continue;
    const models::BookEntry* e = row->entry.get();
    // The alteration made here serves only as a test and is dropped; the real one is made per
    // voucher below. Testing each row first keeps one that cannot be dated out of its voucher's
    // group, where it could spoil the others.
    if (!e || e->raw_xml.isEmpty() || !tally::set_bankers_date_xml(*e, row->txn->date)) {
      ++manual;
      continue;
    }
    const QString voucher = tally::voucher_of(*e);
    // The index holds a voucher's position in by_voucher, which keeps the order of first
    // appearance. Rows for vouchers A, B, A give A at 0 with two dates and B at 1 with one.
    auto it = voucher_index.find(voucher);
    if (it == voucher_index.end()) {
      it = voucher_index.insert(voucher, by_voucher.size());
      by_voucher.emplace_back();
    }
    by_voucher[*it].emplace_back(e, row->txn->date);
  }
  for (const auto& dates : by_voucher) {
    // One alteration covers the whole group, so when it fails all its rows become manual: a
    // receipt with two cheques adds 2.
    const std::optional<QString> alter = tally::set_bankers_dates_xml(dates);
    if (alter)
      pieces.alters.append(*alter);
    else
      manual += static_cast<int>(dates.size());
  }

  // Keys come from the whole statement, not from the rows chosen below, so leaving a row out does
  // not change the key of another.
  const models::LineKeys keys = models::line_keys(s.statement);
  for (models::Match* row : s.recon->by_status(reconcile::NEW_VOUCHER)) {
    if (!row->post || row->ledger.isEmpty() || !s.wanted(*row) || gaps::is_gap(*row->txn)) continue;
    // Row and voucher text are appended together, so to_post and vouchers match index by index.
    pieces.to_post.push_back(row);
    pieces.vouchers.append(tally::new_voucher_xml(*row->txn, bank, row->ledger, row->vch_type, true, row->alloc,
                                                  keys.value(row->txn.get())));
  }

  pieces.missing = s.new_ledgers();

  if (!pieces.missing.empty()) write_file(s, LEDGERS_FILE, ledgers_envelope(pieces));
  if (!pieces.vouchers.isEmpty())
    write_file(s, VOUCHERS_FILE, tally::wrap_messages(pieces.company, pieces.vouchers, QStringLiteral("Vouchers")));
  if (!pieces.alters.isEmpty())
    write_file(s, BANK_DATES_FILE, tally::wrap_messages(pieces.company, pieces.alters, QStringLiteral("Vouchers")));

  if (manual > 0)
    s.problems.append(QString::number(manual) +
                      QStringLiteral(" matched entries have no bank allocation in Tally - tick their bank date "
                                     "manually in the KVS screen (listed in the report)."));
  if (from_spreadsheet(s.books) && manual > 0)
    s.problems.append(QStringLiteral(
        "Book entries came from Excel/CSV - bank dates can only be written back when using live Tally or a Day Book "
        "XML export."));
  return pieces;
}

}  // namespace zel::pipeline
