/*
 * Writes the register's footer text, shows or hides the box over an empty grid, and puts the
 * filters back to their starting state. The two update methods read the same pair: the row model
 * gives the progress counts, and the proxy over it tells which lines are on show. Both return
 * early while the model, the proxy or their own widget is missing. clear_filters() sets the filter
 * widgets first, then hands _filter() one change holding the reset values.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDateTime>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/rows/filter.h"
#include "app/rows/money.h"
#include "app/rows/rows.h"
#include "app/theme/theme.h"
#include "app/widgets/register_grid.h"

// The register's footer, its "no rows" box and the filter reset.
namespace app::main {

namespace {

using zel::Decimal;
namespace theme = app::theme;

const QString RUPEE = QStringLiteral("₹");

QString config_text(const nlohmann::ordered_json& map, const char* key, const QString& fallback) {
  // An absent key or a value that is not a string gives the fallback, so get<std::string>() is not
  // asked for another type, which would throw.
  if (!map.is_object()) return fallback;
  const auto it = map.find(key);
  return it != map.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : fallback;
}

// An amount with "0.00" where money() leaves a zero empty.
QString amount_text(const Decimal& v) {
  const QString text = rows::money(v);
  return text.isEmpty() ? QStringLiteral("0.00") : text;
}

}  // namespace

// The footer's counts and sums; the selected count follows every tick.
void MainWindow::_update_foot() {
  if (!foot || !model || !proxy) return;
  // These counts come from the model, not the proxy, so narrowing the filter changes Visible and
  // the two sums but not Total, Mapped or Done.
  const auto pc = model->progress_counts();
  int total = 0;
  for (const auto& [key, count] : pc) total += count;
  const int done = pc.value(QStringLiteral("posted")) + pc.value(QStringLiteral("intally"));
  Decimal out_, in_;
  int visible = 0;
  const auto rows = model->matches();
  for (int r = 0; r < proxy->rowCount(); ++r) {
    // matches() is indexed by source row, while r counts rows as sorted and filtered. If sorting
    // puts source row 7 on top, r = 0 must read rows[7]. An index that maps nowhere gives row -1
    // and is skipped.
    const int source = proxy->mapToSource(proxy->index(r, 0)).row();
    if (source < 0 || source >= static_cast<int>(rows.size())) continue;
    ++visible;
    out_ += rows[source].txn->debit;
    in_ += rows[source].txn->credit;
  }

  if (!foot) return;
  QString text = QStringLiteral("Total <b>") + QString::number(total) + QStringLiteral("</b> &nbsp;|&nbsp; Visible <b>") +
                 QString::number(visible) + QStringLiteral("</b> &nbsp;|&nbsp; Selected <b>") +
                 QString::number(line_actions().selected_matches().first.size()) + QStringLiteral("</b> &nbsp;|&nbsp; Mapped <b>") +
                 QString::number(pc.value(QStringLiteral("mapped"))) + QStringLiteral("</b> &nbsp;|&nbsp; Done <b>") +
                 QString::number(done) + QStringLiteral("</b>");
  if (!model->deleted.isEmpty()) text += QStringLiteral(" &nbsp;|&nbsp; Deleted ") + QString::number(model->deleted.size());
  text += QStringLiteral(" &nbsp;·&nbsp; withdrawals <b style='color:") + theme::DEBIT + QStringLiteral("'>") + RUPEE +
          amount_text(out_) + QStringLiteral("</b> &nbsp;·&nbsp; deposits <b style='color:") + theme::CREDIT +
          QStringLiteral("'>") + RUPEE + amount_text(in_) + QStringLiteral("</b>");
  if (const auto& saved_at = drafts().saved_at())
    text += QStringLiteral(" &nbsp;·&nbsp; <span style='color:") + theme::MUTED + QStringLiteral("'>auto-saved ") +
            saved_at->toString(QStringLiteral("HH:mm")) + QStringLiteral("</span>");
  foot->setTextFormat(Qt::RichText);
  foot->setText(text);
  foot->setToolTip(QStringLiteral(
      "Keys: Space tick · Ctrl+A select all shown · M map ledger · P post selected · Del delete from list · Enter / "
      "double-click map ledger · F2 or Shift+double-click edit the bank line · Esc clear · Alt+1..9 tabs"));
}

void MainWindow::_update_no_rows() {
  if (!model || !proxy || !no_rows) return;
  // The box is for lines hidden by the filter; a model with no lines at all leaves it hidden.
  const bool empty = proxy->rowCount() == 0 && !model->matches().empty();
  if (empty && no_rows_text) {
    QStringList phrases;
    if (proxy->status != u"all") {
      const auto chip = chip_btns.find(proxy->status);
      // The phrase uses the chip's "base" property; a status without a chip is quoted by its raw
      // key.
      const QString base = chip != chip_btns.end() && chip->second ? chip->second->property("base").toString() : proxy->status;
      phrases << u'\'' + base + u'\'';
    }
    if (proxy->dir != u"all") phrases << (proxy->dir == u"in" ? QStringLiteral("money in only") : QStringLiteral("money out only"));
    if (!proxy->text.isEmpty()) phrases << QStringLiteral("search '") + proxy->text + u'\'';
    // The phrases are joined with " + ": direction "in" and search text "rent" give "money in only
    // + search 'rent'", followed by what _adv_desc() adds.
    phrases << _adv_desc();

    const auto pc = model->progress_counts();
    int total = 0;
    for (const auto& [key, count] : pc) total += count;
    // Needs the not-done view, at least one counted line, and zero unmapped, mapped and missing
    // lines. One line still mapped brings back the "No lines match" text.
    const bool nothing_left = proxy->prog == u"notdone" && total > 0 && pc.value(QStringLiteral("unmapped")) == 0 &&
                              pc.value(QStringLiteral("mapped")) == 0 && pc.value(QStringLiteral("missing")) == 0;
    no_rows_text->setTextFormat(Qt::PlainText);
    no_rows_text->setText(nothing_left ? QStringLiteral("✓ Nothing left - every In & Out line of this statement is in "
                                                        "Tally.\nClear filters to see all lines (done lines are greyed).")
                                       : QStringLiteral("No lines match ") + phrases.join(QStringLiteral(" + ")) + u'.');
    // No layout places the box inside the viewport, so it is fitted to the current size here,
    // before it is shown.
    if (table) no_rows->setGeometry(table->viewport()->rect());
    no_rows->raise();
  }
  no_rows->setVisible(empty);
}

void MainWindow::clear_filters() {
  if (search) search->clear();
  if (dirs)
    for (auto* b : dirs->buttons())
      if (b->property("key").toString() == u"all") b->setChecked(true);
  if (const auto all = chip_btns.find(QStringLiteral("all")); all != chip_btns.end() && all->second) all->second->setChecked(true);
  for (QLineEdit* box : {f_min, f_max, f_exact, f_from, f_to})
    if (box) box->clear();
  if (f_ledger) f_ledger->setCurrentIndex(0);
  if (f_status) f_status->setCurrentIndex(0);
  const QString prog =
      config_text(settings, "start_view", QStringLiteral("todo")) == u"todo" ? QStringLiteral("notdone") : QStringLiteral("any");
  if (f_prog) {
    // findData() returns -1 for a value the list lacks; the first entry is then taken.
    const int at = f_prog->findData(prog);
    f_prog->setCurrentIndex(at < 0 ? 0 : at);
  }
  _strict = false;
  // Uses prog itself rather than the combo box's value, so the reset holds even without that box.
  rows::FilterChange change;
  change.status = QStringLiteral("all");
  change.dir = QStringLiteral("all");
  change.text = QString();
  change.amin = rows::NO_AMOUNT;
  change.amax = rows::NO_AMOUNT;
  change.amax_strict = false;
  change.exact = rows::NO_AMOUNT;
  change.dfrom = rows::NO_DATE;
  change.dto = rows::NO_DATE;
  change.ledger = QStringLiteral("any");
  change.prog = prog;
  _filter(change);
}

}  // namespace app::main
