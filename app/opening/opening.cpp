#include "app/opening/opening.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QRegularExpression>
#include <atomic>
#include <cmath>
#include <tuple>
#include <utility>

#include "app/diag/diag.h"
#include "app/diag/usage.h"
#include "app/dialogs/bank_ledger_dialog.h"
#include "app/dialogs/pdf_password_dialog.h"
#include "app/dialogs/sheet_mapping_dialog.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/opening/nothing_read.h"
#include "app/opening/statement_file.h"
#include "app/posting/posting.h"
#include "app/review/corrections.h"
#include "app/review/page_images.h"
#include "app/rows/rows.h"
#include "app/services/job_gate.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/bank_match.h"
#include "app/tally_session/tally_session.h"
#include "app/workspace/workspace.h"
#include "zel/checks/gaps.h"
#include "zel/pdf/pdfcheck.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/read.h"
#include "zel/sheet_import/sheet_rows.h"

// Loading a statement file and matching it with Tally: the password step, the
// background read, the restore of the user's saved work, the bank-ledger
// choice and the match. Reading and matching take turns through the job gate.
namespace app::opening {

namespace {

using Json = nlohmann::ordered_json;

QString name_of(const QString& path) { return QFileInfo(path).fileName(); }

double seconds_since(qint64 t0_ms) { return static_cast<double>(services::app_clock().monotonic_ms() - t0_ms) / 1000.0; }

double one_decimal(double v) { return std::nearbyint(v * 10.0) / 10.0; }

std::optional<Json> saved_sheet_map(const services::Settings& settings, const QString& path) {
  const auto maps = settings.find("sheet_maps");
  if (maps == settings.end() || !maps->is_object()) return std::nullopt;
  const auto it = maps->find(name_of(path).toStdString());
  if (it == maps->end() || !it->is_object() || it->empty()) return std::nullopt;
  return *it;
}

QString digits_of(const QString& text) {
  QString out;
  for (const QChar c : text)
    if (c >= u'0' && c <= u'9') out += c;
  return out;
}

// The remembered record of the statement file `path` (recent activity), if any.
std::optional<Json> remembered(Json& settings, const QString& path) {
  const QString key = workspace::same_file(path);
  for (const Json& entry : workspace::history(settings)) {
    const auto p = entry.find("path");
    if (p != entry.end() && p->is_string() && workspace::same_file(QString::fromStdString(p->get<std::string>())) == key)
      return entry;
  }
  return std::nullopt;
}


// What the read job found: a file refused before it was read (empty, a PDF
// that does not open or needs a password), or its statement, why it gave no
// line when it gave none, and its content key.
struct FileRead {
  bool sheet = false;
  QString pdf_status;  // a PDF's status ("ok", "needs_password"...); empty for a sheet or an empty file
  QString refused;     // why the file was not read; empty when it was
  zel::models::Statement statement;
  QString nothing_read;
  QString key;
};

const services::Steps READ_STEPS = {
    {QStringLiteral("Open"), QStringLiteral("Opening the PDF")},
    {QStringLiteral("Read pages"), QStringLiteral("Reading pages")},
    {QStringLiteral("Find lines"), QStringLiteral("Finding the transaction table")},
    {QStringLiteral("Check balances"), QStringLiteral("Checking the running balance")},
    {QStringLiteral("Match"), QStringLiteral("Matching lines with Tally vouchers")},
};

}  // namespace

Opening::Opening(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
    services::JobGate& job_gate, services::Shell& shell, diag::Usage& usage, tally_session::TallySession& tally,
    posting::Posting& posting, statement_page::StatementView& statement_view, statement_page::LineTable& line_table,
    drafts::Drafts& drafts)
    : _document(document), _prefs(prefs), _notices(notices), _job_gate(job_gate), _shell(shell), _usage(usage),
      _tally(tally), _posting(posting), _statement_view(statement_view), _line_table(line_table), _drafts(drafts) {}

bool Opening::take_open_view() {
  const bool was = _open_view;
  _open_view = false;
  return was;
}

void Opening::load_pdf(const QString& path, const QString& given_password, const std::optional<Json>& sheet_map) {
  _load(path, given_password, sheet_map, false);
}

void Opening::_load(const QString& path, const QString& given_password, const std::optional<Json>& sheet_map,
                       bool retried) {
  // The reader is not re-entrant and the shown session must not change under
  // a running match: the load waits for the gate.
  if (_job_gate.gate_busy()) {
    _job_gate.queue_load(path, [this, path, given_password, sheet_map, retried] {
      _load(path, given_password, sheet_map, retried);
    });
    return;
  }
  _drafts._save_draft();
  const bool paused_before = _drafts.paused();
  _drafts.set_paused(true);

  zel::config::Map run_cfg = _prefs.build_cfg();
  run_cfg["pdf"]["password"] = given_password.toStdString();
  // Whether the file holds a sheet its bytes tell, and the job reads them:
  // the mapping is handed over for either.
  const bool explicit_map = sheet_map && sheet_map->is_object() && !sheet_map->empty();
  const std::optional<Json> use = explicit_map ? sheet_map : saved_sheet_map(_prefs.settings, path);
  run_cfg["_sheet_map"] = use ? *use : Json(nullptr);
  const qint64 t0 = services::app_clock().monotonic_ms();
  // Cancelled: the window goes on at once; the read ends soon after, unseen.
  const auto stopped = std::make_shared<std::atomic<bool>>(false);

  services::Job job;
  job.fn = [path, run_cfg, given_password, stopped](const services::Progress& events) -> std::any {
    FileRead read;
    // Said before any question: a password or the columns of nothing at all.
    if (empty_file(path)) {
      read.refused = empty_file_text();
      return read;
    }
    read.sheet = zel::sheet_import::reads_as_sheet(path);
    // A workbook's parts are looked for in the whole file: one above the
    // bound is left to the reading, which refuses it unread.
    const bool within_bound =
        !read.sheet || QFileInfo(path).size() <= qint64(zel::pipeline::sheet_limit_mb(run_cfg)) << 20;
    if (within_bound) {
      if (QString other = not_a_statement(path); !other.isEmpty()) {
        read.refused = std::move(other);
        return read;
      }
    }
    if (!read.sheet) {
      std::tie(read.pdf_status, read.refused) = zel::pdfcheck::pdf_status(path, given_password, stopped.get());
      if (read.pdf_status != u"ok") return read;
    }
    read.statement = zel::pipeline::read_statement(path, run_cfg, [](const QString&) {}, events, stopped.get());
    if (read.statement.txns.empty()) read.nothing_read = nothing_read(path, given_password, read.statement);
    read.key = file_key(path);
    return read;
  };
  job.done = [this, path, given_password, sheet_map, retried, explicit_map, t0, paused_before,
              stopped](const std::any& result) {
    if (*stopped) return;
    auto read = std::any_cast<FileRead>(result);
    if (read.sheet || read.pdf_status == u"ok") {
      if (read.refused.isEmpty()) {
        _read_done(path, given_password, read.sheet, explicit_map, t0, std::move(read.statement), read.nothing_read,
                   paused_before, read.key);
        return;
      }
    }
    _drafts.set_paused(paused_before);
    if (read.pdf_status == u"needs_password" || read.pdf_status == u"wrong_password") {
      if (const auto password = ask_password(path))
        _job_gate.queue_load(path, [this, path, password = *password, sheet_map, retried] {
          _load(path, password, sheet_map, retried);
        });
      return;
    }
    if (!read.pdf_status.isEmpty()) {
      diag::Fields fields = diag::Fields::object();
      fields["status"] = read.pdf_status.toStdString();
      fields["size_kb"] = size_kb(path);
      diag::get()->event(QStringLiteral("pdf_unreadable"), fields);
    }
    _open_failed(path, read.refused);
  };
  job.failed = [this, path, retried, t0, paused_before, stopped](const QString& message) {
    if (*stopped) return;
    _read_failed(path, retried, t0, message, paused_before);
  };
  job.cancel = [this, path, paused_before, stopped] {
    *stopped = true;
    _drafts.set_paused(paused_before);
    diag::get()->event(QStringLiteral("pdf_cancelled"), diag::Fields{{"reason", "stopped"}});
    _notices.toast(QStringLiteral("Opening ") + name_of(path) + QStringLiteral(" was cancelled."));
  };
  job.busy = name_of(path);
  job.steps = READ_STEPS;
  job.at = 0;
  job.name = QStringLiteral("read_statement");
  _job_gate.run_gated(std::move(job));
}

void Opening::_read_done(const QString& path, const QString& pw, bool sheet, bool explicit_map, qint64 t0,
                            zel::models::Statement st, const QString& nothing_read, bool paused_before,
                            const QString& key) {
  log_statement(st, path, seconds_since(t0), &_usage);

  if (sheet && st.txns.empty() && !explicit_map) {
    // Nothing of the shown statement changes unless the user imports with a
    // mapping, which loads the file again; a file without a single cell has
    // no columns to choose.
    _drafts.set_paused(paused_before);
    if (nothing_read.isEmpty())
      sheet_columns(path);
    else
      _open_failed(path, nothing_read);
    return;
  }

  // What the user filtered a statement by before would hide its lines now (a
  // chip of lines it has none of, dates outside its period, a status tab
  // whose lines the start view leaves out): every statement opened, the same
  // one again too, opens on the start view.
  _line_table.clear_filters();
  _document.set_pdf(path);
  _document.set_statement(std::make_shared<zel::models::Statement>(std::move(st)));
  _document.set_password(pw);
  _document.set_nothing_read(nothing_read);
  _document.set_allow_empty(false);
  _tally.clear_created();
  _posting.forget_readings();
  review::clear_cache();
  if (_line_table.model()) {
    _line_table.model()->posted_keys.clear();
    _line_table.model()->unconfirmed.clear();
    _line_table.model()->acknowledged.clear();
    _line_table.model()->deleted.clear();
  }
  _drafts.begin(key);
  _drafts._restore_draft(*_document.statement());

  pick_ledger_for_statement();
  _open_view = true;

  const std::optional<Json> seen = remembered(_prefs.settings, path);
  const QString draft = _drafts._draft_path();
  const bool has_draft = !draft.isEmpty() && QFileInfo::exists(draft);
  QString when;
  if (seen && seen->contains("opened") && (*seen)["opened"].is_string())
    when = QString::fromStdString((*seen)["opened"].get<std::string>());
  _open_info = Json::object();
  _open_info["new"] = !seen && !has_draft;
  _open_info["when"] = when.toStdString();

  reanalyse();
}

void Opening::_read_failed(const QString& path, bool retried, qint64 t0, const QString& message,
                              bool paused_before) {
  _drafts.set_paused(paused_before);
  _usage.failed += 1;
  diag::Fields fields = diag::Fields::object();
  fields["size_kb"] = size_kb(path);
  fields["seconds"] = one_decimal(seconds_since(t0));
  fields["error"] = diag::without(message, {path, name_of(path), QFileInfo(path).completeBaseName()})
                        .section(QLatin1Char(':'), 0, 0)
                        .left(80)
                        .toStdString();
  fields["mem_mb"] = diag::memory_mb();
  diag::get()->event(QStringLiteral("pdf_failed"), fields);

  const QString lower = message.toLower();
  const bool password_like = lower.contains(QStringLiteral("password")) || lower.contains(QStringLiteral("encrypt"));
  // Back through the password step once per request; a file that keeps
  // failing that way would otherwise be read again without end.
  if (password_like && !retried) {
    _job_gate.queue_load(path, [this, path] { _load(path, QString(), std::nullopt, true); });
    return;
  }
  _open_failed(path, message);
}

std::optional<QString> Opening::ask_password(const QString& path) {
  dialogs::PdfPasswordDialog dlg(name_of(path), [path](const QString& pw, const std::atomic<bool>* stop) {
    const auto [st, msg] = zel::pdfcheck::pdf_status(path, pw, stop);
    return std::pair<bool, QString>(st == QLatin1String("ok"), msg);
  }, &_shell.window_widget());
  const int answer = services::prompts().exec(&dlg);
  if (answer == QDialog::Accepted && dlg.password && !dlg.password->isEmpty()) {
    const QString pw = *dlg.password;
    dlg.password.reset();
    return pw;
  }
  diag::get()->event(QStringLiteral("pdf_cancelled"), diag::Fields{{"reason", "password"}});
  return std::nullopt;
}

void Opening::sheet_columns(const std::optional<QString>& given) {
  const std::optional<QString> path = given ? given : _document.pdf();
  if (!path || path->isEmpty() || !zel::sheet_import::reads_as_sheet(*path)) {
    _notices.toast(QStringLiteral("Open an Excel or CSV statement first."), 4000);
    return;
  }
  const QString name = name_of(*path);
  services::Settings& settings = _prefs.settings;
  const auto maps = settings.find("sheet_maps");
  dialogs::SheetMappingDialog dlg(*path, saved_sheet_map(settings, *path), &_shell.window_widget(),
                                  maps != settings.end() && maps->is_object() ? *maps : Json::object());
  if (services::prompts().exec(&dlg) != QDialog::Accepted) return;
  const Json chosen = dlg.mapping();
  if (!settings.contains("sheet_maps") || !settings["sheet_maps"].is_object()) settings["sheet_maps"] = Json::object();
  settings["sheet_maps"][name.toStdString()] = chosen;
  _prefs.save();
  load_pdf(*path, QString(), chosen);
}

void Opening::pick_ledger_for_statement() {
  // Another statement file has its ledger decided anew; the same one, read
  // again or matched again with Tally's lists, keeps the ledger decided.
  const QString file = _document.pdf().value_or(QString());
  if (file != _ledger_file) {
    _ledger_chosen.clear();
    _ledger_reason.clear();
    _ask_after_match = false;
    _ledger_file = file;
  }
  const QStringList& ledgers = _tally.bank_ledgers();
  if (!_document.statement() || ledgers.isEmpty()) return;
  // What the user answered for this statement file outweighs what its
  // heading suggests, also when it is opened again, after a restart too: the
  // question is asked once.
  if (const QString answer = _drafts.answered_ledger(_tally.company_name()); !answer.isEmpty() && ledgers.contains(answer)) {
    _ledger_chosen = answer;
    _ledger_reason = QStringLiteral("chosen by you for this statement");
    if (_tally.bank_ledger().trimmed() != _ledger_chosen) use_ledger(_ledger_chosen);
    return;
  }
  const zel::models::Statement& statement = *_document.statement();
  const QString acct = digits_of(statement.account_no);
  const QString four = acct.size() >= 4 ? acct.right(4) : QString();
  QStringList candidates;
  for (const QString& name : ledgers)
    if (!four.isEmpty() && name.contains(four)) candidates << name;
  if (candidates.isEmpty() && !four.isEmpty()) {
    // A few digits in a ledger's name are shared with many account numbers
    // by chance; only a long run, or the account number's own ending, tells.
    static const QRegularExpression runs(QStringLiteral("[0-9]+"));
    for (const QString& name : ledgers) {
      auto it = runs.globalMatch(name);
      while (it.hasNext()) {
        const QString run = it.next().captured();
        if (run.size() >= 4 && acct.contains(run) && (run.size() >= 6 || acct.endsWith(run))) {
          candidates << name;
          break;
        }
      }
    }
  }
  const bool by_bank = candidates.isEmpty();
  if (by_bank) {
    // No ledger carries the digits: one ledger of the statement's bank tells.
    for (const QString& name : ledgers)
      if (statement.bank != u"UNKNOWN" && tally_session::bank_in_ledger_name(name) == statement.bank) candidates << name;
  }
  if (candidates.size() != 1) {
    // The ledger of the statement before says nothing about this one: the
    // statement is matched without a bank ledger, shown, and then the user
    // is asked, rather than the reading waiting on the question. A statement
    // of which no line was read has nothing to post anywhere: nothing is asked.
    if (ledgers.size() > 1 && !ledgers.contains(_ledger_chosen) && !statement.txns.empty()) {
      use_ledger(QString());
      _ask_after_match = true;
    }
    return;
  }
  const QString chosen = candidates.first();
  _ledger_chosen = chosen;
  _ledger_reason = by_bank ? QStringLiteral("chosen from the statement's bank (") + statement.bank + u')'
                           : QStringLiteral("chosen from the statement's account number");
  if (chosen == _tally.bank_ledger()) return;
  use_ledger(chosen);
  _notices.toast(QStringLiteral("Bank ledger '") + chosen +
                        (by_bank ? QStringLiteral("' chosen from the statement's bank (") + statement.bank + u')'
                                 : QStringLiteral("' chosen from the statement's account number.")));
}

void Opening::ask_ledger_for_statement(const QString& why) {
  if (!_document.statement()) return;
  const QString file = name_of(_document.pdf().value_or(QString()));
  const QString question =
      why.isEmpty()
          ? QStringLiteral("Korvane cannot tell which bank ledger %1 belongs to: its heading names no account number "
                           "or bank that only one of this company's bank ledgers carries. Choose the bank ledger for "
                           "this statement.")
                .arg(file.isEmpty() ? QStringLiteral("this statement") : file)
          : why + QStringLiteral(". Choose the bank ledger this statement belongs to: posting it into another "
                                 "account's ledger puts that account's entries into these books.");
  dialogs::BankLedgerDialog ask(question, _tally.bank_ledgers(), &_shell.window_widget());
  if (services::prompts().exec(&ask) != QDialog::Accepted || ask.chosen().isEmpty()) return;
  _ledger_file = _document.pdf().value_or(QString());
  _ledger_chosen = ask.chosen();
  _ledger_reason = QStringLiteral("chosen by you for this statement");
  _drafts.answer_ledger(_tally.company_name(), _ledger_chosen);
  const auto& s = _document.session();
  if (s && s->bank_ledger() == _ledger_chosen && _tally.bank_ledger().trimmed() == _ledger_chosen) {
    // Matched with this ledger already: only what the page says of it changes.
    _statement_view._header_meta(*s);
    _statement_view.update_banner();
    _statement_view.update_counts();
    return;
  }
  use_ledger(_ledger_chosen);
  reanalyse();
}

bool Opening::chosen_by_user(const QString& ledger) const {
  return !ledger.isEmpty() && _drafts.answered_ledger(_tally.company_name()) == ledger;
}

void Opening::use_ledger(const QString& ledger) {
  _tally.ledger_box()->setEditText(ledger);
  services::Settings& settings = _prefs.settings;
  if (!settings.contains("ledger_by_company") || !settings["ledger_by_company"].is_object())
    settings["ledger_by_company"] = Json::object();
  settings["ledger_by_company"][_tally.company_name().toStdString()] = ledger.toStdString();
  _prefs.save();
}

QString Opening::ledger_reason(const QString& ledger) const {
  return !ledger.isEmpty() && ledger == _ledger_chosen ? _ledger_reason : QString();
}

void Opening::reanalyse() {
  if (!_document.statement()) return;
  if (_job_gate.gate_busy()) {
    // Matched after the running job, against the ledger chosen by then.
    _job_gate.keep_rematch([this] { reanalyse(); });
    return;
  }
  _drafts._save_draft();
  _drafts.set_paused(true);
  zel::config::Map run_cfg = _prefs.build_cfg();
  run_cfg["pdf"]["password"] = _document.password().toStdString();
  if (zel::config::text_of(run_cfg["tally"]["bank_ledger"]).isEmpty())
    run_cfg["tally"]["bank_ledger"] = _tally.bank_ledger().trimmed().toStdString();
  if (_statement_view.empty_books_allowed(_tally.company_name(),
                          zel::config::text_of(run_cfg["tally"]["bank_ledger"])))
    run_cfg["matching"]["allow_empty_books"] = true;

  zel::models::Statement st = *_document.statement();  // the same line objects: the rows refer to them
  const QString path = _document.pdf().value_or(QString());
  if (_document.session() && _document.session()->pdf == path &&
      !_document.session()->out_dir.isEmpty()) {
    run_cfg["_run_folder"] = _document.session()->out_dir.toStdString();
  } else if (const std::optional<Json> seen = remembered(_prefs.settings, path)) {
    // Opened again later: its reports go on in the folder it had.
    const auto folder = seen->find("out_dir");
    if (folder != seen->end() && folder->is_string()) run_cfg["_run_folder"] = *folder;
  }
  const std::optional<QString> out_dir =
      run_cfg.contains("output_dir") ? std::optional<QString>(zel::config::text_of(run_cfg["output_dir"])) : std::nullopt;
  services::Job job;
  job.fn = [st, path, run_cfg, out_dir](const services::Progress& progress) -> std::any {
    return std::make_shared<zel::pipeline::Session>(
        zel::pipeline::analyze(path, run_cfg, std::nullopt, out_dir, progress, st));
  };
  job.done = [this](const std::any& result) {
    const auto fresh = std::any_cast<std::shared_ptr<zel::pipeline::Session>>(result);
    _posting._settle_unconfirmed(*fresh);
    _statement_view.show_session(fresh);
    if (std::exchange(_ask_after_match, false)) ask_ledger_for_statement();
  };
  job.busy = path.isEmpty() ? QStringLiteral("Statement") : name_of(path);
  job.steps = READ_STEPS;
  job.at = 4;
  job.name = QStringLiteral("analyze");
  _job_gate.run_gated(std::move(job));
}

}  // namespace app::opening
