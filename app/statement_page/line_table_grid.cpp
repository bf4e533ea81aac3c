#include <QBoxLayout>
#include <QEvent>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/review/source_strip.h"
#include "app/rows/columns.h"
#include "app/rows/rows.h"
#include "app/services/preferences.h"
#include "app/services/shell.h"
#include "app/statement_page/column_room.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/buttons.h"
#include "app/widgets/check_painter.h"
#include "app/widgets/ledger_delegate.h"
#include "app/widgets/money_columns.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/status_delegate.h"

// The register: the grid over the row model and its filter, with the tick
// column, the inline ledger and voucher editors, the no-rows overlay, the
// source strip and the footer.
namespace app::statement_page {

namespace {

using namespace app::rows;

constexpr int MIN_SECTION = 36;
constexpr int MIN_GRID_HEIGHT = 312;
constexpr int NO_ROWS_TEXT_WIDTH = 560;
// Column widths before any saved layout is restored, in column order.
constexpr int WIDTHS[] = {40, 98, 300, 76, 100, 100, 132, 140, 82, 112};

QString density(const services::Settings& settings) {
  const auto it = settings.find("density");
  return it != settings.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Keeps a box laid over the grid's rows as large as the rows' viewport.
class CoverViewport : public QObject {
 public:
  CoverViewport(QWidget* cover, QWidget* viewport) : QObject(cover), cover_(cover) {
    viewport->installEventFilter(this);
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Resize) cover_->setGeometry(static_cast<QWidget*>(watched)->rect());
    return false;
  }

 private:
  QWidget* cover_;
};

}  // namespace

const std::map<QString, int> ROW_H = {{QStringLiteral("comfortable"), 34}, {QStringLiteral("compact"), 28}};

int row_height(const QString& density) {
  const auto it = ROW_H.find(density);
  return it == ROW_H.end() ? 34 : it->second;
}

void LineTable::set_least_rows(int rows) {
  if (!_table) return;
  const int least = rows > 0 ? _table->horizontalHeader()->sizeHint().height() +
                                   rows * _table->verticalHeader()->defaultSectionSize() + 2 * _table->frameWidth()
                             : MIN_GRID_HEIGHT;
  _table->setMinimumHeight(std::min(least, MIN_GRID_HEIGHT));
}

void LineTable::_set_up_view() {
  widgets::Grid* t = _table;
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  t->setEditTriggers(QAbstractItemView::DoubleClicked);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(row_height(density(_prefs.settings)));
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->setShowGrid(false);
  t->setWordWrap(false);
  t->setTextElideMode(Qt::ElideRight);
  t->setMouseTracking(true);

  t->setItemDelegateForColumn(C_SEL, new widgets::CheckDelegate(t));
  t->setItemDelegateForColumn(C_STATUS, new widgets::StatusDelegate(t));
  _led_delegate = new widgets::LedgerDelegate([this] { return _tally.known_ledgers(); }, t,
                                               [this] { return _tally.voucher_type_names(); });
  QObject::connect(_led_delegate, &widgets::LedgerDelegate::newLedgerWanted, this,
                   &LineTable::new_ledger_asked);
  t->setItemDelegateForColumn(C_LEDGER, _led_delegate);
  t->setItemDelegateForColumn(C_VTYPE, _led_delegate);
}

void LineTable::_set_up_header() {
  _hdr = new widgets::CheckHeader(_table);
  _table->setHorizontalHeader(_hdr);
  QObject::connect(_hdr, &widgets::CheckHeader::toggled, this, [this] { emit tick_all_asked(); });
  _hdr->setHighlightSections(false);
  _hdr->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c = 0; c < static_cast<int>(std::size(WIDTHS)); ++c) _hdr->resizeSection(c, WIDTHS[c]);
  // The status words are measured in the grid's own font: a wider font than
  // the one the default width was chosen for would cut "Ready to post".
  _table->ensurePolished();
  _hdr->resizeSection(C_STATUS, widgets::status_column_width(_table->font(), WIDTHS[C_STATUS]));
  // Likewise the voucher column holds Tally's longer type names ("Bank Receipt") uncut.
  _hdr->resizeSection(C_VTYPE, std::max(WIDTHS[C_VTYPE], QFontMetrics(_table->font()).horizontalAdvance(
                                                              QStringLiteral("Bank Receipt")) + 36));
  _hdr->setSectionResizeMode(QHeaderView::Interactive);
  _hdr->setSectionResizeMode(C_NARR, QHeaderView::Stretch);
  _hdr->setSectionResizeMode(C_SEL, QHeaderView::Fixed);
  _hdr->setMinimumSectionSize(MIN_SECTION);
  _column_room = new ColumnRoom(_table);

  // Statement order until the user presses a heading.
  _table->setSortingEnabled(true);
  _hdr->setSortIndicator(-1, Qt::AscendingOrder);
  _hdr->setSortIndicatorShown(true);

  _hdr->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(_hdr, &QHeaderView::customContextMenuRequested, this, &LineTable::header_menu_asked);
}

// The saved layout is the user's choice: the money columns keep it unless an
// amount needs more. Restoring it must not schedule a save of it.
void LineTable::_restore_layout() {
  widgets::keep_money_whole(_table, {AMOUNT_COLS.begin(), AMOUNT_COLS.end()});
  emit header_made();
  QObject::connect(_hdr, &QHeaderView::sectionResized, this, [this] { emit columns_resized(); });
}

void LineTable::_connect_rows() {
  emit grid_made();
  _table->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(_table, &QWidget::customContextMenuRequested, this, &LineTable::row_menu_asked);
  QObject::connect(_table->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                   [this] { emit selection_changed(); });
  QObject::connect(_table, &QAbstractItemView::doubleClicked, this, &LineTable::row_double_clicked);
  QObject::connect(_table, &widgets::Grid::shiftDoubleClicked, this, &LineTable::line_edit_asked);
}

void LineTable::_no_rows_overlay() {
  _no_rows = new QFrame(_table->viewport());
  auto* v = new QVBoxLayout(_no_rows);
  v->setAlignment(Qt::AlignCenter);
  _no_rows_text = new QLabel;
  _no_rows_text->setObjectName(QStringLiteral("Muted"));
  _no_rows_text->setAlignment(Qt::AlignCenter);
  _no_rows_text->setTextFormat(Qt::PlainText);  // it quotes the search text as typed
  // A reading's reason for finding no line can be a long sentence.
  _no_rows_text->setWordWrap(true);
  _no_rows_text->setMaximumWidth(NO_ROWS_TEXT_WIDTH);
  v->addWidget(_no_rows_text);
  QPushButton* clear = widgets::button(QStringLiteral("Clear filters"));
  QObject::connect(clear, &QPushButton::clicked, this, [this] { clear_filters(); });
  v->addWidget(clear, 0, Qt::AlignCenter);
  new CoverViewport(_no_rows, _table->viewport());
  _no_rows->hide();
}

void LineTable::_build_grid(QVBoxLayout* panel) {
  _model = new Rows(&_shell.window_widget());
  _proxy = new Filter(&_shell.window_widget());
  _proxy->setSourceModel(_model);
  _table = new widgets::Grid;
  _table->setModel(_proxy);
  _set_up_view();
  _set_up_header();
  _restore_layout();
  _sel_ids.clear();
  _sel_sync = false;
  _connect_rows();
  _table->setMinimumHeight(MIN_GRID_HEIGHT);
  panel->addWidget(_table, 1);
  _no_rows_overlay();

  _src = new review::SourceStrip;
  QObject::connect(_src, &review::SourceStrip::correct, this,
                   [this](const std::shared_ptr<zel::models::StatementTxn>& txn) {
                     if (txn) emit correction_asked(txn);
                   });
  panel->addWidget(_src);
  _foot = new QLabel;
  _foot->setObjectName(QStringLiteral("PanelFoot"));
  _foot->setContentsMargins(16, 9, 16, 9);
  panel->addWidget(_foot);
}

}  // namespace app::statement_page
