/*
 * Writes the footer's text and decides whether the box over the grid appears and what it says.
 * Both methods work everything out afresh from the model's counts and the proxy's rows, so they
 * have to run again after the counts, the filter or the ticks change. They return at once while a
 * widget or model they need is absent. Counts from the model cover the whole statement, while the
 * visible count and the two sums follow the filter. For the box, a statement without transactions
 * is settled before any filter is looked at.
 */
#include <QButtonGroup>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/drafts/drafts.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/statement_page/ticked_lines.h"
#include "app/theme/theme.h"
#include "app/widgets/register_grid.h"

// What the grid shows beside its rows: the footer's counts and sums, and the
// box that says why no row is shown.
namespace app::statement_page {

namespace {

using zel::Decimal;

const QString RUPEE = QStringLiteral("₹");

// An amount with "0.00" where money() leaves a zero empty.
QString amount_text(const Decimal& v) {
  // Goes by the empty text and not by the value, so whatever money() leaves empty reads as "0.00".
  const QString text = rows::money(v);
  return text.isEmpty() ? QStringLiteral("0.00") : text;
}

}  // namespace

// The footer's counts and sums; the selected count follows every tick.
void LineTable::_update_foot() {
  if (!_foot || !_model || !_proxy) return;
  const auto pc = _model->progress_counts();
  int total = 0;
  for (const auto& [key, count] : pc) total += count;
  const int done = pc.value(QStringLiteral("posted")) + pc.value(QStringLiteral("intally"));
  Decimal out_, in_;
  int visible = 0;
  const auto rows = _model->matches();
  for (int r = 0; r < _proxy->rowCount(); ++r) {
    const int source = _proxy->mapToSource(_proxy->index(r, 0)).row();
    // A proxy row without an entry in matches() is passed over and counts neither as visible nor
    // in the sums.
    if (source < 0 || source >= static_cast<int>(rows.size())) continue;
    ++visible;
    out_ += rows[source].txn->debit;
    in_ += rows[source].txn->credit;
  }

  if (!_foot) return;
  // Total, Mapped and Done stay put when a filter narrows the grid; Visible and the two amounts
  // shrink with it. With 10 lines of which 3 are shown, the text reads Total 10 and Visible 3, and
  // the sums cover those 3.
  QString text = QStringLiteral("Total <b>") + QString::number(total) + QStringLiteral("</b> &nbsp;|&nbsp; Visible <b>") +
                 QString::number(visible) + QStringLiteral("</b> &nbsp;|&nbsp; Selected <b>") +
                 QString::number(ticked_lines::selected_matches(*this).first.size()) +
                 QStringLiteral("</b> &nbsp;|&nbsp; Mapped <b>") +
                 QString::number(pc.value(QStringLiteral("mapped"))) + QStringLiteral("</b> &nbsp;|&nbsp; Done <b>") +
                 QString::number(done) + QStringLiteral("</b>");
  if (!_model->deleted.isEmpty()) text += QStringLiteral(" &nbsp;|&nbsp; Deleted ") + QString::number(_model->deleted.size());
  text += QStringLiteral(" &nbsp;·&nbsp; withdrawals <b style='color:") + theme::DEBIT + QStringLiteral("'>") + RUPEE +
          amount_text(out_) + QStringLiteral("</b> &nbsp;·&nbsp; deposits <b style='color:") + theme::CREDIT +
          QStringLiteral("'>") + RUPEE + amount_text(in_) + QStringLiteral("</b>");
  if (const auto& saved_at = _drafts.saved_at())
    text += QStringLiteral(" &nbsp;·&nbsp; <span style='color:") + theme::MUTED + QStringLiteral("'>auto-saved ") +
            saved_at->toString(QStringLiteral("HH:mm")) + QStringLiteral("</span>");
  _foot->setTextFormat(Qt::RichText);
  _foot->setText(text);
  _foot->setToolTip(QStringLiteral(
      "Keys: Space tick · Ctrl+A select all shown · M map ledger · P post selected · Del delete from list · Enter / "
      "double-click map ledger · F2 or Shift+double-click edit the bank line · Esc clear · Alt+1..9 tabs"));
}

void LineTable::_update_no_rows() {
  if (!_model || !_proxy || !_no_rows) return;
  // The first push button inside the box, or null if it has none, hence the checks before each
  // use.
  auto* clear = _no_rows->findChild<QPushButton*>();
  // A statement of which nothing was read says why where its lines would be.
  if (_model->session && _model->session->statement.txns.empty()) {
    const QString why = _statement_view.nothing_read();
    if (_no_rows_text)
      _no_rows_text->setText(QStringLiteral("No lines were read from this statement.") +
                             (why.isEmpty() ? QString() : u'\n' + why));
    // No filter hides anything here, so there is nothing to clear. The button is shown again below
    // once a statement has lines.
    if (clear) clear->hide();
    if (_table) _no_rows->setGeometry(_table->viewport()->rect());
    _no_rows->raise();
    _no_rows->show();
    return;
  }
  if (clear) clear->show();
  // A grid without rows is not enough: the model must hold matches that the filter keeps out. With
  // no matches at all the box stays hidden.
  const bool empty = _proxy->rowCount() == 0 && !_model->matches().empty();
  if (empty && _no_rows_text) {
    QStringList phrases;
    if (_proxy->status != u"all") {
      const auto chip = _chip_btns.find(_proxy->status);
      // The chip's "base" property names the status; a status without a chip is shown by its raw
      // key.
      const QString base = chip != _chip_btns.end() && chip->second ? chip->second->property("base").toString() : _proxy->status;
      phrases << u'\'' + base + u'\'';
    }
    if (_proxy->dir != u"all") phrases << (_proxy->dir == u"in" ? QStringLiteral("money in only") : QStringLiteral("money out only"));
    if (!_proxy->text.isEmpty()) phrases << QStringLiteral("search '") + _proxy->text + u'\'';
    // The active filters end up in one sentence. With money in, a search for rent and nothing from
    // _adv_desc, it reads: No lines match money in only + search 'rent'.
    phrases << _adv_desc();

    const auto pc = _model->progress_counts();
    int total = 0;
    for (const auto& [key, count] : pc) total += count;
    // An empty "notdone" list is good news when no line is unmapped, mapped or missing, say with 7
    // posted and 3 intally. The counts ignore the filter, so this message also wins when a search
    // or direction is set. A total of 0 does not qualify.
    const bool nothing_left = _proxy->prog == u"notdone" && total > 0 && pc.value(QStringLiteral("unmapped")) == 0 &&
                              pc.value(QStringLiteral("mapped")) == 0 && pc.value(QStringLiteral("missing")) == 0;
    // The text can hold what the user typed in the search, so markup characters in it must show as
    // typed.
    _no_rows_text->setTextFormat(Qt::PlainText);
    _no_rows_text->setText(nothing_left ? QStringLiteral("✓ Nothing left - every In & Out line of this statement is in "
                                                        "Tally.\nClear filters to see all lines (done lines are greyed).")
                                       : QStringLiteral("No lines match ") + phrases.join(QStringLiteral(" + ")) + u'.');
    // The box is placed by hand over the grid's viewport, so its rectangle is taken anew each time
    // it is about to show, and raised to lie above the grid.
    if (_table) _no_rows->setGeometry(_table->viewport()->rect());
    _no_rows->raise();
  }
  // Also hides the box, including one left from an earlier call, as soon as a row is shown.
  _no_rows->setVisible(empty);
}

}  // namespace app::statement_page
