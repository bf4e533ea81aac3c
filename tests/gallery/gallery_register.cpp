/*
 * Builds four panels of the app's own widgets for the gallery: a register grid, its header box in
 * three states, the steps bar and the date calendars. Each builder fills its widgets with fixed
 * sample data and returns the top one in a unique_ptr; models, delegates and inner widgets are
 * parented below it and go with it. No main window or session is involved, so states that the app
 * would work out, such as the header's, are set by hand. The registrations at the end pass the
 * builders on by name.
 */
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QStandardItemModel>
#include <QVBoxLayout>

#include "app/rows/columns.h"
#include "app/services/clock.h"
#include "app/widgets/calendars.h"
#include "app/widgets/check_painter.h"
#include "app/widgets/ledger_delegate.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/steps_bar.h"
#include "tests/gallery/gallery.h"

namespace {

namespace w = app::widgets;
using app::rows::C_LEDGER;
using app::rows::C_SEL;
using app::rows::C_VTYPE;

// Read by the delegate's lambda when it needs the choices, so the list has to outlive the grids.
const QStringList LEDGERS = {"Acme Traders", "Bank Charges", "Electricity", "Office Rent", "Swiggy"};

// A register with its check header, three of its lines ticked and the ledger
// cell of one line open for editing.
std::unique_ptr<QWidget> register_grid() {
  auto grid = std::make_unique<w::Grid>();
  auto* model = new QStandardItemModel(0, 10, grid.get());
  model->setHorizontalHeaderLabels(
      {"", "Date", "Narration", "Ref", "Debit", "Credit", "Balance", "Tally ledger", "Voucher", "Status"});
  // Nine texts a line for ten columns, because the tick column gets an empty item of its own. The
  // balances add up: 4,36,250.00 less the 845.00 debit gives 4,35,405.00. Keep that true when
  // editing a line.
  const QList<QStringList> lines = {
      {"01-04-2024", "NEFT-ACME TRADERS INV 41", "N0912", "", "1,25,000.00", "4,36,250.00", "Acme Traders", "Receipt", "Ready to post"},
      {"02-04-2024", "UPI/SWIGGY/okaxis/Payment", "4101", "845.00", "", "4,35,405.00", "", "", "Needs ledger"},
      {"03-04-2024", "CHQ 000123 OFFICE RENT APR", "000123", "55,000.00", "", "3,80,405.00", "Office Rent", "Payment", "Matched"},
      {"05-04-2024", "CHGS SMS ALERT Q4", "", "17.70", "", "3,80,387.30", "Bank Charges", "Payment", "Ready to post"},
      {"08-04-2024", "BILLDESK ELECTRI- CITY BOARD", "BD771", "12,430.00", "", "3,67,957.30", "", "", "Needs ledger"},
      {"09-04-2024", "IMPS/P2A/GLOBEX.PVT/123", "9921", "", "8,40,000.00", "12,07,957.30", "", "", "Needs ledger"},
  };
  for (const QStringList& line : lines) {
    QList<QStandardItem*> row{new QStandardItem};
    for (const QString& cell : line) row << new QStandardItem(cell);
    model->appendRow(row);
  }
  // Selection and column widths wait until the header and model are in place: setModel() gives the
  // view a new selection model, and widths are kept by the header, per model column.
  auto* header = new w::CheckHeader(grid.get());
  grid->setHorizontalHeader(header);
  grid->setModel(model);
  grid->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
  grid->verticalHeader()->hide();
  grid->verticalHeader()->setDefaultSectionSize(38);
  // A view does not take ownership of its delegates, so the grid is made their parent.
  grid->setItemDelegateForColumn(C_SEL, new w::CheckDelegate(grid.get()));
  auto* editor = new w::LedgerDelegate([] { return LEDGERS; }, grid.get());
  grid->setItemDelegateForColumn(C_LEDGER, editor);
  grid->setItemDelegateForColumn(C_VTYPE, editor);
  // The widths add up to 1120, which leaves 20 of the 1140 the grid is resized to below, so the
  // columns fit without scrolling sideways.
  const int widths[] = {40, 90, 250, 70, 90, 100, 110, 170, 90, 110};
  for (int c = 0; c < 10; ++c) grid->setColumnWidth(c, widths[c]);
  // Ticks are selected rows. Select without Clear adds each row to those before it; row 1 is left
  // out, as it holds the open editor.
  for (int row : {0, 2, 3})
    grid->selectionModel()->select(model->index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // 1 stands for some lines ticked, here three of six; header_states() shows 0 and 2 as well.
  header->set_state(1);
  grid->openPersistentEditor(model->index(1, C_LEDGER));
  // The combo box exists only once the persistent editor is open. "Swig" is the beginning of one
  // entry in LEDGERS, as if typing had stopped halfway.
  if (auto* box = qobject_cast<QComboBox*>(grid->indexWidget(model->index(1, C_LEDGER)))) box->setEditText("Swig");
  grid->resize(1140, 300);
  return grid;
}

// The header's select-all box in each of its states.
std::unique_ptr<QWidget> header_states() {
  auto panel = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(panel.get());
  const char* captions[] = {"No line ticked", "Some lines ticked", "Every line ticked"};
  // st serves as caption index, number of selected rows and header state at once. That works
  // because each grid has two lines: 0 selects none, 1 selects one of two, 2 selects both. With a
  // third line, state 2 would no longer mean every line.
  for (int st = 0; st < 3; ++st) {
    auto* grid = new w::Grid(panel.get());
    auto* model = new QStandardItemModel(0, 3, grid);
    model->setHorizontalHeaderLabels({"", "Date", captions[st]});
    for (int line = 0; line < 2; ++line)
      model->appendRow({new QStandardItem, new QStandardItem("01-04-2024"), new QStandardItem("NEFT-ACME TRADERS")});
    auto* header = new w::CheckHeader(grid);
    grid->setHorizontalHeader(header);
    grid->setModel(model);
    grid->setItemDelegateForColumn(C_SEL, new w::CheckDelegate(grid));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    grid->setColumnWidth(0, 40);
    grid->setColumnWidth(1, 100);
    grid->setColumnWidth(2, 200);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setDefaultSectionSize(38);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Sized to its content, since the scroll bars are off: the columns take 40 + 100 + 200 = 340
    // of the 344, and the height is the header plus two rows of 38 and 2 to spare.
    grid->setFixedSize(344, header->sizeHint().height() + 2 * 38 + 2);
    for (int line = 0; line < st; ++line)
      grid->selectionModel()->select(model->index(line, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    header->set_state(st);
    column->addWidget(grid);
  }
  return panel;
}

// The steps bar as the statement moves through its steps, then at each width.
std::unique_ptr<QWidget> steps() {
  auto panel = std::make_unique<QWidget>();
  auto* column = new QVBoxLayout(panel.get());
  const struct {
    const char* caption;
    QList<w::Step> steps;
    int compact;
  } rows[] = {
      {"Nothing open yet", {}, 0},
      {"Statement read", {{"done", "1,204 lines"}, {"now", "choose the bank ledger"}, {"todo", ""}, {"todo", ""}}, 0},
      {"Mapping", {{"done", "1,204 lines"}, {"done", "Acme & Sons Pvt Ltd · HDFC Bank OD A/c"}, {"now", "312 to map"}, {"todo", ""}}, 0},
      {"Ready to post", {{"done", "1,204 lines"}, {"done", "Acme & Sons"}, {"done", "all mapped"}, {"now", "892 ready"}}, 0},
      {"Posted", {{"done", ""}, {"done", ""}, {"done", ""}, {"done", "892 posted"}}, 0},
      {"Narrower window: no notes", {{"done", "1,204 lines"}, {"done", "Acme & Sons"}, {"now", "312 to map"}, {"todo", ""}}, 1},
      {"Narrowest window: short titles", {{"done", "1,204 lines"}, {"done", "Acme & Sons"}, {"now", "312 to map"}, {"todo", ""}}, 2},
  };
  for (const auto& r : rows) {
    auto* caption = new QLabel(r.caption);
    caption->setObjectName("Muted");
    column->addWidget(caption);
    auto* bar = new w::StepBar;
    // With no steps the bar is left as constructed, which is the picture for nothing open.
    if (!r.steps.isEmpty()) bar->set(r.steps);
    bar->set_compact(r.compact);
    // Aligned left, the bar keeps its own preferred width; otherwise the layout would stretch it
    // across the panel and hide the difference between the compact levels.
    column->addWidget(bar, 0, Qt::AlignLeft);
  }
  return panel;
}

// A date box with its calendar button above the calendar it opens, on the
// box's date; leap day and an unreadable box that opens on today.
std::unique_ptr<QWidget> calendars() {
  auto panel = std::make_unique<QWidget>();
  auto* row = new QHBoxLayout(panel.get());
  for (const char* text : {"29-02-2024", "31-02-2024"}) {
    auto* column = new QVBoxLayout;
    auto* box = new QLineEdit(text);
    box->setPlaceholderText("dd-mm-yyyy");
    w::add_calendar(box);
    column->addWidget(box);
    auto* frame = new QFrame;
    frame->setObjectName("CalPopup");
    auto* inside = new QVBoxLayout(frame);
    inside->setContentsMargins(6, 6, 6, 6);
    QCalendarWidget* cal = w::make_calendar();
    // 2024 is a leap year, so 29-02-2024 reads as a date and is selected. 31-02-2024 exists in no
    // year, the optional comes back empty and the app clock's today is used, so that half of the
    // picture follows the clock.
    const std::optional<QDate> date = w::read_box_date(text);
    cal->setSelectedDate(date ? *date : app::services::app_clock().today());
    inside->addWidget(cal);
    column->addWidget(frame);
    column->addStretch();
    row->addLayout(column);
  }
  return panel;
}

// These are constructed before main() runs, when there is no application object yet, so the
// builders, which create widgets, must not be called from here.
const gallery::Register grid_shot({.name = "register-grid", .build = register_grid});
const gallery::Register header_shot({.name = "register-header-states", .build = header_states});
const gallery::Register steps_shot({.name = "steps-bar", .build = steps});
const gallery::Register calendar_shot({.name = "date-calendars", .build = calendars});

}  // namespace
