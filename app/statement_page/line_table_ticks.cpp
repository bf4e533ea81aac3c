/*
 * Applies a filter change to the proxy, drops the ticks of lines it hides and paints the grid's
 * selection from those that remain. The progress and direction setters update their control and
 * then go through _filter, where order matters: the proxy changes first, _vis_ids reads the ids
 * now shown, _sel_ids is cut down to them, and _reselect draws the result. _sel_sync is up while
 * the code here alters the proxy or the selection. The progress text's links lead back into the
 * same path.
 */
#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QItemSelection>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>

#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/theme/theme.h"
#include "app/widgets/register_grid.h"

// Filtering the register and keeping the ticks in step with what it shows;
// the ticks are the program's record, the grid's selection only their picture.
namespace app::statement_page {

namespace {

// Sets a flag for the length of a scope, also when the scope is left by a throw.
class FlagScope {
 public:
  explicit FlagScope(bool& flag) : flag_(flag) { flag_ = true; }
  // The flag goes down to false, not back to its earlier value, so two scopes on one flag must not
  // nest: the inner one would lower it too early. _filter closes its scope before _reselect opens
  // another.
  ~FlagScope() { flag_ = false; }
  FlagScope(const FlagScope&) = delete;
  FlagScope& operator=(const FlagScope&) = delete;

 private:
  bool& flag_;
};

QString progress_colour(const QString& key) {
  if (key == u"missing") return theme::DEBIT;
  if (key == u"unmapped") return theme::AMBER;
  if (key == u"mapped") return theme::INFO;
  if (key == u"posted") return theme::CREDIT;
  return theme::TEXT_2;
}

}  // namespace

void LineTable::_filter(const rows::FilterChange& change) {
  {
    FlagScope guard(_sel_sync);
    _proxy->set(change);
  }
  if (!_sel_ids.empty()) {
    const std::vector<int> visible = _vis_ids();
    const std::set<int> shown(visible.begin(), visible.end());
    std::erase_if(_sel_ids, [&](int id) { return !shown.contains(id); });
    _fresh_mapped.reset();
  }
  const int n = _proxy->advanced();
  _b_filters->setText(n > 0 ? QString::fromUtf8("Filters · ") + QString::number(n) : QStringLiteral("Filters"));
  _reselect();
  _statement_view.update_counts();
}

std::vector<int> LineTable::_vis_ids() {
  std::vector<int> ids;
  const auto all = _model->matches();
  const int n = _proxy->rowCount();
  ids.reserve(static_cast<std::size_t>(n));
  for (int r = 0; r < n; ++r) {
    // matches() is indexed by source row, so the proxy row is mapped back first; the ids still
    // come out in the grid's order. The index is not checked here: the list must hold an entry for
    // each source row.
    const int source_row = _proxy->mapToSource(_proxy->index(r, 0)).row();
    ids.push_back(all[static_cast<std::size_t>(source_row)].txn->idx);
  }
  return ids;
}

void LineTable::_reselect() {
  const int last = _proxy->columnCount() - 1;
  QItemSelection picture;
  const std::vector<int> ids = _vis_ids();
  std::optional<int> run;
  const int rows = static_cast<int>(ids.size());
  // One step past the last row closes a run that reaches the end. With ids 4, 7, 9, 2 and ticks 9
  // and 2, a run opens at row 2 and step 4 selects rows 2 to 3 as one range.
  for (int r = 0; r <= rows; ++r) {
    const bool ticked = r < rows && _sel_ids.contains(ids[static_cast<std::size_t>(r)]);
    if (ticked) {
      if (!run) run = r;
    } else if (run) {
      picture.select(_proxy->index(*run, 0), _proxy->index(r - 1, last));
      run.reset();
    }
  }
  {
    FlagScope guard(_sel_sync);
    QItemSelectionModel* selection = _table->selectionModel();
    if (picture.isEmpty())
      selection->clearSelection();
    else
      selection->select(picture, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // Sent once the flag is down again, and also when no tick is left.
  emit ticks_shown();
}

void LineTable::set_progress_filter(const QString& key) {
  // findData gives -1 for a key the list lacks; the first choice is then shown instead of a blank
  // box.
  _f_prog->setCurrentIndex(std::max(0, _f_prog->findData(key)));
  _filter({.prog = key});
}

void LineTable::set_dir_filter(const QString& key) {
  for (QAbstractButton* b : _dirs->buttons())
    if (b->property("key").toString() == key) b->setChecked(true);
  _filter({.dir = key});
}

void LineTable::_progress_line() {
  const rows::Counts c = _model->progress_counts();
  if (_model->matches().empty()) {
    _statement_view.pline()->setText(QString());
    return;
  }
  const int done = c.value(QStringLiteral("posted")) + c.value(QStringLiteral("intally"));
  QStringList links;
  int total = 0;
  for (const auto& [key, label] : rows::Rows::PROGRESS) {
    const int count = c.value(key);
    total += count;
    if (key == u"missing" && count == 0) continue;
    // The key is the link's target, which comes back through set_progress_filter when clicked. One
    // arg call fills all four places, so a percent sign in a label is not taken for a placeholder.
    links << QStringLiteral("<a href='%1' style='color:%2;text-decoration:none'>%3 <b>%4</b></a>")
                 .arg(key, progress_colour(key), label.toHtmlEscaped(), QString::number(count));
  }
  const QString dash = QString::fromUtf8(" &nbsp;—&nbsp; ");
  QString tail;
  if (total > 0 && done == total) {
    tail = dash + QStringLiteral("<b style='color:") + theme::CREDIT +
           QString::fromUtf8("'>✓ Complete: every In &amp; Out line is in Tally</b>");
  } else {
    // Mapped lines are neither done nor left: with 8 of 10 done and the other 2 mapped, left is 0
    // and the amber words stay out.
    const int left = c.value(QStringLiteral("unmapped")) + c.value(QStringLiteral("missing"));
    tail = dash + QStringLiteral("<b>%1 of %2 done</b>").arg(done).arg(total);
    if (left > 0)
      tail += QStringLiteral(", <span style='color:%1'>%2 still to map / add</span>").arg(theme::AMBER).arg(left);
  }
  _statement_view.pline()->setText(QStringLiteral("Progress: ") + links.join(QString::fromUtf8(" &nbsp;·&nbsp; ")) + tail);
}

// The source strip takes its room from the grid's bottom: rows above stay
// where they are, and the line just ticked is brought back into view only
// when the strip would cover it.
void LineTable::_keep_current_row_in_view() {
  if (!_table || !_table->currentIndex().isValid()) return;
  // Pending layout changes are applied first, otherwise the viewport's height would still be the
  // one from before the strip appeared.
  if (QWidget* panel = _table->parentWidget(); panel && panel->layout()) panel->layout()->activate();
  const QRect row = _table->visualRect(_table->currentIndex());
  if (row.bottom() > _table->viewport()->height()) _table->scrollTo(_table->currentIndex());
}

}  // namespace app::statement_page
