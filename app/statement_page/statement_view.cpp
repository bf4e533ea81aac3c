#include "app/statement_page/statement_view.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFontMetrics>
#include <QFrame>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>

#include "app/dialogs/notes_dialog.h"
#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/review/reading_counts.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/difference_tip.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/bank_match.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "zel/checks/gaps.h"
#include "zel/pipeline/session.h"

// The statement view: the header line, the banner and notes, every count of
// the statement page, and the warning of an unreadable rules file.
namespace app::statement_page {

using services::prompts;
using tally_session::wrong_bank_warning;

namespace {

using zel::Decimal;
namespace theme = app::theme;

const QString RUPEE = QStringLiteral("₹");
const Decimal CENT = Decimal::from_text(u"0.01");

// A problem as the banner tells it: where the raw reply of Tally was saved is
// for support (the Notes keep it), not for the user deciding what to do.
QString for_the_user(QString problem) {
  static const QRegularExpression saved(QStringLiteral(R"(\s*\(raw reply saved as [^)]*\))"));
  return problem.remove(saved);
}

QString esc(const QString& text) { return text.toHtmlEscaped(); }

// A banner's sentence ends with its full stop, whoever wrote it (a problem
// from Tally or the reader may come without one).
QString sentence(QString text) {
  text = text.trimmed();
  static const QString ends = QStringLiteral(".!?\u2026");
  if (!text.isEmpty() && !ends.contains(text.back())) text += u'.';
  return text;
}

// A chip's text turns semibold when it is chosen; its width is sized for that,
// so the chosen chip is never cut at both ends.
void fit_bold_chip(QPushButton* chip) {
  chip->ensurePolished();
  QFont regular = chip->font();
  QFont bold = regular;
  regular.setWeight(QFont::Medium);
  bold.setWeight(QFont::DemiBold);
  const int extra = QFontMetrics(bold).horizontalAdvance(chip->text()) -
                    QFontMetrics(regular).horizontalAdvance(chip->text());
  chip->setMinimumWidth(0);
  chip->setMinimumWidth(chip->sizeHint().width() + std::max(0, extra) + 2);
}

// The file's extension as the header names the source, without its dot: a
// name that is only a leading dot and a word has none.
QString extension(const QString& path) {
  QString name = QFileInfo(path).fileName();
  while (name.startsWith(u'.')) name.remove(0, 1);
  const int dot = name.lastIndexOf(u'.');
  return dot < 0 ? QString() : name.mid(dot + 1);
}

QString account_tail(const QString& account_no) {
  QString kept;
  for (const QChar c : account_no)
    if (c.isLetterOrNumber()) kept += c;
  return kept.right(4);
}

void set_fig(widgets::Fig* fig, const QString& value, const QString& sub, const QString& color) {
  if (fig) fig->set(value, sub, color);
}

}  // namespace

void StatementView::_header_meta(const zel::pipeline::Session& s) {
  if (!_meta) return;
  const auto& st = s.statement;
  QStringList parts;

  // "UNKNOWN" is the reader's word for a bank it could not name, not the bank's.
  const bool named = !st.bank.isEmpty() && st.bank != u"UNKNOWN";
  QString bank = named ? QStringLiteral("<b style='color:") + theme::TEXT_2 + QStringLiteral("'>") + esc(st.bank) +
                             QStringLiteral("</b>")
                       : QString();
  const QString tail = account_tail(st.account_no);
  if (!tail.isEmpty()) bank += (named ? QStringLiteral(" &nbsp;") : QString()) + QStringLiteral("a/c ••••") + esc(tail);
  if (!bank.isEmpty()) parts << bank;

  if (!st.txns.empty()) {
    const QLocale english(QLocale::English);
    const auto day = [&](const QDate& d) { return english.toString(d, QStringLiteral("dd MMM yyyy")); };
    parts << day(st.txns.front()->date) + QStringLiteral(" to ") + day(st.txns.back()->date);
  }

  QString ext = extension(s.pdf).toUpper();
  if (ext.isEmpty()) ext = QStringLiteral("PDF");
  if (!st.ocr_pages.empty()) {
    // Named by page number, as the exported report names them, while they are few.
    QStringList numbers;
    for (int page : st.ocr_pages) numbers << QString::number(page);
    const qsizetype n = numbers.size();
    parts << esc(ext) + (n == 1   ? QStringLiteral(" · scanned page ") + numbers.front() + QStringLiteral(" read by OCR")
                         : n <= 5 ? QStringLiteral(" · scanned pages ") + numbers.join(QStringLiteral(", ")) +
                                        QStringLiteral(" read by OCR")
                                  : QStringLiteral(" · scanned, ") + QString::number(n) +
                                        QStringLiteral(" pages read by OCR"));
  }
  else if (ext == u"PDF")
    parts << QStringLiteral("PDF · typed");
  else
    parts << (ext.startsWith(u"XL") ? QStringLiteral("Excel") : esc(ext)) + QStringLiteral(" · exact values");

  const QString bank_ledger = s.bank_ledger();
  if (!bank_ledger.isEmpty())
    parts << QStringLiteral("posting to <b style='color:") + theme::TEXT_2 + QStringLiteral("'>") + esc(bank_ledger) +
                 QStringLiteral("</b>") +
                 (_opening.ledger_reason(bank_ledger).isEmpty()
                      ? QString()
                      : QStringLiteral(" (") + esc(_opening.ledger_reason(bank_ledger)) + u')');

  if (!_open_flag_head.isEmpty() && _flag_file == s.pdf)
    parts << QStringLiteral("<b style='color:") + _open_flag.second + QStringLiteral("'>") + esc(_open_flag_head) +
                 QStringLiteral("</b>");

  _meta->setTextFormat(Qt::RichText);
  _meta->setText(parts.join(QStringLiteral(" &nbsp;&nbsp;|&nbsp;&nbsp; ")));
}

std::optional<StatementView::BannerState> StatementView::_banner_state() {
  if (!_document.session()) return std::nullopt;
  const auto& s = *_document.session();
  const auto first_with = [&](const QString& part) {
    for (const QString& p : s.problems)
      if (p.contains(part)) return for_the_user(p);
    return QString();
  };
  // Every state that stops a posting says so naming its own button, which
  // leads on from it: a refusal never sends the user to a button not shown.
  const auto press = [](const QString& button) {
    return QStringLiteral("press '") + button + QStringLiteral("' on the statement page");
  };
  const QString choose = QStringLiteral("Choose ledger");
  const QString bank_ledger = s.bank_ledger();

  if (bank_ledger.trimmed().isEmpty() && !_tally.bank_ledgers().isEmpty() && !s.statement.txns.empty()) {
    const QString why = first_with(QStringLiteral("Choose the bank ledger"));
    return BannerState{
        esc(why.isEmpty() ? QStringLiteral("Choose this statement's bank ledger to match its lines with Tally.")
                          : sentence(why)),
        choose, [this] { emit ledger_question_asked({}); },
        QStringLiteral("No bank ledger is chosen for this statement, so its lines are not matched with Tally yet. "
                       "Nothing was posted: ") +
            press(choose) + QStringLiteral(" to choose it.")};
  }
  const std::optional<QString> wrong_bank = wrong_bank_warning(s.statement.bank, s.statement.account_no, bank_ledger);
  if (wrong_bank && !(_opening.chosen_by_user && _opening.chosen_by_user(bank_ledger))) {
    // Posting into another account's ledger corrupts the books: it comes
    // first, and it waits for the user to say which ledger is this one's.
    return BannerState{QStringLiteral("<b>") + esc(*wrong_bank) +
                           QStringLiteral(".</b> Choose this statement's bank ledger before posting."),
                       choose, [this, why = *wrong_bank] { emit ledger_question_asked(why); },
                       *wrong_bank + QStringLiteral(".\n\nNothing was posted: ") + press(choose) +
                           QStringLiteral(" and choose the bank ledger this statement belongs to.")};
  }
  if ((!s.recon || s.preview_only) && (!s.problems.isEmpty() || (s.preview_only && !s.statement.txns.empty()))) {
    const QString why = s.problems.isEmpty() ? QStringLiteral("Tally not reachable") : for_the_user(s.problems.front());
    const QString retry = QStringLiteral("Retry");
    return BannerState{esc(sentence(why)), retry, [this] { emit reanalyse_asked(); },
                       QStringLiteral("These lines are not matched with Tally yet (") + why +
                           QStringLiteral("). Connect Tally and choose the bank ledger, then ") + press(retry) +
                           u'.'};
  }
  if (s.blocked && s.meta.read_blind) {
    // Tally's balance moved but none of its vouchers could be read: posting
    // would make duplicates, and only a diagnosis for support leads on.
    const QString why = s.problems.isEmpty() ? QString() : s.problems.front();
    return BannerState{esc(sentence(why)), QStringLiteral("Diagnose Tally reading"), [this] { emit diagnosis_asked(); },
                       why};
  }
  if (s.blocked) {
    const QString empty = QStringLiteral("Books are empty – continue");
    const QString returned = first_with(QStringLiteral("returned"));
    return BannerState{
        QStringLiteral("No existing entries for <b>") + esc(bank_ledger) +
            QStringLiteral("</b> were found in Tally. ") +
            esc(returned.isEmpty() ? QString() : sentence(returned)) +
            QStringLiteral(" If the books are empty for this bank (fresh books), you can post every line as a new "
                           "voucher."),
        empty, [this] { allow_empty_books(); },
        QStringLiteral("No existing bank entries were read from Tally, so every bank line would become a new "
                       "voucher. Fix the ledger/company - or, if the books really are empty for this bank, ") +
            press(empty) + u'.'};
  }
  if (s.ledgers && !bank_ledger.isEmpty() && !s.ledgers->contains(bank_ledger)) {
    const QString missing = first_with(QStringLiteral("not found"));
    return BannerState{esc(missing.isEmpty() ? QStringLiteral("Bank ledger not found in Tally.") : sentence(missing)), choose,
                       [this] {
                         QComboBox* ledger = _tally.ledger_box();
                         ledger->setFocus();
                         ledger->showPopup();
                       },
                       QStringLiteral("Create the bank ledger '") + bank_ledger +
                           QStringLiteral("' in Tally first (under Bank Accounts, with its opening balance), or ") +
                           press(choose) + QStringLiteral(" to pick the correct one.")};
  }
  return std::nullopt;
}

void StatementView::update_banner() {
  _banner_action = nullptr;
  if (_banner) _banner->setObjectName(QStringLiteral("Banner"));
  if (!_document.session()) {
    if (_banner) _banner->hide();
    return;
  }
  const std::optional<BannerState> state = _banner_state();
  if (state) {
    _banner_action = state->action;
    if (_banner_text) {
      _banner_text->setTextFormat(Qt::RichText);
      _banner_text->setText(state->text);
    }
    if (_banner_btn) {
      _banner_btn->setText(state->button);
      _banner_btn->setVisible(!state->button.isEmpty());
    }
  }
  if (_banner) _banner->setVisible(state.has_value());

  _update_steps();
  if (_b_notes) {
    const int n = static_cast<int>(notes().size());
    _b_notes->setText(QStringLiteral("Notes (") + QString::number(n) + QStringLiteral(")"));
    _b_notes->setVisible(n > 0);
  }
}

std::optional<QString> StatementView::posting_refusal() {
  const std::optional<BannerState> state = _banner_state();
  if (!state || state->refusal.isEmpty()) return std::nullopt;
  return state->refusal;
}

QStringList StatementView::notes() {
  QStringList out;
  if (!_document.session()) return out;
  for (const QStringList* texts :
       {&_document.session()->statement.warnings, &_document.session()->problems})
    for (const QString& t : *texts)
      if (!out.contains(t)) out << t;
  return out;
}

QString StatementView::nothing_read() const {
  if (!_document.nothing_read().isEmpty()) return _document.nothing_read();
  // The reader's words, when the window had none of its own to say it in.
  const auto& s = _document.session();
  return s && !s->statement.warnings.isEmpty() ? s->statement.warnings.back() : QString();
}

void StatementView::show_notes() {
  dialogs::NotesDialog dialog(QStringLiteral("Notes for this statement"), notes(), &_shell.window_widget());
  prompts().exec(&dialog);
}

bool StatementView::empty_books_allowed(const QString& company_name, const QString& bank_ledger) const {
  return (_document.allow_empty() && _empty_books_for &&
          *_empty_books_for == std::make_pair(company_name, bank_ledger)) ||
         _drafts.books_empty(company_name, bank_ledger);
}

void StatementView::allow_empty_books() {
  const QString company_name = _tally.company_name();
  const QString bank_ledger =
      _document.session() ? _document.session()->bank_ledger() : _tally.bank_ledger();
  // Every line becoming a new voucher is hard to undo in Tally once posted: ask.
  if (!prompts().ask_yes_no(&_shell.window_widget(), QStringLiteral("Books are empty"),
                            QStringLiteral("Treat the books of %1 as empty for %2? Every line of this statement is then "
                                           "offered as a new voucher. Nothing is posted until you post it.")
                                .arg(company_name.isEmpty() ? QStringLiteral("this company") : company_name, bank_ledger),
                            QMessageBox::No))
    return;
  _document.set_allow_empty(true);
  _empty_books_for = std::make_pair(company_name, bank_ledger);
  _drafts.answer_books_empty(company_name, bank_ledger);
  if (_document.session()) {
    _document.session()->blocked = false;
    if (!_document.session()->cfg.contains("matching") || !_document.session()->cfg["matching"].is_object())
      _document.session()->cfg["matching"] = nlohmann::ordered_json::object();
    _document.session()->cfg["matching"]["allow_empty_books"] = true;
  }
  update_banner();
  update_counts();
  _notices.toast(QStringLiteral("OK - every bank line can now be posted as a new voucher."));
}

void StatementView::update_counts() {
  if (!_document.session() || !_line_table.model() || !_line_table.proxy()) return;
  emit counting();
  const auto c = rows::line_counts(*_line_table.model());
  const auto vc = _line_table.proxy()->visible_counts();

  static const QSet<QString> ALWAYS = {QStringLiteral("all"), QStringLiteral("topost"), QStringLiteral("intally"),
                                       QStringLiteral("attention")};
  // The first chip names what it lists: every line, or while the start view
  // shows only the lines still to post, those.
  const bool not_done_view = _line_table.proxy()->prog == u"notdone";
  for (const auto& [key, btn] : _line_table.chip_btns()) {
    if (!btn) continue;
    const QString base =
        key == u"all" && not_done_view ? QStringLiteral("Not posted") : btn->property("base").toString();
    btn->setText(base + QStringLiteral("  ") + QString::number(vc.value(key)));
    btn->setVisible(ALWAYS.contains(key) || (key == u"skipped" && c.value(key) > 0));
    fit_bold_chip(btn);
  }

  _line_table._update_no_rows();
  _line_table._progress_line();
  _update_steps();

  const auto& st = _document.session()->statement;
  const review::ReadingCounts reading = review::reading_counts(st);
  const int n = reading.read;
  const int failed = reading.balance_failed;
  const int ng = reading.missing;
  QString total_sub = failed == 0 ? QStringLiteral("Running balance checks out on every line")
                                  : QStringLiteral("Balance check failed on ") + QString::number(failed) +
                                        QStringLiteral(" line(s)");
  if (ng > 0)
    total_sub = QString::number(ng) + QStringLiteral(" more line(s) missing from ") + zel::gaps::read_from(st) +
                (zel::gaps::read_from(st) == u"the PDF" ? QStringLiteral(" reading") : QString()) +
                QStringLiteral(" - add them");
  // The lines the user added are the statement's lines as much as those read:
  // the figure counts them with the lines read, as the chips do, and says
  // how many of each, so that its number and the chips' agree.
  if (_c_total) _c_total->l->setText(reading.added > 0 ? QStringLiteral("Lines") : QStringLiteral("Lines read"));
  if (reading.added > 0)
    total_sub = QStringLiteral("%1 read · %2 added by you · ").arg(n).arg(reading.added) + total_sub;
  set_fig(_c_total, QString::number(n + reading.added), total_sub, failed == 0 && ng == 0 ? QString() : theme::DEBIT);

  // Each figure is the count of the chip with its name: a press on the chip
  // lists exactly the lines counted.
  const int matched = c.value(QStringLiteral("matched"));
  const int reconciled = c.value(QStringLiteral("reconciled"));
  const int posted = c.value(QStringLiteral("posted"));
  QStringList found;
  if (reconciled) found << QString::number(reconciled) + QStringLiteral(" already reconciled");
  if (matched) found << QString::number(matched) + QStringLiteral(" bank date(s) to set");
  if (posted) found << QString::number(posted) + QStringLiteral(" posted by Korvane");
  set_fig(_c_matched, QString::number(c.value(QStringLiteral("intally"))),
          found.isEmpty() ? QStringLiteral("no entries matched yet") : found.join(QStringLiteral(", ")),
          theme::CREDIT);

  // A deleted line is not posted, so it is not offered as ready either.
  const int ready = c.value(QStringLiteral("ready"));
  const int needs = c.value(QStringLiteral("needs"));
  Decimal ready_sum;
  for (const auto& m : _line_table.model()->matches())
    if (!_line_table.model()->deleted.contains(m.txn->idx) && _line_table.model()->status(m) == u"ready")
      ready_sum += m.txn->amount();
  QString ready_sub = ready ? QStringLiteral("new vouchers worth ") + RUPEE + rows::money(ready_sum)
                            : QStringLiteral("nothing new to post");
  if (needs) ready_sub += QStringLiteral(", ") + QString::number(needs) + QStringLiteral(" more need a ledger");
  set_fig(_c_ready, QString::number(ready), ready_sub, theme::LEDGER);

  const int att = c.value(QStringLiteral("attention"));
  QStringList pieces;
  const std::pair<const char*, const char*> reasons[] = {
      {"review", " amount(s) to check"},
      {"probable", " probable match(es)"},
      {"missing", " missing line(s) to add"},
      {"unconfirmed", " not yet confirmed by Tally"},
  };
  for (const auto& [key, words] : reasons)
    if (const int n_key = c.value(QLatin1String(key))) pieces << QString::number(n_key) + QLatin1String(words);
  set_fig(_c_needs, QString::number(att),
          pieces.isEmpty() ? QStringLiteral("nothing left to decide") : pieces.join(QStringLiteral(", ")),
          att > 0 ? theme::AMBER : theme::MUTED);

  const QString bank_text = st.closing_balance ? rows::rupees(*st.closing_balance) : QStringLiteral("–");
  const auto bb = _document.session()->meta.book_balance_before;
  const std::optional<Decimal> exp =
      _document.session()->recon ? _document.session()->recon->book_balance_expected : std::nullopt;
  auto* kvs = _c_kvs;
  // Not tallied because another account shares the ledger, no line of this
  // statement is to blame: the figure says so rather than send the user to Review.
  bool shared = false;
  if (bb && exp) {
    const Decimal diff = *bb - *exp;
    const bool tallied = diff.abs() < CENT;
    shared = !tallied && !_shares_ledger_with.isEmpty();
    if (kvs)
      kvs->set(bank_text, rows::rupees(*exp), rows::rupees(*bb), rows::rupees(diff), tallied,
               tallied  ? QStringLiteral("books agree with the bank")
               : shared ? QStringLiteral("another account shares this ledger")
                        : QStringLiteral("check the lines in Review"));
    set_fig(_c_diff, rows::rupees(diff),
            tallied  ? QStringLiteral("✓ Tallied")
            : shared ? QStringLiteral("Another account shares this ledger")
                     : QStringLiteral("Not tallied - see Review"),
            tallied ? theme::CREDIT : theme::DEBIT);
  } else {
    const QString dash = QStringLiteral("–");
    if (kvs) kvs->set(bank_text, dash, dash, dash, std::nullopt, QStringLiteral("shown after matching with Tally"));
    set_fig(_c_diff, dash, QStringLiteral("after matching with Tally"), QString());
  }
  if (_c_diff) {
    const auto& lines = st.txns;
    QString tip = difference_tip(bb, exp, lines.empty() ? std::nullopt : std::optional<QDate>(lines.back()->date));
    if (shared) tip += u' ' + shared_ledger_words(_document.session()->bank_ledger(), _shares_ledger_with);
    _c_diff->setToolTip(tip);
    if (kvs) kvs->setToolTip(shared ? shared_ledger_words(_document.session()->bank_ledger(), _shares_ledger_with) : QString());
    // A short window shows the figure without its words under it: its name says why.
    _c_diff->l->setText(shared ? QStringLiteral("Difference \u00b7 shared ledger") : QStringLiteral("Difference"));
  }

  const int n_post = ready + matched;
  const auto pc = _line_table.model()->progress_counts();
  const rows::Done progress = rows::done_of(pc);
  const bool complete = progress.lines > 0 && progress.done == progress.lines && matched == 0;
  if (_b_post) {
    if (complete) {
      _b_post->setText(QStringLiteral("All posted ✓"));
      _b_post->setEnabled(false);
      _b_post->setToolTip(QStringLiteral("Every In & Out line of this statement is in Tally."));
    } else {
      _b_post->setText(ready || matched == 0 ? QStringLiteral("Post to Tally (") + QString::number(ready) + u')'
                                            : QStringLiteral("Set bank dates (") + QString::number(matched) + u')');
      // What the banner stops stays stopped until its question is answered:
      // Post waits for it, and says why.
      const std::optional<QString> refusal = posting_refusal();
      _b_post->setEnabled(_document.session()->recon.has_value() && n_post > 0 &&
                          !_document.session()->posted && !refusal);
      QString tip = QString::number(ready) + QStringLiteral(" line(s) ready to post");
      if (needs) tip += u'\n' + QString::number(needs) + QStringLiteral(" still need a ledger");
      if (const int m = pc.value(QStringLiteral("missing")))
        tip += u'\n' + QString::number(m) + QStringLiteral(" missing line(s) to add");
      _b_post->setToolTip(refusal ? *refusal : tip);
    }
  }

  _drafts._schedule_draft();
  _line_table._update_foot();
}

void StatementView::_tell_rules_unreadable() {
  if (zel::config::learned_readable(_prefs.cfg)) return;
  prompts().warning(&_shell.window_widget(), QStringLiteral("Korvane"),
                    QStringLiteral("The saved rules file could not be read, so none of its rules are applied to "
                                   "statements, and no rule can be saved until it is repaired or removed:\n") +
                        QDir::toNativeSeparators(zel::config::learned_path(_prefs.cfg)));
}

}  // namespace app::statement_page
