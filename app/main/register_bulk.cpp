/*
 * Builds the strip of controls that act on the selected lines and returns it hidden. Fields and
 * buttons are kept in members, so that other methods can read the input and change texts, and the
 * clicks go to select_all_filtered, line_actions() or posting(). Two fields act while they are
 * being edited: new ledger text goes to _show_under, and a new voucher kind refreshes the ledger
 * lists.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/posting/posting.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/buttons.h"

// The bar of actions on the ticked lines, with the fields the bulk mapping
// reads. The tick handling shows it and writes its texts.
namespace app::main {

namespace {

using widgets::button;

// Voucher kind: shown text, data.
const std::pair<const char*, const char*> KINDS[] = {
    {"Payment / Receipt", "regular"},
    {"Cash deposit / withdrawal", "cash"},
    {"Transfer with own bank", "bank"},
    {"Journal", "journal"},
};

}  // namespace

QWidget* MainWindow::_bulk_bar() {
  // Made without a parent, so it belongs to the caller until it is placed in a widget or layout.
  // The controls have the bar as parent and are deleted with it.
  auto* bar = new QFrame;
  bar->setObjectName(QStringLiteral("Bulk"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 4, 16, 4);
  row->setSpacing(10);

  bulk_title = new QLabel(bar);
  bulk_title->setObjectName(QStringLiteral("BulkTitle"));
  row->addWidget(bulk_title);
  b_selall = button(QStringLiteral("Select all"), {.link = true}, bar);
  b_selall->setToolTip(QStringLiteral("Select every line that matches the current tab, filters and search"));
  connect(b_selall, &QPushButton::clicked, this, [this] { select_all_filtered(); });
  row->addWidget(b_selall);
  bulk_note = new QLabel(bar);
  bulk_note->setObjectName(QStringLiteral("Muted"));
  row->addWidget(bulk_note);
  row->addSpacing(6);

  bulk_ledger = widgets::ledger_combo(bar, {});
  bulk_ledger->setFixedWidth(240);
  // lineEdit() is null for a combo box that cannot be edited, hence the test.
  if (bulk_ledger->lineEdit()) bulk_ledger->lineEdit()->setPlaceholderText(QStringLiteral("Ledger…"));
  bulk_ledger->setToolTip(QStringLiteral("Tally ledger for the selected lines (type to search)"));
  // line_actions() is called when the signal fires, not while the bar is being built. The same
  // holds for tally_session() and posting() in the connections below.
  connect(bulk_ledger, &QComboBox::currentTextChanged, this, [this](const QString& name) { line_actions()._show_under(name); });
  row->addWidget(bulk_ledger);
  bulk_under = new QLabel(bar);
  bulk_under->setObjectName(QStringLiteral("Muted"));
  row->addWidget(bulk_under);

  bulk_vt = new QComboBox(bar);
  // The second text of each pair is stored as item data, so code that reads the data does not
  // depend on the wording shown.
  for (const auto& [text, data] : KINDS) bulk_vt->addItem(QString::fromUtf8(text), QString::fromUtf8(data));
  bulk_vt->setFixedWidth(210);
  bulk_vt->setToolTip(
      QStringLiteral("What kind of entry this is. Cash and own-bank transfers are posted as Contra and the ledger "
                     "list shows only cash or bank ledgers."));
  // Connected after the items are added: the first item put into an empty combo box becomes
  // current and sends this signal, which would refresh the ledger lists during the build.
  connect(bulk_vt, &QComboBox::currentIndexChanged, this, [this] { tally_session()._refresh_ledger_lists(); });
  // Between the ledger box and the under-group hint.
  row->insertWidget(row->count() - 1, bulk_vt);

  row->addSpacing(6);
  remember = new QCheckBox(QStringLiteral("Remember"), bar);
  remember->setChecked(true);
  remember->setToolTip(QStringLiteral("Save a rule: future lines containing this keyword go to the same ledger"));
  row->addWidget(remember);
  keyword = new QLineEdit(bar);
  keyword->setFixedWidth(140);
  keyword->setPlaceholderText(QStringLiteral("keyword"));
  // toggled is sent only on a change. The box is already ticked and a new line edit starts
  // enabled, so the two agree from the start without a first call.
  connect(remember, &QCheckBox::toggled, keyword, &QLineEdit::setEnabled);
  row->addWidget(keyword);
  // The stretch takes up the spare width and so pushes the buttons added after it to the far end.
  row->addStretch(1);

  b_map = button(QStringLiteral("Map ledger…"), {.primary = true}, bar);
  b_map->setToolTip(QStringLiteral("Choose the transaction type and Tally ledger for the selected lines (M)"));
  connect(b_map, &QPushButton::clicked, this, [this] { line_actions().map_ledger_dialog(); });
  b_approve = button(QStringLiteral("Approve amount"), {}, bar);
  b_approve->setToolTip(
      QStringLiteral("These lines failed the balance check or the amount was taken from the balance change. "
                     "Approve once you have checked the amount on the statement."));
  connect(b_approve, &QPushButton::clicked, this, [this] { line_actions().approve_selected(); });
  b_skip = button(QStringLiteral("Don't post"), {}, bar);
  connect(b_skip, &QPushButton::clicked, this, [this] { line_actions().toggle_skip(); });
  auto* clear_sel = button(QStringLiteral("Clear selection"), {.link = true}, bar);
  connect(clear_sel, &QPushButton::clicked, this, [this] { line_actions().table_clear(); });
  b_apply = button(QStringLiteral("Apply"), {.primary = true}, bar);
  connect(b_apply, &QPushButton::clicked, this, [this] { line_actions().apply_bulk(); });
  b_post_sel = button(QStringLiteral("Post selected"), {}, bar);
  b_post_sel->setToolTip(QStringLiteral("Post only the selected lines to Tally (the others stay as they are)"));
  connect(b_post_sel, &QPushButton::clicked, this, [this] { posting().post_selected(); });
  // The order of this list is the order on screen, whatever order the buttons were made in.
  for (QPushButton* b : {b_map, b_approve, b_skip, clear_sel, b_apply, b_post_sel}) row->addWidget(b);

  // The bar comes and goes with the ticks; the rows below it must not move
  // under the pointer, so its room is kept while it is hidden, at the height
  // of its tallest contents. Its width follows the panel: kept while hidden,
  // its controls must not widen the page.
  QSizePolicy policy = bar->sizePolicy();
  policy.setRetainSizeWhenHidden(true);
  policy.setHorizontalPolicy(QSizePolicy::Ignored);
  // sizePolicy() returned a copy, so the changes take effect only once it is set back.
  bar->setSizePolicy(policy);
  // Measured after every control is in the row; an earlier size hint would leave out those still
  // to come.
  bar->setFixedHeight(bar->sizeHint().height());
  // A child hidden explicitly stays hidden when its parent is shown, so the bar does not appear
  // with the page until something shows it.
  bar->hide();
  return bar;
}

}  // namespace app::main
