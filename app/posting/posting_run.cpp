#include "app/posting/posting_run.h"

#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <map>

#include "app/diag/diag.h"
#include "app/diag/usage.h"
#include "app/dialogs/post_dialog.h"
#include "app/dialogs/post_result_dialog.h"
#include "app/drafts/drafts.h"
#include "app/posted_register/posted_register.h"
#include "app/posting/posting.h"
#include "app/posting/posting_texts.h"
#include "app/rows/counted.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/services/job_gate.h"
#include "app/services/notices.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/overlay.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/config_entries.h"
#include "zel/pipeline/post.h"
#include "zel/pipeline/save_report.h"
#include "zel/pipeline/session.h"
#include "zel/pipeline/settle.h"
#include "zel/tally/endpoint.h"
#include "zel/tally/error.h"

// The posting run: the post confirmation, posting with the workbook and the
// read-back on a worker, and what the window makes of the outcome. A line
// that Tally took is marked and recorded, whatever fails after it.
namespace app::posting {

namespace {

namespace rc = zel::reconcile;
using services::app_clock;
using services::failure_text;
using services::Job;
using services::Progress;
const QString HELD_MARK = QStringLiteral("NOT POSTED -");

// The posting stage's own failures, in the order it recorded them.
QStringList posting_problems(const zel::pipeline::Session& s) {
  QStringList out;
  for (const QString& p : s.problems)
    for (const char* start : {"NOT POSTED", "Posting lock lost", "Ledger import", "New vouchers", "Bank dates"})
      if (p.startsWith(QLatin1String(start))) {
        out << p;
        break;
      }
  return out;
}

// Held back by the checks before posting: the run did not send it.
bool held_back(const zel::models::Match& m) { return m.reason.startsWith(HELD_MARK); }

// The rows the run tried to post.
std::vector<const zel::models::Match*> sent_rows(const zel::pipeline::Session& s) {
  std::vector<const zel::models::Match*> out;
  if (!s.recon) return out;
  for (const zel::models::Match* m : s.recon->by_status(rc::NEW_VOUCHER))
    if (m->post && !m->ledger.isEmpty() && s.wanted(*m) && !held_back(*m)) out.push_back(m);
  return out;
}

// Why Tally was not read back after posting, from the run's failures.
QString not_read_back(const PostOutcome& outcome) {
  for (const QString& f : outcome.failures)
    for (const QString& start : {QStringLiteral("Posting stopped: "), QStringLiteral("Tally was not read back: ")})
      if (f.startsWith(start)) return f.mid(start.size());
  return QStringLiteral("Tally did not answer");
}

// What the result says of the lines left not confirmed: the real cause, and
// what becomes of them. `stopped`: a batch went unanswered; `step`, when not
// empty: what the user does, as no reading of Tally would settle them.
QString unconfirmed_cause(qsizetype n, const zel::pipeline::Settling& settled, bool stopped, const QString& step) {
  const QString why = stopped        ? QStringLiteral("Tally stopped answering during the posting (")
                      : !settled.read ? QStringLiteral("Tally could not be read back after posting (")
                                      : QStringLiteral("the reading of Tally after posting was not believed (");
  return QString::number(n) + QStringLiteral(" line(s) are not confirmed: ") + why + settled.why_not +
         QStringLiteral("), so Korvane could not see which of their vouchers Tally holds. They are not posted again") +
         (step.isEmpty() ? QStringLiteral("; the next reading of Tally (click the Tally status) marks those it holds "
                                          "as posted and frees the rest.")
                         : QStringLiteral(". ") + step);
}

bool is_tally_failure(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const zel::tally::TallyError&) {
    return true;
  } catch (...) {
    return false;
  }
}


const services::Steps POST_STEPS = {
    {QStringLiteral("Check"), QStringLiteral("Checking what will be posted")},
    {QStringLiteral("Ledgers"), QStringLiteral("Creating new ledgers")},
    {QStringLiteral("Vouchers"), QStringLiteral("Posting new vouchers")},
    {QStringLiteral("Bank dates"), QStringLiteral("Setting bank dates")},
    {QStringLiteral("Confirm"), QStringLiteral("Reading Tally again to confirm")},
};

}  // namespace

QString finish_line(long long vouchers, long long dates, long long errors, bool other_failures) {
  QString line = QStringLiteral("\u00A7finish|") +
                 (errors == 0 && !other_failures ? QStringLiteral("ok") : QStringLiteral("warn")) + u'|' +
                 (vouchers ? QString::number(vouchers) + QStringLiteral(" voucher(s) posted")
                           : QStringLiteral("No new vouchers"));
  if (dates) line += QStringLiteral(", ") + QString::number(dates) + QStringLiteral(" bank date(s) set");
  if (errors) line += QStringLiteral(" - ") + QString::number(errors) + QStringLiteral(" error(s), see the result");
  else if (other_failures) line += QStringLiteral(" - see the result");
  return line;
}

std::shared_ptr<SentLines> register_before_sending(zel::pipeline::Session& s) {
  auto met = std::make_shared<SentLines>();
  s.before_sending = [met, books = texts::session_company(s), ledger = s.bank_ledger(), pdf = s.pdf,
                      statement = s.statement](const QStringList& keys) {
    const auto [lines, found] = texts::lines_keyed(statement, keys);
    // A register that cannot be written stops the batch: a line is sent only
    // once a start after a kill would find it waiting.
    const QString aside = posted_register::add(books, ledger, lines, found, pdf, posted_register::UNANSWERED);
    if (met->set_aside.isEmpty()) met->set_aside = aside;
    met->written.unite(QSet<QString>(found.begin(), found.end()));
  };
  return met;
}

void Posting::_post_confirmed(std::shared_ptr<zel::pipeline::Session> s) {
  if (!_line_table.model()) return;
  dialogs::PostDialog dialog(*s, *_line_table.model(), &_shell.window_widget());
  if (services::prompts().exec(&dialog) != QDialog::Accepted) {
    s->only.reset();
    _posting = false;
    return;
  }
  dialog.apply_choices();

  // The worker posts a copy: the window's session and its rows stay the
  // window thread's alone. The copy carries its own configuration, which
  // the read-back uses too (the window's may change meanwhile).
  auto posting = std::make_shared<zel::pipeline::Session>(*s);
  const std::shared_ptr<SentLines> sent = register_before_sending(*posting);
  // Every request of the run, the read-back's included, reports to the
  // window's watch, so a stalled Tally is told and can be left.
  auto requests = std::make_shared<zel::endpoint::RequestWatch>();
  if (posting->client) posting->client->watch_requests(requests);
  _posting = true;
  Job job;
  job.busy = QStringLiteral("Posting to Tally");
  job.steps = POST_STEPS;
  job.fn = [posting, requests, sent](const Progress& progress) -> std::any {
    PostOutcome out{posting, nullptr, {}, {}};
    try {
      zel::pipeline::post(*posting, progress, progress);
    } catch (...) {
      out.tally_lost = is_tally_failure(std::current_exception());
      out.failures << QStringLiteral("Posting stopped: ") + failure_text(std::current_exception());
    }
    out.written_down = *sent;
    try {
      out.report = zel::pipeline::save_report(*posting);
    } catch (...) {
      out.failures << QStringLiteral("The reconciliation workbook was not written: ") +
                          failure_text(std::current_exception());
    }
    progress(QStringLiteral("Reading Tally again to confirm \u2026"));
    try {
      const QString out_dir = zel::pipeline::entry_text(posting->cfg, "output_dir");
      out.fresh = std::make_shared<zel::pipeline::Session>(zel::pipeline::analyze(
          posting->pdf, posting->cfg, std::nullopt, out_dir.isEmpty() ? std::nullopt : std::optional<QString>(out_dir),
          [](const QString&) {}, posting->statement, requests));
      // A reading that could not reach Tally shows the statement unmatched:
      // it confirms nothing, and the posted copy is shown instead.
      if (out.fresh->preview_only) {
        out.failures << QStringLiteral("Tally was not read back: ") +
                            (out.fresh->problems.isEmpty() ? QStringLiteral("Tally did not answer")
                                                           : out.fresh->problems.front());
        out.fresh = nullptr;
      }
    } catch (...) {
      out.tally_lost = out.tally_lost || is_tally_failure(std::current_exception());
      out.failures << QStringLiteral("Tally was not read back: ") + failure_text(std::current_exception());
    }
    const auto summary = posting->meta.post_summary.value_or(zel::pipeline::PostSummary{});
    progress(finish_line(summary.vouchers, summary.dates, summary.errors, !out.failures.isEmpty()));
    return out;
  };
  job.done = [this](const std::any& result) {
    _stall.end();
    _post_done(std::any_cast<const PostOutcome&>(result));
  };
  job.failed = [this, s](const QString& text) {
    _stall.end();
    s->only.reset();
    _posting = false;
    _notices.error(text);
  };
  _job_gate.run_gated(std::move(job));
  // Still posting unless the job ran at once (tests run jobs so).
  if (_posting && _shell.busy()) _stall.begin(*_shell.busy(), requests);
}

void Posting::_post_done(const PostOutcome& outcome) {
  _posting = false;
  const zel::pipeline::Session& old = *outcome.posted;
  const auto sent = sent_rows(old);
  const int n = static_cast<int>(sent.size());

  const QString now = app_clock().now().toString(QStringLiteral("dd-MM-yyyy HH:mm"));
  const zel::models::LineKeys keys = zel::models::line_keys(old.statement);
  rows::Rows* model = _line_table.model();

  // Only a line's marker read back from Tally confirms it: the read-back of
  // the posting, else the reading after it, when that can be believed.
  QStringList others;
  for (const zel::models::Match* m : sent)
    if (const QString key = keys.value(m->txn.get()); !old.confirmed.contains(key)) others << key;
  zel::pipeline::Settling settled;
  if (outcome.fresh) {
    zel::pipeline::Knowledge known = zel::pipeline::knowledge_of(old);
    // Lines sent and not confirmed may be in Tally, whatever its reply said.
    known.maybe = !others.isEmpty();
    settled = zel::pipeline::settle(*outcome.fresh, others, known);
  } else {
    settled.read = false;
    settled.why_not = not_read_back(outcome);
  }
  const bool believed = settled.why_not.isEmpty();
  const QSet<QString> in_tally(settled.in_tally.begin(), settled.in_tally.end());

  QStringList seen, failed, unsure;
  QStringList acknowledged, unanswered;  // the keys of the lines left unsure
  QStringList failed_keys;
  std::vector<zel::models::StatementTxn> register_lines;
  QStringList register_keys;
  for (const zel::models::Match* m : sent) {
    const QString key = keys.value(m->txn.get());
    const QString tag = texts::line_tag(*m);
    if (old.confirmed.contains(key) || (believed && in_tally.contains(key))) {
      if (model) model->posted_keys[key] = now;
      seen << tag;
      register_lines.push_back(*m->txn);
      register_keys << key;
    } else if (!believed && (old.acknowledged.contains(key) || old.unanswered.contains(key))) {
      // Tally may hold it: it waits for the next reading of Tally, neither
      // posted nor offered again, in this window and after it.
      if (model) model->unconfirmed.insert(key);
      if (old.acknowledged.contains(key)) {
        if (model) model->acknowledged.insert(key);
        acknowledged << key;
      } else {
        unanswered << key;
      }
      unsure << tag;
    } else {
      failed << tag;
      failed_keys << key;
    }
  }
  // The read-back and the reading after it both went by without showing them.
  if (!acknowledged.isEmpty()) _unseen_reads = (old.posted ? 1 : 0) + (settled.read ? 1 : 0);
  const int okn = static_cast<int>(register_lines.size());
  const int fail = static_cast<int>(failed.size());
  _usage.posted += okn;

  // The register is what keeps a later statement from posting these lines
  // again: it goes under the books they were posted to.
  QStringList warnings;
  const QString books = texts::session_company(old);
  try {
    QString aside = posted_register::add(books, old.bank_ledger(), register_lines, register_keys, old.pdf);
    if (aside.isEmpty()) aside = outcome.written_down.set_aside;
    if (!aside.isEmpty())
      warnings << QStringLiteral("The list of lines already posted to Tally for this bank ledger was damaged. The "
                                 "posted lines that could still be read from it were kept with the lines just "
                                 "posted; lines whose marks were lost may not show as posted. Posting checks Tally "
                                 "for Korvane's own marks first, so they are not posted twice.\n\nThe damaged file "
                                 "was kept as:\n") +
                  QDir::toNativeSeparators(aside);
  } catch (const std::exception& e) {
    warnings << QStringLiteral("The posted lines could not be written to the posting register (") +
                    QString::fromUtf8(e.what()) + QStringLiteral(").\n\nTally has them and they stay marked as posted "
                                                                "in this statement. Check that ") +
                    posted_register::path(books, old.bank_ledger()) +
                    QStringLiteral(" can be written (disk space, permissions), then open the statement again before "
                                   "posting anything more from it.");
  }
  for (const auto& [pending_keys, state] : {std::pair{&acknowledged, posted_register::ACKNOWLEDGED},
                                            std::pair{&unanswered, posted_register::UNANSWERED}})
    if (const QString failure = _record_pending(old, *pending_keys, state); !failure.isEmpty()) warnings << failure;
  // Lines written down as sent that Tally refused, or that a believed reading
  // shows it does not hold, are free to post again; lines never sent were
  // never written down.
  QStringList written_failed;
  for (const QString& key : failed_keys)
    if (outcome.written_down.written.contains(key)) written_failed << key;
  try {
    if (!written_failed.isEmpty()) posted_register::remove(books, old.bank_ledger(), written_failed);
  } catch (const std::exception& e) {
    warnings << QStringLiteral("The %1 line(s) Tally did not take could not be taken out of the posting register (")
                        .arg(written_failed.size()) +
                    QString::fromUtf8(e.what()) + QStringLiteral("); they can be posted from this window.");
  }

  QStringList held;
  if (old.recon)
    for (const auto& m : old.recon->matches)
      if (held_back(m))
        held << m.txn->date.toString(QStringLiteral("dd-MM-yyyy")) + QStringLiteral(" \u00B7 \u20B9") +
                    rows::money(m.txn->amount()) + QStringLiteral(" \u00B7 ") + m.reason.mid(13);

  auto save_draft = [&] {
    try {
      _drafts._save_draft();
    } catch (const std::exception& e) {
      warnings << QStringLiteral("The draft of this statement could not be saved (") + QString::fromUtf8(e.what()) +
                      QStringLiteral("). The posting register still knows the posted lines.");
    }
  };
  _drafts.set_paused(false);
  if (outcome.fresh) _take_reading(*outcome.fresh);
  _statement_view.show_session(outcome.fresh ? outcome.fresh : outcome.posted);
  save_draft();
  _line_table._after_post();

  if (!acknowledged.isEmpty()) {
    diag::Fields fields = diag::Fields::object();
    fields["n"] = acknowledged.size();
    diag::get()->event(QStringLiteral("post_not_read_back"), fields);
  }

  std::map<QString, int> left;
  if (_line_table.model())
    for (const auto& [key, count] : _line_table.model()->progress_counts()) left[key] = count;
  if (outcome.tally_lost) _tally._tally_lost();
  dialogs::PostResult counts;
  counts.posted = seen.size();
  counts.held = held;
  counts.unconfirmed = unsure;
  if (!unsure.isEmpty()) {
    const bool unstored =
        outcome.fresh && old.unanswered.empty() &&
        _only_unstored(settled.lacking, QSet<QString>(old.acknowledged.begin(), old.acknowledged.end()));
    counts.unconfirmed_cause = unconfirmed_cause(unsure.size(), settled, !old.unanswered.empty(),
                                                 unstored ? _unstored_step(settled.lacking, *outcome.fresh) : QString());
  }
  counts.failed = failed;
  counts.problems = posting_problems(old) + outcome.failures;
  counts.left = left;
  counts.actions = old.actions;
  auto* result = new dialogs::PostResultDialog(counts, &_shell.window_widget());
  result->setAttribute(Qt::WA_DeleteOnClose);
  // Over a finished run's last picture the result would be drawn over the progress still shown.
  if (_shell.busy())
    _shell.busy()->when_gone([result = QPointer<QDialog>(result)] {
      if (result) result->open();
    });
  else
    result->open();

  QString note = QStringLiteral("Posted ") + QString::number(okn) + QStringLiteral(" of ") + QString::number(n) +
                 QStringLiteral(" line(s)");
  if (!unsure.isEmpty())
    note += QStringLiteral(" \u00B7 ") + QString::number(unsure.size()) +
            QStringLiteral(" not confirmed - will be checked with Tally");
  if (fail) note += QStringLiteral(" \u00B7 ") + QString::number(fail) + QStringLiteral(" not posted (still marked Not posted)");
  // The statement's own progress, as Recent activity keeps it, where it is
  // not the batch's: the batch's "of n" counts only the lines sent.
  if (_line_table.model()) {
    const rows::Done progress = _line_table.model()->done();
    if (progress.done != okn || progress.lines != n)
      note += QStringLiteral(" \u00B7 %1 of %2 of this statement in Tally")
                  .arg(progress.done)
                  .arg(rows::counted(progress.lines, u"line"));
  }
  _notices.toast(note, 6000);
  for (const QString& w : warnings) _notices.error(w);
}

}  // namespace app::posting
