#include "zel/pipeline/analyze.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <set>

#include "zel/books/books_file.h"
#include "zel/books/reconcile.h"
#include "zel/errors.h"
#include "zel/pipeline/config_entries.h"
#include "zel/pipeline/read.h"
#include "zel/pipeline/settle.h"
#include "zel/pipeline/texts.h"
#include "zel/tally/daybook.h"
#include "zel/tally/voucher_summary.h"

namespace zel::pipeline {

namespace {

using tally::Entries;

// The file's name without its last extension, as the run folder starts.
QString stem(const QString& path) {
  const QString name = QFileInfo(path).fileName();
  const qsizetype dot = name.lastIndexOf(u'.');
  return dot > 0 ? name.left(dot) : name;
}

QString make_run_folder(const QString& pdf, const config::Map& cfg, const std::optional<QString>& out_dir) {
  // The same statement analysed again (after a correction, another ledger)
  // keeps writing into its own run folder rather than starting one per run.
  const QString again = entry_text(cfg, "_run_folder");
  if (!again.isEmpty() && QDir(again).exists()) return again;
  QString base = out_dir && !out_dir->isEmpty() ? *out_dir : entry_text(cfg, "output_dir");
  if (base.isEmpty()) base = QStringLiteral("output");
  const QString folder = QDir(base).filePath(
      stem(pdf) + u'_' + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")));
  if (!QDir().mkpath(folder)) throw OSError(QStringLiteral("Could not create the output folder ") + folder);
  return folder;
}

std::optional<QString> optional_text(const config::Map& section, const char* key) {
  const config::Map& v = entry(section, key);
  if (v.is_null()) return std::nullopt;
  return config::text_of(v);
}

// Up to five Tally ledgers, in Tally's order, whose name holds the beginning
// of the configured one, ignoring case.
QStringList suggestions(const tally::NameMap& ledgers, const QString& bank) {
  const QString probe = bank.toLower().left(5);
  QStringList out;
  for (const auto& [name, parent] : ledgers) {
    if (out.size() == 5) break;
    if (name.toLower().contains(probe)) out.append(name);
  }
  return out;
}

void count_line(const Session& s, const Progress& progress) {
  const auto n = [&](const QString& status) { return QString::number(s.recon->by_status(status).size()); };
  progress(QStringLiteral("  matched ") + n(reconcile::MATCHED) + QStringLiteral(", already reconciled ") +
           n(reconcile::ALREADY_RECONCILED) + QStringLiteral(", probable ") + n(reconcile::PROBABLE) +
           QStringLiteral(", new ") + n(reconcile::NEW_VOUCHER) + QStringLiteral(", review ") +
           n(reconcile::REVIEW) + QStringLiteral(", uncleared in books ") +
           QString::number(s.recon->uncleared.size()));
}

// Sets the matching result and passes on the rules the matching had to leave out.
void set_recon(Session& s, reconcile::ReconResult recon) {
  s.problems.append(recon.problems);
  s.recon = std::move(recon);
}

// The bank ledger's entries as read, and what their voucher texts are taken
// from: Tally's reply (a books file gives every entry its text itself).
struct Books {
  Entries entries;
  QString reply;
  tally::VoucherPlaces places;
};

// Gives each voucher a posting of the session may alter its text, and lets
// go of the others'. Only a matched line's voucher (or a probable one's,
// which the user may confirm) is altered, to set its banker's date: the
// texts of the rest of the Day Book would be held, beside the reply, while
// the posting reads Tally again.
void keep_texts_to_alter(Session& s, const Books& books) {
  std::set<const models::BookEntry*> kept;
  for (const models::Match& m : s.recon->matches) {
    if (!m.entry || (m.status != reconcile::MATCHED && m.status != reconcile::PROBABLE)) continue;
    if (!kept.insert(m.entry.get()).second) continue;
    if (const auto place = books.places.constFind(m.entry.get()); place != books.places.constEnd())
      tally::give_text(*m.entry, books.reply, *place);
  }
  const auto release = [&kept](const std::shared_ptr<models::BookEntry>& e) {
    if (e && !kept.count(e.get())) e->raw_xml = QString();
  };
  for (const models::Match& m : s.recon->matches) release(m.entry);
  for (const auto& e : s.recon->uncleared) release(e);
}

// The Tally road: fills the session from Tally and returns the bank-ledger
// entries, read without their voucher texts, with the reply they are in; a
// TallyError leaves what was set so far and reaches the caller.
Books read_tally(Session& s, const QString& bank, const std::optional<QString>& company) {
  tally::TallyClient& client = *s.client;
  Books books;
  books.reply = client.fetch_vouchers(*s.lo, *s.hi, s.out_dir);
  books.entries = tally::read_bank_entries(books.reply, bank, &books.places);
  const Entries& entries = books.entries;
  const QString& reply = books.reply;
  s.tally_read = reading_of(entries, *s.lo, *s.hi);
  s.ledgers = client.list_ledgers();
  try {
    s.groups = client.list_groups();
  } catch (const tally::TallyError&) {
    s.groups = tally::NameMap();
  }
  if (config::truth(entry(entry(s.cfg, "bills"), "enabled"))) {
    try {
      s.billwise = client.billwise_ledgers();
    } catch (const tally::TallyError&) {
      s.billwise.reset();
    }
  }
  if (!s.ledgers->empty() && !s.ledgers->contains(bank)) {
    const QStringList near = suggestions(*s.ledgers, bank);
    s.problems.append(QStringLiteral("Ledger '") + bank + QStringLiteral("' not found in Tally company '") +
                      company.value_or(QString()) + u'\'' +
                      (near.isEmpty() ? QStringLiteral(" - check the exact name.")
                                      : QStringLiteral(" - did you mean: ") + near.join(QStringLiteral(", ")) + u'?'));
  }
  if (entries.empty()) {
    const auto [count, most_used] = tally::describe_vouchers(reply);
    if (count == 0)
      s.problems.append(QStringLiteral("Tally returned no vouchers for ") + day(*s.lo) + QStringLiteral(" to ") +
                        day(*s.hi) +
                        QStringLiteral(". Check that the company is open and has entries in this period (raw reply "
                                       "saved as tally_raw_*.xml in the output folder)."));
    else
      s.problems.append(QStringLiteral("Tally returned ") + QString::number(count) +
                        QStringLiteral(" vouchers but none use ledger '") + bank +
                        QStringLiteral("'. Ledgers seen most: ") + most_used.join(QStringLiteral(", ")));
    s.blocked = !config::truth(entry(entry(s.cfg, "matching"), "allow_empty_books"));
  }
  s.meta.book_balance_before = client.ledger_closing_balance(bank, s.statement.txns.back()->date);
  return books;
}

}  // namespace

Session& _preview(Session& s, const config::Map& cfg, const QString& note) {
  set_recon(s, reconcile::reconcile(s.statement, {}, config::recon_config(cfg)));
  s.preview_only = true;
  if (!note.isEmpty()) s.problems.prepend(note);
  return s;
}

void _check_blind_read(Session& s, const QString& bank_ledger) {
  std::optional<Decimal> b0, b1;
  try {
    b0 = s.client->ledger_closing_balance(bank_ledger, s.lo->addDays(-1));
    b1 = s.client->ledger_closing_balance(bank_ledger, *s.hi);
  } catch (const std::exception&) {
    return;
  }
  if (!b0 || !b1) return;
  const Decimal moved = *b1 - *b0;
  if (moved.abs() < Decimal::from_text(u"0.01")) return;
  s.meta.read_blind = true;
  s.blocked = true;
  s.problems.prepend(QStringLiteral("Tally shows '") + bank_ledger + QStringLiteral("' moving by ") +
                     amount_text(moved) + QStringLiteral(" between ") + day(*s.lo) + QStringLiteral(" and ") +
                     day(*s.hi) +
                     QStringLiteral(", but Korvane could not read any of its vouchers. Posting is blocked so that no "
                                    "duplicates are created (the duplicate check needs those vouchers). Run Settings "
                                    "\u2192 Diagnose Tally reading and send the result to Marrowfinch support."));
}

Session analyze(const QString& pdf, const config::Map& cfg, const std::optional<QString>& books,
                const std::optional<QString>& out_dir, const Progress& progress,
                std::optional<models::Statement> statement, std::shared_ptr<endpoint::RequestWatch> watch) {
  const config::Map& tally_cfg = entry(cfg, "tally");
  models::Statement st = statement ? std::move(*statement) : read_statement(pdf, cfg, progress);
  const QString folder = make_run_folder(pdf, cfg, out_dir);

  Session s(cfg, pdf, std::move(st), folder, books);
  s.meta.company = optional_text(tally_cfg, "company");
  s.meta.bank_ledger = optional_text(tally_cfg, "bank_ledger");
  if (s.statement.txns.empty()) return s;

  const QString bank = entry_text(tally_cfg, "bank_ledger");
  if (bank.isEmpty()) {
    progress(QStringLiteral("  (extraction only - no Tally bank ledger given)"));
    _preview(s, cfg,
             QStringLiteral("Choose the bank ledger at the top to match these lines with Tally. Until then they are "
                            "only shown, nothing can be posted."));
    return s;
  }

  const int days_before = entry_int(cfg, "matching", "days_before", 15);
  const int days_after = entry_int(cfg, "matching", "days_after", 5);
  const QDate first = s.statement.txns.front()->date;
  // A statement can print a period narrower than its lines (a page's own period beside the whole one): the window
  // reaches the last line whatever the period says, so that no voucher of a late line goes unread.
  const QDate last_line = s.statement.txns.back()->date;
  const QDate last = std::max(s.statement.period_to.value_or(last_line), last_line);
  s.lo = first.addDays(-(3 * days_before + 30));
  s.hi = last.addDays(days_after + 10);

  Books read;
  Entries& entries = read.entries;
  if (books && !books->isEmpty()) {
    progress(QStringLiteral("Reading book entries from ") + QFileInfo(*books).fileName() + QStringLiteral(" ..."));
    entries = books_file::load_books(*books, bank);
  } else {
    const QString company_text = entry_text(tally_cfg, "company");
    const std::optional<QString> company =
        company_text.isEmpty() ? std::nullopt : std::optional<QString>(company_text);
    const std::optional<QString> url = optional_text(tally_cfg, "url");
    s.client.emplace(url, company);
    if (watch) s.client->watch_requests(std::move(watch));
    s.client->limit_replies(reply_limit_mb(cfg));
    progress(QStringLiteral("Fetching vouchers from Tally ") + day(*s.lo) + QStringLiteral(" to ") + day(*s.hi) +
             QStringLiteral(" ..."));
    try {
      read = read_tally(s, bank, company);
    } catch (const tally::TallyError& e) {
      s.problems.append(e.message());
      progress(QStringLiteral("  ! ") + e.message());
      s.blocked = true;
      _preview(s, cfg, QString());
      return s;
    }
  }

  std::erase_if(entries, [&](const std::shared_ptr<models::BookEntry>& e) { return e->date < *s.lo || e->date > *s.hi; });
  progress(QStringLiteral("  ") + QString::number(entries.size()) + QStringLiteral(" bank-ledger entries in books"));
  if (s.client && entries.empty()) _check_blind_read(s, bank);
  set_recon(s, reconcile::reconcile(s.statement, entries, config::recon_config(cfg)));
  keep_texts_to_alter(s, read);
  count_line(s, progress);
  return s;
}

}  // namespace zel::pipeline
