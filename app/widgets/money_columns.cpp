#include "app/widgets/money_columns.h"

#include <QAbstractProxyModel>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyleOptionHeader>
#include <QStyledItemDelegate>
#include <QEvent>
#include <algorithm>
#include <functional>
#include <memory>

namespace app::widgets {

namespace {

// The rows to measure: the proxy's source when there is one, so that rows the
// filter hides are measured as well.
const QAbstractItemModel* measured_model(const QTableView& view) {
  const QAbstractItemModel* model = view.model();
  while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
    if (!proxy->sourceModel()) break;
    model = proxy->sourceModel();
  }
  return model;
}

// The source column under a view column (the register's proxies keep columns).
int source_column(const QTableView& view, int column) {
  const QAbstractItemModel* model = view.model();
  while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model)) {
    if (!proxy->sourceModel()) break;
    column = proxy->mapToSource(proxy->index(0, column)).column();
    if (column < 0) return -1;
    model = proxy->sourceModel();
  }
  return column;
}

// Only the sorted heading draws its arrow: the others need room for their words alone.
int heading_need(const QHeaderView& header, int column) {
  if (header.isSortIndicatorShown() && header.sortIndicatorSection() == column) return header.sectionSizeHint(column);
  QStyleOptionHeader option;
  option.initFrom(&header);
  option.section = column;
  option.orientation = header.orientation();
  option.textAlignment = header.defaultAlignment();
  if (header.model()) option.text = header.model()->headerData(column, header.orientation()).toString();
  return header.style()->sizeFromContents(QStyle::CT_HeaderSection, &option, QSize(), &header).width();
}

// Runs `fit` once the view has taken a new look (its "tight" property).
class RefitOnLook : public QObject {
 public:
  RefitOnLook(QObject* parent, std::function<void()> fit) : QObject(parent), fit_(std::move(fit)) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::DynamicPropertyChange &&
        static_cast<QDynamicPropertyChangeEvent*>(event)->propertyName() == "tight")
      QMetaObject::invokeMethod(this, fit_, Qt::QueuedConnection);
    return false;
  }

 private:
  std::function<void()> fit_;
};

QFont cell_font(const QTableView& view, const QModelIndex& index) {
  const QVariant font = index.data(Qt::FontRole);
  return font.canConvert<QFont>() ? font.value<QFont>().resolve(view.font()) : view.font();
}

}  // namespace

int money_column_need(const QTableView& view, int column) {
  const QAbstractItemModel* model = measured_model(view);
  const QHeaderView* header = view.horizontalHeader();
  int need = header ? heading_need(*header, column) : 0;
  if (!model || view.model()->rowCount() + model->rowCount() == 0) return need;
  const int src_col = view.model()->rowCount() > 0 ? source_column(view, column) : column;
  if (src_col < 0) return need;

  // The widest text is found by measuring every cell; only that one cell is
  // then laid out by the delegate, which adds the style's padding and frame.
  QModelIndex widest;
  int widest_text = -1;
  QFont font = view.font();
  QFontMetrics metrics(font);
  for (int row = 0; row < model->rowCount(); ++row) {
    const QModelIndex index = model->index(row, src_col);
    const QString text = index.data(Qt::DisplayRole).toString();
    if (text.isEmpty()) continue;
    if (const QFont cell = cell_font(view, index); cell != font) {
      font = cell;
      metrics = QFontMetrics(font);
    }
    const int advance = metrics.horizontalAdvance(text);
    if (advance > widest_text) {
      widest_text = advance;
      widest = index;
    }
  }
  if (!widest.isValid()) return need;
  QStyleOptionViewItem option;
  option.initFrom(&view);
  option.widget = &view;
  option.font = view.font();
  option.features |= QStyleOptionViewItem::HasDisplay;
  QAbstractItemDelegate* delegate = view.itemDelegateForColumn(column);
  if (!delegate) delegate = view.itemDelegate();
  const int laid_out = delegate ? delegate->sizeHint(option, widest).width() : 0;
  // A delegate that ignores the font still gets the text's own width.
  return std::max({need, laid_out, widest_text});
}

void keep_money_whole(QTableView* view, std::vector<int> columns) {
  // Per column: the width its amounts need, and whether its width is the
  // fit's own (then it follows the next statement) or one the user chose
  // (kept, unless an amount needs more).
  struct State {
    std::vector<int> need;
    std::vector<bool> fitted;
    bool fitting = false;
  };
  auto state = std::make_shared<State>(State{std::vector<int>(columns.size(), 0),
                                             std::vector<bool>(columns.size(), true), false});
  auto fit = [view, columns, state] {
    QHeaderView* h = view->horizontalHeader();
    // Without rows there is nothing to measure: the widths stay as built.
    if (!measured_model(*view) || measured_model(*view)->rowCount() == 0) return;
    state->fitting = true;
    for (size_t i = 0; i < columns.size(); ++i) {
      state->need[i] = money_column_need(*view, columns[i]);
      if (state->fitted[i] || h->sectionSize(columns[i]) < state->need[i]) {
        h->resizeSection(columns[i], state->need[i]);
        state->fitted[i] = true;
      }
    }
    state->fitting = false;
  };
  // Sorting and filtering move rows but change no amount: only a new set of
  // rows, or a row added, is measured again.
  const QAbstractItemModel* rows = measured_model(*view);
  QObject::connect(rows, &QAbstractItemModel::modelReset, view, fit);
  QObject::connect(rows, &QAbstractItemModel::rowsInserted, view, fit);
  // The sorted heading draws an arrow beside its words.
  QObject::connect(view->horizontalHeader(), &QHeaderView::sortIndicatorChanged, view, fit);
  // A tighter look pads the cells less: measured again once it is drawn so.
  view->installEventFilter(new RefitOnLook(view, fit));
  QObject::connect(view->horizontalHeader(), &QHeaderView::sectionResized, view,
                   [view, columns, state](int section, int, int size) {
                     const auto it = std::find(columns.begin(), columns.end(), section);
                     if (it == columns.end() || state->fitting || size <= 0) return;
                     const auto i = static_cast<size_t>(it - columns.begin());
                     state->fitted[i] = false;
                     if (size < state->need[i]) {
                       state->fitting = true;
                       view->horizontalHeader()->resizeSection(section, state->need[i]);
                       state->fitting = false;
                     }
                   });
  fit();
}

}  // namespace app::widgets
