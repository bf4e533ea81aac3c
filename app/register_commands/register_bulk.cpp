/*
 * Builds the bulk action bar and the room it sits in, and turns its fields into the BulkChoice
 * that the line actions work from. The bar shares a stack with a hint: show_bulk picks the page
 * and fit_bulk shortens the words when the bar is resized. A change of voucher kind refills the
 * ledger list through refresh_bulk_ledgers. Apply reads the fields directly, while the mapping
 * dialog writes its answer back into them first and then takes the same path.
 */
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QCompleter>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QStringListModel>

#include "app/line_actions/line_actions.h"
#include "app/posting/posting.h"
#include "app/register_commands/register_commands.h"
#include "app/tally_session/tally_session.h"
#include "app/widgets/buttons.h"
#include "app/widgets/vocabulary.h"

// The bar of actions on the ticked lines, with the fields the bulk mapping
// reads, and what it hands the line actions.
namespace app::register_commands {

namespace {

using widgets::button;

// Voucher kind: shown text, data.
const std::pair<const char*, const char*> KINDS[] = {
    {"Payment / Receipt", "regular"},
    {"Cash deposit / withdrawal", "cash"},
    {"Transfer with own bank", "bank"},
    {"Journal", "journal"},
};

// Fits the bulk bar's words to its width whenever the width changes.
class BarWidthWatch : public QObject {
 public:
  // The bar is the parent and so deletes the watch. `commands` is kept by reference and must
  // outlive the bar's resize events.
  BarWidthWatch(QWidget* bar, RegisterCommands& commands) : QObject(bar), commands_(commands) {
    bar->installEventFilter(this);
  }
  // Returns false so that the bar still handles the event itself and lays out its controls.
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Resize) commands_.fit_bulk();
    return false;
  }

 private:
  RegisterCommands& commands_;
};

}  // namespace

// Returns the stack that holds the bar, not the bar. The stack has no parent here, so the caller
// must place it in a layout or otherwise own it.
QWidget* RegisterCommands::_bulk_bar() {
  auto* bar = new QFrame;
  _bulk_band = bar;
  bar->setObjectName(QStringLiteral("Bulk"));
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(16, 4, 16, 4);
  row->setSpacing(10);

  _bulk_title = new QLabel(bar);
  _bulk_title->setObjectName(QStringLiteral("BulkTitle"));
  row->addWidget(_bulk_title);
  _b_selall = button(QStringLiteral("Select all"), {.link = true}, bar);
  _b_selall->setToolTip(QStringLiteral("Select every line that matches the current tab, filters and search"));
  connect(_b_selall, &QPushButton::clicked, this, [this] { select_all_filtered(); });
  row->addWidget(_b_selall);
  _bulk_note = new QLabel(bar);
  _bulk_note->setObjectName(QStringLiteral("Muted"));
  row->addWidget(_bulk_note);
  row->addSpacing(6);

  _bulk_ledger = widgets::ledger_combo(bar, {});
  _bulk_ledger->setFixedWidth(240);
  // A combo box has a line edit only while it is editable.
  if (_bulk_ledger->lineEdit()) _bulk_ledger->lineEdit()->setPlaceholderText(QStringLiteral("Ledger…"));
  _bulk_ledger->setToolTip(QStringLiteral("Tally ledger for the selected lines (type to search)"));
  connect(_bulk_ledger, &QComboBox::currentTextChanged, this, [this](const QString& name) { _show_under(name); });
  row->addWidget(_bulk_ledger);
  _bulk_under = new QLabel(bar);
  _bulk_under->setObjectName(QStringLiteral("Muted"));
  row->addWidget(_bulk_under);

  _bulk_vt = new QComboBox(bar);
  for (const auto& [text, data] : KINDS) _bulk_vt->addItem(QString::fromUtf8(text), QString::fromUtf8(data));
  _bulk_vt->setFixedWidth(210);
  _bulk_vt->setToolTip(
      QStringLiteral("What kind of entry this is. Cash and own-bank transfers are posted as Contra and the ledger "
                     "list shows only cash or bank ledgers."));
  // Connected after the kinds are added, because the first item moves the index from -1 to 0 and
  // would already set off a refresh.
  connect(_bulk_vt, &QComboBox::currentIndexChanged, this, [this] { refresh_bulk_ledgers(); });
  // Between the ledger box and the under-group hint.
  row->insertWidget(row->count() - 1, _bulk_vt);

  row->addSpacing(6);
  _remember = new QCheckBox(QStringLiteral("Remember"), bar);
  _remember->setChecked(true);
  _remember->setToolTip(QStringLiteral("Save a rule: future lines containing this keyword go to the same ledger"));
  row->addWidget(_remember);
  _keyword = new QLineEdit(bar);
  _keyword->setFixedWidth(140);
  _keyword->setPlaceholderText(QStringLiteral("keyword"));
  // toggled reports changes only. The box was ticked before this and the keyword field starts
  // enabled, so the two agree from the start.
  connect(_remember, &QCheckBox::toggled, _keyword, &QLineEdit::setEnabled);
  row->addWidget(_keyword);
  // Takes up the spare width, which keeps the fields on the left and the buttons on the right.
  row->addStretch(1);

  _b_map = button(QStringLiteral("Map ledger…"), {.primary = true}, bar);
  _b_map->setToolTip(QStringLiteral("Choose the transaction type and Tally ledger for the selected lines (M)"));
  connect(_b_map, &QPushButton::clicked, this, [this] { map_ledger_dialog(); });
  _b_approve = button(QStringLiteral("Approve amount"), {}, bar);
  _b_approve->setToolTip(
      QStringLiteral("These lines failed the balance check or the amount was taken from the balance change. "
                     "Approve once you have checked the amount on the statement."));
  connect(_b_approve, &QPushButton::clicked, this, [this] { _line_actions.approve_selected(); });
  _b_skip = button(QStringLiteral("Don't post"), {}, bar);
  connect(_b_skip, &QPushButton::clicked, this, [this] { _line_actions.toggle_skip(); });
  _b_clear_sel = button(QStringLiteral("Clear selection"), {.link = true}, bar);
  connect(_b_clear_sel, &QPushButton::clicked, this, [this] { _line_actions.table_clear(); });
  _b_apply = button(QStringLiteral("Apply"), {.primary = true}, bar);
  connect(_b_apply, &QPushButton::clicked, this, [this] { apply_bulk(); });
  _b_post_sel = button(QStringLiteral("Post selected"), {}, bar);
  _b_post_sel->setToolTip(QStringLiteral("Post only the selected lines to Tally (the others stay as they are)"));
  connect(_b_post_sel, &QPushButton::clicked, this, [this] { _posting.post_selected(); });
  for (QPushButton* b : {_b_map, _b_approve, _b_skip, _b_clear_sel, _b_apply, _b_post_sel}) row->addWidget(b);

  // The bar comes and goes with the ticks; the rows below it must not move
  // under the pointer, so its band keeps the room at the height of the bar's
  // tallest contents and, while no line is ticked, tells how to tick them.
  // Its width follows the panel: its controls must not widen the page.
  bar->setSizePolicy(QSizePolicy::Ignored, bar->sizePolicy().verticalPolicy());
  // Measured once the controls are in the row; taken earlier, the hint would miss the tallest of
  // them.
  bar->setFixedHeight(bar->sizeHint().height());
  // Installed last because fit_bulk uses the labels and buttons without checking that they exist.
  new BarWidthWatch(bar, *this);
  _bulk_hint = new QLabel(QStringLiteral("Tick lines to map, skip or post several at once: Space ticks the line you "
                                         "are on, Ctrl+A every line shown, Shift+click a run of lines."));
  _bulk_hint->setObjectName(QStringLiteral("BulkHint"));
  _bulk_hint->setContentsMargins(16, 0, 16, 0);
  _bulk_hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  _bulk_room = new QStackedWidget;
  _bulk_room->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  _bulk_room->setFixedHeight(bar->height());
  _bulk_room->addWidget(_bulk_hint);
  _bulk_room->addWidget(bar);
  _bulk_room->setCurrentWidget(_bulk_hint);
  return _bulk_room;
}

// Tries four levels, from full wording to the shortest, and stops at the first that fits. Level 1
// hides the note, level 2 also hides Select all, level 3 also shortens two button texts. If the
// bar is 900 wide and the levels need 1000, 950 and 880, it stops at level 2. Each pass sets the
// controls afresh from level 0, so words come back when the bar widens.
void RegisterCommands::fit_bulk() {
  if (!_bulk_band || !_bulk_band->layout()) return;
  for (int level = 0;; ++level) {
    _bulk_note->setVisible(level < 1);
    // The hidden note stays readable as the title's tooltip.
    _bulk_title->setToolTip(level < 1 ? QString() : _bulk_note->text());
    // Room alone does not bring the button back: it must also be on offer.
    _b_selall->setVisible(level < 2 && _selall_offered);
    _b_clear_sel->setText(level < 3 ? QStringLiteral("Clear selection") : QStringLiteral("Clear"));
    _b_post_sel->setText((level < 3 ? QStringLiteral("Post selected (%1)") : QStringLiteral("Post (%1)"))
                             .arg(_post_sel_count));
    // Level 3 ends the loop even when the bar is still too narrow, as nothing is left to shorten.
    if (level == 3 || _bulk_band->layout()->minimumSize().width() <= _bulk_band->width()) return;
  }
}

void RegisterCommands::show_bulk(bool on) {
  if (!_bulk_room) return;
  _bulk_room->setCurrentWidget(on ? static_cast<QWidget*>(_bulk_band) : _bulk_hint);
  // With no line ticked the hint page shows only if the room is to be kept; otherwise the whole
  // stack goes and the rows below move up.
  _bulk_room->setVisible(on || _keep_bulk_room);
}

QWidget* RegisterCommands::bulk_room() const { return _bulk_room; }

void RegisterCommands::keep_bulk_room(bool keep) {
  _keep_bulk_room = keep;
  // Shows the same page again, just to apply the new setting to the stack's visibility.
  if (_bulk_room) show_bulk(_bulk_room->currentWidget() == _bulk_band);
}

// Refills the ledger list for the chosen kind and keeps the typed text where that kind allows it.
// It can run before the kind box exists and then takes "regular".
void RegisterCommands::refresh_bulk_ledgers() {
  if (!_bulk_ledger) return;
  QString current = _bulk_ledger->currentText();
  QString kind = _bulk_vt ? _bulk_vt->currentData().toString() : QString();
  if (kind.isEmpty()) kind = QStringLiteral("regular");
  const QStringList names = _tally.kind_ledgers(kind);
  // Cash and bank entries accept just the listed ledgers. With "Rent" typed and "Cash" the one
  // name listed, the text becomes "Cash"; with two names it is emptied so the user must choose.
  // For other kinds an unlisted text stays.
  if ((kind == QLatin1String("cash") || kind == QLatin1String("bank")) && !names.contains(current))
    current = names.size() == 1 ? names.first() : QString();
  // Clearing and refilling change the current text several times, and each change would reach
  // _show_under.
  const QSignalBlocker quiet(_bulk_ledger);
  _bulk_ledger->clear();
  _bulk_ledger->addItems(names);
  // Added after `names` was counted and not given to the completer, so it neither counts as the
  // one possible ledger nor turns up while typing.
  _bulk_ledger->addItem(widgets::NEW_LEDGER);
  if (QCompleter* completer = _bulk_ledger->completer())
    if (auto* model = qobject_cast<QStringListModel*>(completer->model())) model->setStringList(names);
  // Must come last, since clear() and the first added item overwrite the text.
  _bulk_ledger->setEditText(current);
}

// Reads the fields as they stand. A field not built yet gives an empty text, or unticked for
// `remember`.
line_actions::BulkChoice RegisterCommands::_bulk_choice() const {
  return {
      .ledger = _bulk_ledger ? _bulk_ledger->currentText() : QString(),
      .kind = _bulk_vt ? _bulk_vt->currentData().toString() : QString(),
      .keyword = _keyword ? _keyword->text() : QString(),
      .remember = _remember && _remember->isChecked(),
  };
}

void RegisterCommands::apply_bulk() { _line_actions.apply_bulk(_bulk_choice()); }

void RegisterCommands::map_ledger_dialog() {
  const std::optional<line_actions::BulkChoice> chosen = _line_actions.ask_mapping(_bulk_choice());
  // No choice means the dialog was left without an answer: the fields keep their values and
  // nothing is applied.
  if (!chosen) return;
  if (_bulk_vt) {
    const int at = _bulk_vt->findData(chosen->kind);
    // A kind the box does not have gives -1 and falls back to the first entry, Payment / Receipt.
    _bulk_vt->setCurrentIndex(at >= 0 ? at : 0);
  }
  // Called outright because setting the index it already has sends no signal. It must run before
  // the ledger text is set, as it could replace that text for cash and bank kinds.
  refresh_bulk_ledgers();
  if (_bulk_ledger) _bulk_ledger->setEditText(chosen->ledger.trimmed());
  if (_remember) _remember->setChecked(chosen->remember);
  if (_keyword) _keyword->setText(chosen->keyword.trimmed());
  // Reads the choice back from the fields, so they must all be filled in by now.
  apply_bulk();
}

}  // namespace app::register_commands
