/*
 * Builds sample widgets for the picture gallery: styled controls, toasts, status cells, summary
 * figures and reconciliation blocks, filled with fixed texts instead of a real statement. Each
 * builder returns a finished top-level widget whose children belong to it through Qt parents and
 * layouts, so the caller's pointer frees the whole tree. The Register constants at the end hand
 * the builders over under their picture names. The gallery's main calls a builder again for each
 * theme and width, so a builder starts from nothing and keeps no state between calls.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/cards.h"
#include "app/widgets/recon_block.h"
#include "app/widgets/status_delegate.h"
#include "app/widgets/toast.h"
#include "tests/gallery/gallery.h"
#include "tests/support/manual_clock.h"

namespace {

namespace w = app::widgets;
namespace theme = app::theme;

// The object name is what a stylesheet rule such as #H2 matches, so a misspelt one gives a plain
// label and no error. The label has no parent yet: the caller must add it to a layout, which takes
// it over.
QLabel* named(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QLatin1String(name));
  return label;
}

// No frame shape is set, so the look of the rule is left to the stylesheet's entry for its object
// name.
QFrame* vrule() {
  auto* rule = new QFrame;
  rule->setObjectName(QStringLiteral("VRule"));
  return rule;
}

// The stylesheet on the common controls, on a page background.
std::unique_ptr<QWidget> controls() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("Page"));
  // Has the background painted through the style, so that a stylesheet rule for the page can show
  // behind the controls.
  page->setAttribute(Qt::WA_StyledBackground);
  auto* grid = new QGridLayout(page.get());
  grid->setContentsMargins(20, 16, 20, 16);
  grid->setHorizontalSpacing(16);
  grid->setVerticalSpacing(10);

  // The grid has two columns of controls on the left, and a third that holds the menu in rows 0 to
  // 3 and the dialog in rows 4 to 7. The last two numbers of a call are the rows and columns
  // spanned.
  grid->addWidget(named("Statement settings", "H2"), 0, 0, 1, 2);
  grid->addWidget(named("Read on 17-12-2026 from HDFC_Apr.pdf", "Muted"), 1, 0, 1, 2);
  auto* search = new QLineEdit;
  search->setObjectName(QStringLiteral("Search"));
  search->setPlaceholderText(QStringLiteral("Search narrations"));
  grid->addWidget(search, 2, 0);
  auto* disabled = new QLineEdit(QStringLiteral("HDFC Bank OD"));
  disabled->setEnabled(false);
  grid->addWidget(disabled, 2, 1);
  auto* combo = new QComboBox;
  combo->addItems({"Payment", "Receipt", "Contra", "Journal"});
  grid->addWidget(combo, 3, 0);
  auto* spin = new QSpinBox;
  spin->setRange(1, 50);
  spin->setValue(12);
  grid->addWidget(spin, 3, 1);
  auto* ticked = new QCheckBox(QStringLiteral("Set banker's dates"));
  ticked->setChecked(true);
  grid->addWidget(ticked, 4, 0);
  grid->addWidget(new QCheckBox(QStringLiteral("Post bill-wise")), 4, 1);
  auto* radio = new QRadioButton(QStringLiteral("Whole statement"));
  radio->setChecked(true);
  grid->addWidget(radio, 5, 0);
  grid->addWidget(new QRadioButton(QStringLiteral("Ticked lines only")), 5, 1);

  auto* tabs = new QTabWidget;
  auto* table = new QTableView;
  // The table is the model's parent because setModel does not take ownership; without it the model
  // would outlive the picture.
  auto* model = new QStandardItemModel(3, 3, table);
  model->setHorizontalHeaderLabels({"Date", "Narration", "Withdrawal"});
  const char* rows[][3] = {{"01-04-2025", "NEFT/RENT APRIL", "45,000.00"},
                           {"03-04-2025", "UPI/ZOMATO/LUNCH", "1,240.50"},
                           {"05-04-2025", "ATM WDL MG ROAD", "10,000.00"}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) model->setItem(r, c, new QStandardItem(QString::fromUtf8(rows[r][c])));
  // The model goes in before the column width and the selection are set: until then the table has
  // no column 1 to size and no row to select.
  table->setModel(model);
  table->setAlternatingRowColors(true);
  table->verticalHeader()->hide();
  table->horizontalHeader()->setStretchLastSection(true);
  table->setColumnWidth(1, 200);
  table->selectRow(1);
  tabs->setFixedHeight(170);
  tabs->addTab(table, QStringLiteral("Register"));
  // An empty second tab, so that the picture has an unselected tab beside the current one; the
  // first tab added becomes current by itself.
  tabs->addTab(new QWidget, QStringLiteral("Problems"));
  grid->addWidget(tabs, 6, 0, 1, 2);

  auto* log = new QPlainTextEdit(QStringLiteral("Read 212 lines\n  balance checks out on every line"));
  log->setFixedHeight(56);
  grid->addWidget(log, 7, 0, 1, 2);

  // A menu drawn in place, as it looks when it pops up.
  auto* menu = new QMenu;
  menu->addAction(QStringLiteral("Map ledger…"));
  menu->addAction(QStringLiteral("Edit bank line"));
  menu->addSeparator();
  menu->addAction(QStringLiteral("Delete from list"));
  // Marks the first entry as if the pointer were on it, so the highlight is in the picture too.
  menu->setActiveAction(menu->actions().first());
  // Takes away the popup window type, so the menu can sit in the grid as an ordinary child.
  menu->setWindowFlags(Qt::Widget);
  // With an alignment the menu keeps its own size in the corner; without one it would be stretched
  // over all four rows.
  grid->addWidget(menu, 0, 2, 4, 1, Qt::AlignTop | Qt::AlignLeft);

  // A dialog's parts, by their object names.
  auto* dialog = new QFrame;
  dialog->setObjectName(QStringLiteral("Panel"));
  auto* dlg = new QVBoxLayout(dialog);
  // The side margins are zero so that the foot reaches both edges of the panel; the body brings
  // its own 16 on each side instead.
  dlg->setContentsMargins(0, 12, 0, 0);
  auto* body = new QVBoxLayout;
  body->setContentsMargins(16, 0, 16, 8);
  body->addWidget(named("Create ledger", "DlgTitle"));
  body->addWidget(named("PARENT GROUP", "DlgSection"));
  body->addWidget(named("Indirect Expenses", "Mono"));
  body->addWidget(named("The ledger is created in Tally when you post.", "Help"));
  dlg->addLayout(body);
  // Takes up the spare height when the grid makes the panel taller than its contents, which keeps
  // the foot at the bottom.
  dlg->addStretch(1);
  auto* foot = new QFrame;
  foot->setObjectName(QStringLiteral("DlgFoot"));
  auto* feet = new QHBoxLayout(foot);
  feet->addStretch(1);
  feet->addWidget(w::button(QStringLiteral("Cancel")));
  feet->addWidget(w::button(QStringLiteral("Create"), {.primary = true}));
  dlg->addWidget(foot);
  grid->addWidget(dialog, 4, 2, 4, 1);
  // Only the two control columns stretch, so extra width goes to them and the menu and dialog
  // column keeps to what it needs.
  grid->setColumnStretch(0, 1);
  grid->setColumnStretch(1, 1);
  return page;
}

// The toast as the window shows it: one kind of notice per strip.
std::unique_ptr<QWidget> toasts() {
  auto column = std::make_unique<QWidget>();
  column->setObjectName(QStringLiteral("Page"));
  column->setAttribute(Qt::WA_StyledBackground);
  auto* layout = new QVBoxLayout(column.get());
  const QString notices[] = {
      QStringLiteral("Draft saved"),
      QStringLiteral("Posted 48 vouchers to Tally; 2 held back because Tally already has them"),
      QString::fromUtf8("Could not reach Tally at 127.0.0.1:9000 - is TallyPrime open with the company "
                        "\u201CSharma & Sons (2025-26)\u201D loaded? The statement stays as it is; nothing was "
                        "posted."),
  };
  for (const QString& text : notices) {
    // Each toast gets a parent of its own and is not put into a layout. The fixed size gives it a
    // known area to lie over, and the strips stack without touching each other's toast.
    auto* window = new QWidget;
    window->setFixedSize(820, 130);
    auto* toast = new w::Toast(window);
    toast->show_msg(text);
    layout->addWidget(window);
  }
  // Half way through its fade: still there, still taking its clicks.
  ManualClock clock;
  auto* window = new QWidget;
  window->setFixedSize(820, 130);
  auto* fading = new w::Toast(window);
  fading->show_msg(QStringLiteral("Line 4 corrected. Matching again with Tally\u2026"), 1000);
  // Moves past the 1000 ms the message was given and then half the fade. If FADE_MS were 400, the
  // clock would stand at 1200 ms, 200 into the fade. Moving the clock by hand makes the moment the
  // same in each run.
  clock.advance(1000 + w::Toast::FADE_MS / 2);
  layout->addWidget(window);
  return column;
}

// Every status cell, one a posted line, one without a status, one selected.
std::unique_ptr<QWidget> status_cells() {
  auto table = std::make_unique<QTableView>();
  auto* model = new QStandardItemModel(0, 2, table.get());
  model->setHorizontalHeaderLabels({"Narration", "Status"});
  auto add = [&](const QString& narration, const QString& status, const QString& progress = {}) {
    auto* cell = new QStandardItem;
    cell->setData(status, Qt::UserRole);
    // The status travels in UserRole and the progress in UserRole + 2. A line without progress
    // leaves that role unset instead of storing an empty text.
    if (!progress.isEmpty()) cell->setData(progress, Qt::UserRole + 2);
    model->appendRow({new QStandardItem(narration), cell});
  };
  // Runs over the theme's own table, so a status added there gets a row here without a change to
  // this code.
  for (const auto& [key, look] : theme::STATUS) add(QStringLiteral("status ") + key, key);
  add(QStringLiteral("matched, then posted by us"), QStringLiteral("matched"), QStringLiteral("posted"));
  add(QStringLiteral("no status yet"), QString());
  table->setModel(model);
  // The view does not own a delegate set on it, so the table is passed as its parent to have it
  // deleted along.
  table->setItemDelegateForColumn(1, new w::StatusDelegate(table.get()));
  table->verticalHeader()->hide();
  table->setColumnWidth(0, 230);
  table->setColumnWidth(1, 150);
  table->resizeRowsToContents();
  table->selectRow(4);
  // Comes after the last row is added, as the height is worked out from the row count: 10 rows
  // give 48 + 390 = 438. An explicit size also makes the gallery use it in place of the size hint.
  table->resize(392, 48 + 39 * model->rowCount());
  return table;
}

// The statement page's summary strip with long Indian amounts, and cards.
std::unique_ptr<QWidget> figures() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("Page"));
  page->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(page.get());
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(16);

  auto* strip = new QFrame;
  strip->setObjectName(QStringLiteral("Summary"));
  auto* row = new QHBoxLayout(strip);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  auto* lines = new w::Fig(QStringLiteral("Lines read"));
  lines->set(QStringLiteral("1,212"), QStringLiteral("Running balance checks out on every line"));
  auto* found = new w::Fig(QStringLiteral("Found in Tally"));
  found->set(QStringLiteral("1,180"), QStringLiteral("1,040 already reconciled, 140 bank date(s) to set"), theme::CREDIT);
  auto* ready = new w::Fig(QStringLiteral("Ready to post"));
  ready->set(QStringLiteral("28"), QString::fromUtf8("new vouchers worth \u20B91,23,45,67,890.55"), theme::LEDGER);
  auto* needs = new w::Fig(QStringLiteral("Need your attention"));
  needs->set(QStringLiteral("4"), QStringLiteral("3 need a ledger, 1 amount(s) to check"), theme::AMBER);
  for (w::Fig* fig : {lines, found, ready, needs}) {
    // A rule goes before each figure but the first, so four figures get three rules and none at
    // the left edge.
    if (fig != lines) row->addWidget(vrule());
    row->addWidget(fig, 1);
  }
  auto* recon = new w::ReconBlock;
  const QString crore = QString::fromUtf8("\u20B91,23,45,67,890.55");
  // The amounts must add up, as a reader of the picture may check them: 1,23,45,63,323.55 less
  // 1,23,45,67,890.55 is -4,567.00. The false goes with that difference.
  recon->set(crore, crore, QString::fromUtf8("\u20B91,23,45,63,323.55"), QString::fromUtf8("\u20B9-4,567.00"), false,
             QStringLiteral("check the lines in Review"));
  row->addWidget(recon);
  column->addWidget(strip);

  auto* cards = new QHBoxLayout;
  cards->setSpacing(12);
  auto* posted = new w::Card(QStringLiteral("Posted to Tally"));
  posted->set(QString::fromUtf8("\u20B912,34,56,789.05"), QStringLiteral("48 vouchers in 1 batch"), theme::CREDIT);
  auto* held = new w::Card(QStringLiteral("Held back"));
  held->set(QStringLiteral("2"), QStringLiteral("Tally already has them"));
  auto* diff = new w::Fig(QStringLiteral("Difference"));
  diff->set(QString::fromUtf8("\u20B9-4,567.00"), QStringLiteral("Not tallied - see Review"), theme::DEBIT);
  // Left without a call to set, so the card is pictured as it looks before it has a figure.
  auto* empty = new w::Card(QStringLiteral("Bank closing balance"));
  for (QWidget* card : std::initializer_list<QWidget*>{posted, held, empty}) cards->addWidget(card);
  auto* compact = new QFrame;
  compact->setObjectName(QStringLiteral("Summary"));
  (new QHBoxLayout(compact))->addWidget(diff);
  cards->addWidget(compact);
  cards->addStretch(1);
  column->addLayout(cards);
  return page;
}

// The reconciliation block in each of its states.
std::unique_ptr<QWidget> recon_blocks() {
  auto page = std::make_unique<QWidget>();
  page->setObjectName(QStringLiteral("Page"));
  page->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(page.get());
  row->setContentsMargins(16, 16, 16, 16);
  row->setSpacing(16);
  const QString dash = QString::fromUtf8("\u2013");
  const QString bank = QString::fromUtf8("\u20B998,76,54,321.00");
  auto* waiting = new w::ReconBlock;
  // Takes no side: nullopt stands for a comparison not made yet, apart from true and false in the
  // two blocks below. The dashes fill the amounts that are not known without it.
  waiting->set(bank, dash, dash, dash, std::nullopt, QStringLiteral("shown after matching with Tally"));
  auto* tallied = new w::ReconBlock;
  tallied->set(bank, bank, bank, QString::fromUtf8("\u20B90.00"), true, QStringLiteral("books agree with the bank"));
  auto* off = new w::ReconBlock;
  off->set(bank, bank, QString::fromUtf8("\u20B998,76,09,876.45"), QString::fromUtf8("\u20B9-44,444.55"), false,
           QStringLiteral("check the lines in Review"));
  for (w::ReconBlock* block : {waiting, tallied, off}) {
    auto* frame = new QFrame;
    frame->setObjectName(QStringLiteral("Summary"));
    auto* inside = new QHBoxLayout(frame);
    inside->setContentsMargins(0, 0, 0, 0);
    inside->addWidget(block);
    row->addWidget(frame);
  }
  return page;
}

// These constants are set up before main runs, when no QApplication exists and no widget may be
// made. They therefore hold the functions themselves, and the widgets come into being when the
// gallery calls build.
const gallery::Register look_controls({.name = "look-controls", .build = controls});
const gallery::Register look_toasts({.name = "look-toasts", .build = toasts});
const gallery::Register look_status({.name = "look-status-cells", .build = status_cells});
// Pictured at a width of 1250 instead of the width the widget would ask for; the shots without
// widths are taken at their own size.
const gallery::Register look_figures({.name = "look-figures", .build = figures, .widths = {1250}});
const gallery::Register look_recon({.name = "look-recon", .build = recon_blocks});

}  // namespace
