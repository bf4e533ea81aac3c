/*
 * Words the shown statement's balance check and reading counts for the header, and turns clicks on
 * the steps, links and issues into actions. `_quality_line` starts with `_balance_line`, which
 * stores `_balance` and `_sheet`; `_update_steps` ends with `_status_pill`, which reads both. So
 * the quality line has to run for a statement before its steps are updated, or the pill speaks of
 * the statement before. Links in the texts carry the targets `missing` or `issues`, and the
 * details dialog hands them back to the header's own labels.
 */
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "app/document/document.h"
#include "app/review/issues_dialog.h"
#include "app/review/reading_counts.h"
#include "app/rows/counted.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/difference_tip.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/steps_bar.h"
#include "zel/pipeline/session.h"
#include "zel/sheet_import/sheet_rows.h"

// The statement header's balance and reading-quality lines, the status pill,
// the steps bar, the details and issue dialogs and the jump to a line.
namespace app::statement_page {

using services::prompts;
using review::unread_pages;

namespace {

using zel::Decimal;
namespace theme = app::theme;

// The rupee form: "-₹1,234.50", "₹0.00".
QString rupees(const Decimal& v) {
  // The amount is worded without its sign so that the minus can stand before the ₹; an empty text
  // from `money` becomes 0.00, so a figure is always shown.
  const QString text = rows::money(v.abs());
  return (v.sign() < 0 ? QStringLiteral("-₹") : QStringLiteral("₹")) + (text.isEmpty() ? QStringLiteral("0.00") : text);
}

// Gives `fallback` when `quality` is not an object, lacks the key, or holds something other than a
// number there, such as null or a string.
QString quality_number(const nlohmann::ordered_json& quality, const char* key, long long fallback) {
  const auto it = quality.is_object() ? quality.find(key) : quality.end();
  if (!quality.is_object() || it == quality.end() || !it->is_number()) return QString::number(fallback);
  // Rounded rather than cut off: 92.7 gives 93. In the default rounding mode a half goes to the
  // even number, so 92.5 gives 92.
  if (it->is_number_float()) return QString::number(static_cast<long long>(std::nearbyint(it->get<double>())));
  return QString::number(it->get<long long>());
}

// The first line's source decides before the statement's method is asked, so a sheet is named as
// one whatever `method()` says. A method other than `ocr` or `mixed` reads as PDF text.
QString method_name(const zel::models::Statement& st) {
  if (!st.txns.empty() && st.txns.front()->source == u"sheet") return QStringLiteral("Excel / CSV (exact)");
  const QString method = st.method();
  if (method == u"ocr") return QStringLiteral("OCR");
  if (method == u"mixed") return QStringLiteral("PDF text + OCR");
  return QStringLiteral("PDF text");
}

}  // namespace

// Only returns the result; the copy the pill reads is stored by `_balance_line`.
std::optional<BalanceCheck> StatementView::balance_check(const zel::models::Statement& st) { return check_balance(st); }

// The check and the sheet flag are stored before the label is looked at, because the pill needs
// them even where there is no balance label.
void StatementView::_balance_line(const zel::models::Statement& st) {
  _balance = balance_check(st);
  // A spreadsheet prints nothing: its balances are simply not in the file.
  _sheet = zel::sheet_import::reads_as_sheet(st.file);
  if (!_bline) return;
  _bline->setTextFormat(Qt::RichText);
  // Without a result there is no sum to show: a statement with lines gets an amber hint to check
  // the totals by hand, one without lines gets an empty text.
  if (!_balance) {
    _bline->setText(st.txns.empty() ? QString()
                                   : QStringLiteral("<span style='color:") + theme::AMBER + QStringLiteral("'>") +
                                         (_sheet ? QStringLiteral("Opening / closing balance not in the file - check the "
                                                                  "totals against the bank's statement")
                                                 : QStringLiteral("Opening / closing balance not printed - check the "
                                                                  "totals against the PDF")) +
                                         QStringLiteral("</span>"));
    return;
  }
  // The sums read as an equation, for example Opening ₹1,000.00 + In ₹500.00 − Out ₹200.00 =
  // ₹1,300.00, and the verdict after them says how that result stands against the closing.
  const BalanceCheck& b = *_balance;
  QString sums = QStringLiteral("Opening <b>") + rupees(b.opening) + QStringLiteral("</b>");
  // Tells the user that this opening was worked out from the first line and not given by the
  // statement; the pill words its warning by the same flag.
  if (b.derived) sums += QStringLiteral(" (from 1st line)");
  sums += QStringLiteral(" &nbsp;+&nbsp; In <b style='color:") + theme::CREDIT + QStringLiteral("'>") + rupees(b.in) +
          QStringLiteral("</b>");
  sums += QStringLiteral(" &nbsp;−&nbsp; Out <b style='color:") + theme::DEBIT + QStringLiteral("'>") + rupees(b.out) +
          QStringLiteral("</b>");
  sums += QStringLiteral(" &nbsp;=&nbsp; <b>") + rupees(b.calc) + QStringLiteral("</b>");

  QString verdict;
  // The order matters. A check that is ok only with gaps filled comes first, or it would show the
  // green tick while lines are still missing. Ok without a printed closing stays amber, since the
  // sum then only agrees with the last line's own balance. A failed check ends in the last branch
  // whatever its gaps, and links to the issues.
  if (b.ok && b.gaps > 0)
    verdict = QStringLiteral("<a href='missing' style='color:") + theme::AMBER +
              QStringLiteral(";font-weight:700'>✓ matches the closing only after ") + QString::number(b.gaps) +
              QStringLiteral(" missing line(s) are added</a>");
  else if (b.ok && b.printed)
    verdict = QStringLiteral("<b style='color:") + theme::CREDIT + QStringLiteral("'>✓ matches closing balance ") +
              rupees(b.closing) + QStringLiteral("</b>");
  else if (b.ok)
    verdict = QStringLiteral("<span style='color:") + theme::AMBER +
              QStringLiteral("'>adds up to the last line's balance ") + rupees(b.closing) +
              (_sheet ? QStringLiteral(" - no closing balance in the file, check the totals against the bank's "
                                       "statement</span>")
                      : QStringLiteral(" - no closing balance printed, check the totals against the PDF</span>"));
  else
    verdict = QStringLiteral("<a href='issues' style='color:") + theme::DEBIT +
              QStringLiteral(";font-weight:700'>✗ closing in statement ") + rupees(b.closing) +
              QStringLiteral(" - differs by ") + rupees(b.diff) + QStringLiteral("</a>");
  _bline->setText(sums + QStringLiteral(" &nbsp;·&nbsp; ") + verdict);
}

// The balance line is brought up to date first, and even when there is no quality label, since the
// pill depends on what it stores.
void StatementView::_quality_line(const zel::models::Statement& st) {
  _balance_line(st);
  if (!_qline) return;
  _qline->setTextFormat(Qt::RichText);
  if (st.txns.empty()) {
    _qline->setText({});
    return;
  }
  const auto& q = st.quality;
  const review::ReadingCounts reading = review::reading_counts(st);
  QStringList pieces;
  pieces << QStringLiteral("Read by <b style='color:") + theme::TEXT_2 + QStringLiteral("'>") + method_name(st) +
                QStringLiteral("</b>");
  pieces << rows::counted(reading.read, u"line");
  // Missing lines are counted apart from the lines read: 40 read and 2 missing show as two pieces,
  // the second a link with the missing sum.
  const int gap_count = reading.missing;
  if (gap_count > 0) {
    const QString sum = rows::money(reading.missing_sum);
    pieces << QStringLiteral("<a href='missing' style='color:") + theme::DEBIT + QStringLiteral(";font-weight:600'>") +
                  rows::counted(gap_count, u"missing line") + QStringLiteral(" (₹") +
                  (sum.isEmpty() ? QStringLiteral("0.00") : sum) + QStringLiteral(") - add them</a>");
  }
  const int pages = unread_pages(st);
  if (pages > 0)
    pieces << QStringLiteral("<a href='issues' style='color:") + theme::DEBIT + QStringLiteral(";font-weight:600'>") +
                  rows::counted(pages, u"page") + QStringLiteral(" not read</a>");
  // Pages not read leave work however sure the lines read are: nothing here
  // may look finished while they wait.
  pieces << QStringLiteral("<span style='color:") + (reading.review == 0 && pages == 0 ? theme::CREDIT : theme::AMBER) +
                QStringLiteral("'>") + QString::number(reading.review) + QStringLiteral(" to review</span>");
  // A statement without a confidence figure shows 0%. With pages unread the figure is qualified,
  // because it says nothing about lines on those pages.
  pieces << QStringLiteral("confidence ") + quality_number(q, "confidence", 0) + QStringLiteral("%") +
                (pages > 0 ? QStringLiteral(" of the lines read") : QString());
  // Notes take the last place when there are some. Otherwise the closing words need nothing to
  // review, no unread page and no missing line; a single one of these leaves the piece out.
  const int issues = static_cast<int>(st.issues.size());
  if (issues)
    pieces << QStringLiteral("<a href='issues' style='color:") + theme::INFO + QStringLiteral("'>") +
                  rows::counted(issues, u"validation note") + QStringLiteral("</a>");
  else if (reading.review == 0 && pages == 0 && gap_count == 0)
    pieces << QStringLiteral("<span style='color:") + theme::CREDIT + QStringLiteral("'>all checks passed</span>");
  _qline->setText(pieces.join(QStringLiteral(" &nbsp;·&nbsp; ")));
}

void StatementView::_update_steps() {
  if (!_steps) return;
  // With no session only the first step is current and the notes are empty. The pill is left as it
  // is, since its words need a statement.
  if (!_document.session()) {
    _steps->set({{QStringLiteral("now"), {}}, {QStringLiteral("todo"), {}}, {QStringLiteral("todo"), {}},
                {QStringLiteral("todo"), {}}});
    return;
  }
  const auto& s = *_document.session();
  const int real = review::reading_counts(s.statement).read;
  // A preview does not count as matched even when it carries a reconciliation, so the last three
  // steps stay undone and the last two have no note.
  const bool recon_ok = s.recon && !s.preview_only;
  int total = 0, left = 0, done = 0, ready = 0;
  if (_line_table.model()) {
    const auto pc = _line_table.model()->progress_counts();
    const rows::Done progress = rows::done_of(pc);
    total = progress.lines;
    done = progress.done;
    // Missing lines count as work left beside the unmapped ones: 3 unmapped and 2 missing give "5
    // left".
    left = pc.value(QStringLiteral("unmapped")) + pc.value(QStringLiteral("missing"));
    ready = rows::line_counts(*_line_table.model()).value(QStringLiteral("ready"));
  }
  // Without `total > 0` an empty grid, with 0 of 0 lines done, would pass as fully in Tally.
  const bool complete = recon_ok && total > 0 && done == total;

  const bool has_companies = _tally.company_box()->count() > 0;
  const QString bank_ledger = s.bank_ledger();
  const std::array<bool, 4> is_done = {!s.statement.txns.empty(), recon_ok, recon_ok && left == 0, complete};
  // The second note names the ledger once matched. Before that it asks for the next thing needed:
  // a ledger when companies are listed, a connection to Tally when none are.
  const std::array<QString, 4> note = {
      rows::counted(real, u"line"),
      recon_ok && !bank_ledger.isEmpty()
          ? bank_ledger
          : (has_companies ? QStringLiteral("choose the bank ledger") : QStringLiteral("connect Tally")),
      !recon_ok ? QString() : (left == 0 ? QStringLiteral("all mapped") : QString::number(left) + QStringLiteral(" left")),
      !recon_ok ? QString() : (complete ? QStringLiteral("all in Tally") : QString::number(ready) + QStringLiteral(" ready")),
  };
  QList<widgets::Step> list;
  bool current_given = false;
  for (std::size_t i = 0; i < 4; ++i) {
    QString state = QStringLiteral("todo");
    if (is_done[i]) {
      state = QStringLiteral("done");
    } else if (!current_given) {
      state = QStringLiteral("now");
      current_given = true;
    }
    list.push_back({state, note[i]});
  }
  _steps->set(list);
  _status_pill(s.statement);
}

void StatementView::_status_pill(const zel::models::Statement& st) {
  if (!_status_pill_btn) return;
  // The pill says what the "Lines read" figure says, in its words and with
  // its counts (the missing lines first), rather than adding them into a
  // third number.
  const review::ReadingCounts reading = review::reading_counts(st);
  // Only one problem is named: with 3 missing lines and 2 failed balance checks the pill speaks of
  // the 3 missing lines.
  const QString to_check =
      reading.missing > 0          ? QString::number(reading.missing) + QStringLiteral(" missing line(s) to add")
      : reading.balance_failed > 0 ? QStringLiteral("Balance check failed on ") +
                                         QString::number(reading.balance_failed) + QStringLiteral(" line(s)")
                                   : QString();

  QString text, fg, bg;
  // The first branch that fits wins, so graver findings hide lesser ones. Green is reached only
  // with lines read, a check that is ok against a printed closing, nothing missing or failed, and
  // no page unread.
  if (st.txns.empty()) {
    text = QStringLiteral("No lines read");
    fg = theme::DEBIT;
    bg = theme::DANGER_SOFT;
  } else if (_balance && !_balance->ok) {
    text = QStringLiteral("✗  Closing balance differs by ") + rupees(_balance->diff) + QStringLiteral(" - check");
    fg = theme::DEBIT;
    bg = theme::DANGER_SOFT;
  } else if (!to_check.isEmpty()) {
    text = QStringLiteral("⚠  ") + to_check;
    fg = theme::AMBER_TEXT;
    bg = theme::AMBER_SOFT;
  } else if (const int pages = unread_pages(st); pages > 0) {
    text = QStringLiteral("⚠  ") + rows::counted(pages, u"page") + QStringLiteral(" not read - check");
    fg = theme::AMBER_TEXT;
    bg = theme::AMBER_SOFT;
  } else if (!_balance || !_balance->printed) {
    // An opening the statement gives (a sheet's opening balance row) leaves only the closing unknown.
    const bool opening_given = _balance && !_balance->derived;
    // With no balance result at all, or an opening derived from the first line, both balances are
    // named as absent.
    const QString missing =
        opening_given ? QStringLiteral("⚠  Closing balance") : QStringLiteral("⚠  Opening / closing");
    text = missing + (_sheet ? QStringLiteral(" not in the file - check totals")
                             : QStringLiteral(" not printed - check totals"));
    fg = theme::AMBER_TEXT;
    bg = theme::AMBER_SOFT;
  } else {
    text = QStringLiteral("✓  Closing balance ") + rupees(_balance->closing) + QStringLiteral(" matched");
    fg = theme::CREDIT;
    bg = theme::LEDGER_SOFT;
  }

  // A button on which `short` was never set reads as false and gets the full wording.
  if (!_status_pill_btn->property("short").toBool()) {
    _status_pill_btn->setText(text + QStringLiteral("   ·  Details"));
    _pill_style(std::nullopt, fg, bg);
    return;
  }
  // The short pill keeps only the mark and moves the words to the tooltip, splitting at the first
  // double space: "⚠  2 missing line(s) to add" gives "⚠  Details" on the button. The two spaces
  // after each mark above are therefore needed. "No lines read" has none and stays whole in both
  // places.
  const int cut = text.indexOf(QStringLiteral("  "));
  _status_pill_btn->setToolTip((cut < 0 ? text : text.mid(cut + 2)) + QStringLiteral(" - click for details"));
  _pill_style((cut < 0 ? text : text.left(cut)) + QStringLiteral("  Details"), fg, bg);
}

// Without `txt` the button keeps its present text, which lets the caller set the words first and
// the colours after.
void StatementView::_pill_style(const std::optional<QString>& txt, const QString& col, const QString& bg) {
  if (!_status_pill_btn) return;
  if (txt) _status_pill_btn->setText(*txt);
  _pill_fg = col;
  _pill_bg = bg;
  const QString type = QString::fromLatin1(_status_pill_btn->metaObject()->className());
  const QString room = _tight ? QStringLiteral("border-radius: 12px; padding: 2px 12px; min-height: 20px; ")
                              : QStringLiteral("border-radius: 15px; padding: 6px 14px; ");
  // The rules name the button's class and its object name `StatusPill`, and have no effect on a
  // button named otherwise. The transparent border holds the pixel that the hover border colours,
  // so the pill does not change size under the mouse.
  _status_pill_btn->setStyleSheet(type + QStringLiteral("#StatusPill { color: ") + col + QStringLiteral("; background: ") + bg +
                             QStringLiteral("; border: 1px solid transparent; ") + room +
                             QStringLiteral("font-weight: 600; } ") +
                             type + QStringLiteral("#StatusPill:hover { border: 1px solid ") + col + QStringLiteral("; }"));
}

// Steps are numbered from 0, in the order `_update_steps` lists them.
void StatementView::_step_clicked(int step) {
  // Opens the ledger list when companies are known; without them there is nothing to choose from,
  // so it connects to Tally instead.
  const auto choose_ledger = [this] {
    if (_tally.company_box()->count() > 0) {
      QComboBox* ledger = _tally.ledger_box();
      ledger->setFocus();
      ledger->showPopup();
    } else {
      _tally.connect_tally();
    }
  };
  switch (step) {
    case 0:
      emit open_asked();
      break;
    case 1:
      choose_ledger();
      break;
    case 2:
      // Before a reconciliation there are no mappings to work through, so the click leads back to
      // the ledger choice.
      if (_document.session() && _document.session()->recon)
        _line_table.set_progress_filter(QStringLiteral("unmapped"));
      else
        choose_ledger();
      break;
    case 3:
      // The step follows the post button: while that is disabled or absent, the click does
      // nothing.
      if (_b_post && _b_post->isEnabled()) emit post_asked();
      break;
    default:
      break;
  }
}

// The caller owns the dialog. The window is its Qt parent too, but a destroyed child leaves its
// parent's list, so it is not deleted twice as long as it goes before the window.
std::unique_ptr<QDialog> StatementView::details_dialog() {
  if (!_document.session()) return nullptr;
  auto dialog = std::make_unique<QDialog>(&_shell.window_widget());
  QDialog* shown = dialog.get();
  dialog->setWindowTitle(QStringLiteral("Statement details"));
  dialog->setMinimumWidth(760);
  auto* v = new QVBoxLayout(shown);
  v->setContentsMargins(22, 18, 22, 18);
  v->setSpacing(10);
  auto* title = new QLabel(_h1 ? _h1->text() : QString(), shown);
  title->setObjectName(QStringLiteral("H2"));
  title->setTextFormat(Qt::PlainText);
  v->addWidget(title);
  // The texts are taken from the header's labels as they stand now, so the dialog does not follow
  // later changes; absent or empty labels are passed over.
  for (QLabel* source : {_meta, _qline, _bline, _pline}) {
    if (!source || source->text().isEmpty()) continue;
    QString text = source->text();
    text.replace(QStringLiteral("Progress: "), QStringLiteral("<b>Progress:</b> "));
    auto* label = new QLabel(text, shown);
    label->setTextFormat(Qt::RichText);
    label->setWordWrap(true);
    // The dialog closes before the link is followed, so that what the link opens or selects is not
    // behind it. The signal is raised on the header's label, whose existing connections then do
    // the work.
    QObject::connect(label, &QLabel::linkActivated, shown, [shown, source](const QString& link) {
      shown->accept();
      emit source->linkActivated(link);
    });
    v->addWidget(label);
  }
  // The reconciliation is here too: a short window shows only its difference.
  const auto& s = *_document.session();
  // Without a reconciliation the expected book balance is passed as none; the shared-ledger words
  // are passed only when another statement was seen on the ledger.
  auto* recon = new QLabel(
      reconciliation_line(s.statement.closing_balance, s.meta.book_balance_before,
                          s.recon ? s.recon->book_balance_expected : std::nullopt,
                          _shares_ledger_with.isEmpty() ? QString()
                                                        : shared_ledger_words(s.bank_ledger(), _shares_ledger_with)),
      shown);
  recon->setTextFormat(Qt::RichText);
  recon->setWordWrap(true);
  v->addWidget(recon);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  auto* close = widgets::button(QStringLiteral("Close"), {.primary = true}, shown);
  QObject::connect(close, &QPushButton::clicked, shown, &QDialog::accept);
  row->addWidget(close);
  v->addLayout(row);
  // Its size hint wraps the lines at their narrowest, many times taller than
  // they stand at the dialog's width: sized by it, the dialog showed wide
  // blank bands between them. It is as tall as its lines at its width.
  const int width = dialog->minimumWidth();
  dialog->resize(width, dialog->heightForWidth(width));
  return dialog;
}

void StatementView::show_details() {
  // The dialog is destroyed as soon as `exec` returns and this statement ends.
  if (const std::unique_ptr<QDialog> dialog = details_dialog()) prompts().exec(dialog.get());
}

void StatementView::show_issues() {
  if (!_document.session()) return;
  review::show_issues(_document.session()->statement, &_shell.window_widget(), [this](int idx) { goto_line(idx); });
}

// `idx` is the line's own number, not its row. The filters are cleared before the search, so they
// stay cleared even when the line is not found.
void StatementView::goto_line(int idx) {
  if (!_line_table.model() || !_line_table.proxy()) return;
  _line_table.clear_filters();
  const auto rows = _line_table.model()->matches();
  int row = -1;
  // The position in `matches()` is used below as the source model's row, so the two must keep the
  // same order.
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (rows[i].txn->idx == idx) {
      row = static_cast<int>(i);
      break;
    }
  const auto say = [this](const QString& text) {
    _notices.toast(text, 5000);
  };
  if (row < 0) return say(QStringLiteral("That line is not in the register."));
  // The line's deleted state must agree with the view: a deleted line is reachable only in the
  // deleted view, any other only outside it. The view is not switched here; the user is told which
  // way to go.
  if (_line_table.model()->deleted.contains(idx) != _line_table.proxy()->show_deleted)
    return say(_line_table.model()->deleted.contains(idx)
                   ? QStringLiteral("That line was deleted from the list - show the deleted lines to see it.")
                   : QStringLiteral("That line is not among the deleted lines - leave the deleted view to see it."));
  QModelIndex shown = _line_table.proxy()->mapFromSource(_line_table.model()->index(row, 0));
  // A done line is hidden by the start view: show every line rather than
  // leave the user looking for it.
  if (!shown.isValid() && _line_table.proxy()->prog != u"any") {
    _line_table.set_progress_filter(QStringLiteral("any"));
    // Mapped again because the earlier index is invalid: the proxy gave none while the filter hid
    // the row.
    shown = _line_table.proxy()->mapFromSource(_line_table.model()->index(row, 0));
  }
  if (!shown.isValid()) return say(QStringLiteral("That line is hidden by the current view."));
  if (!_line_table.table()) return;
  _line_table.table()->clearSelection();
  _line_table.table()->selectionModel()->select(shown, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  _line_table.table()->scrollTo(shown);
}

}  // namespace app::statement_page
