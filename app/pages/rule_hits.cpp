// What each learned rule catches on the open statement, and the rules that
// deserve a second look.
#include <QComboBox>
#include <QLineEdit>
#include <QSet>
#include <QTableWidget>
#include <algorithm>
#include <cmath>

#include "app/document/document.h"
#include "app/pages/rules_page.h"
#include "app/rows/filter.h"
#include "app/services/notices.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/theme/theme.h"
#include "zel/config/config.h"
#include "zel/pycompat/pyre.h"
#include "zel/statement/models.h"

namespace app::pages {

// Gives the lines a rule catches, or nullopt when its pattern cannot be used; an empty list means
// the pattern works and catches nothing. Matching ignores case, and an empty direction takes lines
// going either way. The pointers are the ones _lines() gives, and the result does not own them.
std::optional<std::vector<const zel::models::StatementTxn*>> RulesPage::_hits(const QString& match,
                                                                              const QString& direction) const {
  const QRegularExpression re = zel::pyre::compile(match, zel::pyre::IGNORECASE);
  if (!re.isValid()) return std::nullopt;
  // The matcher reads the direction in any letter case.
  const QString wanted = direction.toLower();
  std::vector<const zel::models::StatementTxn*> hits;
  for (const zel::models::StatementTxn* line : _lines()) {
    const QRegularExpressionMatch m = re.match(line->narration);
    // A pattern that runs into the engine's backtracking limit on one line
    // would do so on every analysis: it counts as not valid, and the search
    // stops there rather than trying every other line.
    if (!m.isValid()) return std::nullopt;
    if (m.hasMatch() && (wanted.isEmpty() || line->direction() == wanted)) hits.push_back(line);
  }
  return hits;
}

// Puts new count and check cells into row r; setItem deletes the ones they replace.
void RulesPage::_assess(int r, const QString& kw, const QString& match, const QString& direction) {
  const std::size_t lines = _lines().size();
  std::optional<std::vector<const zel::models::StatementTxn*>> hits;
  // An empty keyword counts as catching nothing. Without this, hits would stay unset and the row
  // would be called not valid.
  if (kw.isEmpty()) hits.emplace();
  else hits = _hits(match, direction);
  const std::size_t h = hits ? hits->size() : 0;

  // A dash means there is nothing to count: a pattern that cannot be used, or no lines.
  auto* count_cell = new QTableWidgetItem(!hits || lines == 0 ? QStringLiteral("-")
                                                              : QString::number(h) + QStringLiteral(" of ") +
                                                                    QString::number(lines));
  count_cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  count_cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  count_cell->setToolTip(QStringLiteral("Double-click to see these lines"));
  table->setItem(r, 6, count_cell);

  QString finding;
  // The first finding that fits is shown. The share is worked out only with lines above 0, which
  // rules out dividing by zero. nearbyint sends halves to the even number in the default rounding
  // mode: 5 of 8 lines is 62.5 and would read "62% of lines".
  if (!hits) finding = QStringLiteral("Pattern not valid");
  else if (!kw.isEmpty() && zel::config::is_generic(kw)) finding = QStringLiteral("Too general - not a payee's name");
  else if (lines > 0 && h > 0 && static_cast<double>(h) / static_cast<double>(lines) > BROAD_SHARE)
    finding = QStringLiteral("Broad - ") +
              QString::number(static_cast<long long>(std::nearbyint(static_cast<double>(h) * 100.0 /
                                                                    static_cast<double>(lines)))) +
              QStringLiteral("% of lines");

  auto* check = new QTableWidgetItem(finding.isEmpty() ? QStringLiteral("OK") : QStringLiteral("\u26A0 ") + finding);
  check->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  check->setForeground(QColor(finding.isEmpty() ? theme::CREDIT : theme::AMBER));
  // The same verdict as a flag, so code need not read the shown text.
  check->setData(Qt::UserRole, !finding.isEmpty());
  table->setItem(r, 7, check);
}

void RulesPage::test_selected() {
  QSet<int> picked;
  // A selected row yields an index for each of its selected cells; the set reduces them to row
  // numbers.
  for (const QModelIndex& index : table->selectionModel()->selectedIndexes()) picked.insert(index.row());
  if (picked.isEmpty() || !_document.session()) {
    _notices.toast(QStringLiteral("Open a statement and select a rule to test it."));
    return;
  }
  // With several rows selected only the topmost is tested.
  const int top = *std::min_element(picked.begin(), picked.end());
  const QTableWidgetItem* item = table->item(top, 1);
  const QString kw = item ? item->text().trimmed() : QString();
  if (kw.isEmpty()) return;
  // A rule kept for one direction catches only lines going that way.
  const auto* dir_box = qobject_cast<const QComboBox*>(table->cellWidget(top, 2));
  const QString direction = dir_box ? dir_box->currentText().toLower() : QString();
  _shell.nav(0);
  // Cleared first, or a filter left from earlier could hide lines the rule catches.
  _line_table.clear_filters();
  // Any other choice in the box leaves both directions shown.
  if (direction == u"in" || direction == u"out") _line_table.set_dir_filter(direction);
  if (_line_table.search()) _line_table.search()->setText(kw);
  // Read after the filters are set, so it counts the rows that passed them.
  const int shown = _line_table.proxy() ? _line_table.proxy()->rowCount() : 0;
  _notices.toast(QStringLiteral("Lines containing '") + kw + QStringLiteral("' - ") + QString::number(shown) +
                        QStringLiteral(" shown."));
}

}  // namespace app::pages
