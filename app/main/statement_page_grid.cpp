#include <QBoxLayout>
#include <QFontMetrics>
#include <QFrame>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/main/statement_page_parts.h"
#include "app/register_commands/register_commands.h"
#include "app/review/source_strip.h"
#include "app/rows/columns.h"
#include "app/rows/rows.h"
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
namespace app::main {

namespace {

using namespace app::rows;

constexpr int MIN_SECTION = 36;
constexpr int MIN_GRID_HEIGHT = 312;
// Column widths before any saved layout is restored, in column order.
constexpr int WIDTHS[] = {40, 98, 300, 76, 100, 100, 132, 140, 82, 112};

QString density(const Settings& settings) {
  const auto it = settings.find("density");
  return it != settings.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

void set_up_view(MainWindow& w) {
  widgets::Grid* t = w.table;
  t->setSelectionBehavior(QAbstractItemView::SelectRows);
  t->setSelectionMode(QAbstractItemView::ExtendedSelection);
  t->setEditTriggers(QAbstractItemView::DoubleClicked);
  t->verticalHeader()->hide();
  t->verticalHeader()->setDefaultSectionSize(row_height(density(w.settings)));
  t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  t->setShowGrid(false);
  t->setWordWrap(false);
  t->setTextElideMode(Qt::ElideRight);
  t->setMouseTracking(true);

  t->setItemDelegateForColumn(C_SEL, new widgets::CheckDelegate(t));
  t->setItemDelegateForColumn(C_STATUS, new widgets::StatusDelegate(t));
  w.led_delegate = new widgets::LedgerDelegate([&w] { return w.tally_session().known_ledgers(); }, t,
                                               [&w] { return w.tally_session().voucher_type_names(); });
  QObject::connect(w.led_delegate, &widgets::LedgerDelegate::newLedgerWanted, &w,
                   [&w](int row, const QString& name) { w.line_actions().new_ledger_for_row(row, name); });
  t->setItemDelegateForColumn(C_LEDGER, w.led_delegate);
  t->setItemDelegateForColumn(C_VTYPE, w.led_delegate);
}

void set_up_header(MainWindow& w) {
  w.hdr = new widgets::CheckHeader(w.table);
  w.table->setHorizontalHeader(w.hdr);
  QObject::connect(w.hdr, &widgets::CheckHeader::toggled, &w, [&w] { w.register_commands().toggle_all_filtered(); });
  w.hdr->setHighlightSections(false);
  w.hdr->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  for (int c = 0; c < static_cast<int>(std::size(WIDTHS)); ++c) w.hdr->resizeSection(c, WIDTHS[c]);
  // The status words are measured in the grid's own font: a wider font than
  // the one the default width was chosen for would cut "Ready to post".
  w.table->ensurePolished();
  w.hdr->resizeSection(C_STATUS, widgets::status_column_width(w.table->font(), WIDTHS[C_STATUS]));
  // Likewise the voucher column holds Tally's longer type names ("Bank Receipt") uncut.
  w.hdr->resizeSection(C_VTYPE, std::max(WIDTHS[C_VTYPE], QFontMetrics(w.table->font()).horizontalAdvance(
                                                              QStringLiteral("Bank Receipt")) + 36));
  w.hdr->setSectionResizeMode(QHeaderView::Interactive);
  w.hdr->setSectionResizeMode(C_NARR, QHeaderView::Stretch);
  w.hdr->setSectionResizeMode(C_SEL, QHeaderView::Fixed);
  w.hdr->setMinimumSectionSize(MIN_SECTION);

  // Statement order until the user presses a heading.
  w.table->setSortingEnabled(true);
  w.hdr->setSortIndicator(-1, Qt::AscendingOrder);
  w.hdr->setSortIndicatorShown(true);

  w.hdr->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(w.hdr, &QHeaderView::customContextMenuRequested, &w,
                   [&w](const QPoint& pos) { w.register_commands()._header_menu(pos); });
}

// The saved layout is the user's choice: the money columns keep it unless an
// amount needs more. Restoring it must not schedule a save of it.
void restore_layout(MainWindow& w) {
  widgets::keep_money_whole(w.table, {AMOUNT_COLS.begin(), AMOUNT_COLS.end()});
  w.register_commands()._restore_columns();
  QObject::connect(w.hdr, &QHeaderView::sectionResized, &w, [&w] { w.register_commands()._save_columns_soon(); });
}

void connect_rows(MainWindow& w) {
  w.register_commands()._table_keys();
  w.table->setContextMenuPolicy(Qt::CustomContextMenu);
  QObject::connect(w.table, &QWidget::customContextMenuRequested, &w, [&w](const QPoint& pos) { w.line_actions().row_menu(pos); });
  QObject::connect(w.table->selectionModel(), &QItemSelectionModel::selectionChanged, &w, [&w] { w.line_actions().on_selection(); });
  QObject::connect(w.table, &QAbstractItemView::doubleClicked, &w,
                   [&w](const QModelIndex& index) { w.register_commands()._row_double_clicked(index); });
  QObject::connect(w.table, &widgets::Grid::shiftDoubleClicked, &w,
                   [&w](const QModelIndex& index) { w.register_commands()._edit_line_at(index); });
}

void no_rows_overlay(MainWindow& w) {
  w.no_rows = new QFrame(w.table->viewport());
  auto* v = new QVBoxLayout(w.no_rows);
  v->setAlignment(Qt::AlignCenter);
  w.no_rows_text = new QLabel;
  w.no_rows_text->setObjectName(QStringLiteral("Muted"));
  w.no_rows_text->setAlignment(Qt::AlignCenter);
  w.no_rows_text->setTextFormat(Qt::PlainText);  // it quotes the search text as typed
  v->addWidget(w.no_rows_text);
  QPushButton* clear = widgets::button(QStringLiteral("Clear filters"));
  QObject::connect(clear, &QPushButton::clicked, &w, [&w] { w.clear_filters(); });
  v->addWidget(clear, 0, Qt::AlignCenter);
  w.no_rows->hide();
}

}  // namespace

void build_register_grid(MainWindow& w, QVBoxLayout* panel) {
  w.model = new Rows(&w);
  w.proxy = new Filter(&w);
  w.proxy->setSourceModel(w.model);
  w.table = new widgets::Grid;
  w.table->setModel(w.proxy);
  set_up_view(w);
  set_up_header(w);
  restore_layout(w);
  w.sel_ids.clear();
  w._sel_sync = false;
  connect_rows(w);
  w.table->setMinimumHeight(MIN_GRID_HEIGHT);
  panel->addWidget(w.table, 1);
  no_rows_overlay(w);

  w.src = new review::SourceStrip;
  QObject::connect(w.src, &review::SourceStrip::correct, &w,
                   [&w](const std::shared_ptr<zel::models::StatementTxn>& txn) {
                     if (txn) w.line_actions().correct_line(txn);
                   });
  panel->addWidget(w.src);
  w.foot = new QLabel;
  w.foot->setObjectName(QStringLiteral("PanelFoot"));
  w.foot->setContentsMargins(16, 9, 16, 9);
  panel->addWidget(w.foot);
}

}  // namespace app::main
