/*
 * Shows the learned keyword rules as an editable table and writes edits back to the file they came
 * from. reload() reads the file and builds a row per rule through _append(), which keeps the
 * original rule and the starting cell values inside the row. rules_from_table() lays the cells
 * that differ over the stored rule, and save() writes the result and reloads. building_ stops the
 * filling of the table from counting as an edit; dirty_ marks edits not saved and makes reload()
 * ask before replacing them. loaded_path_ ties the table to its file even after the client has
 * changed.
 */
#include "app/pages/rules_page.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

#include "app/pages/page_header.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/opener.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/vocabulary.h"
#include "zel/config/config.h"
#include "zel/pycompat/pyre.h"

namespace app::pages {

namespace {

using Json = nlohmann::ordered_json;
using zel::config::text_of;

// The ledger cell is edited in the ledger box the statement page uses: the
// company's ledgers from Tally to pick from, any other name typed freely.
class LedgerCell : public QStyledItemDelegate {
 public:
  // The ledgers come through a function that runs each time an editor opens, so names that become
  // known after the page was built can be picked without a new delegate.
  LedgerCell(std::function<QStringList()> ledgers, QObject* parent)
      : QStyledItemDelegate(parent), ledgers_(std::move(ledgers)) {}
  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex&) const override {
    QComboBox* box = widgets::ledger_combo(parent, ledgers_());
    box->setObjectName(QStringLiteral("CellCombo"));
    return box;
  }
  void setEditorData(QWidget* editor, const QModelIndex& index) const override {
    // The name goes in as edit text and not as a selection, so a ledger missing from the list
    // still appears. The cast holds because createEditor() makes no other kind of editor.
    static_cast<QComboBox*>(editor)->setEditText(index.data(Qt::EditRole).toString());
  }
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override {
    const QString name = static_cast<QComboBox*>(editor)->currentText().trimmed();
    // While the box holds NEW_LEDGER the cell keeps its former text, so that entry's wording can't
    // end up as a ledger name. Other text is stored trimmed, and an emptied box empties the cell.
    if (name != widgets::NEW_LEDGER) model->setData(index, name, Qt::EditRole);
  }

 private:
  std::function<QStringList()> ledgers_;
};

// The order matters: _append() colours entries 1 and 2 by position. direction_label() has to
// return one of these exact words for the box to select it.
const QStringList DIRECTIONS = {QStringLiteral("Both"), QStringLiteral("In"), QStringLiteral("Out")};
// Auto stands for a rule without a voucher type; rules_from_table() removes vch_type instead of
// storing this word.
const QStringList VOUCHER_TYPES = {QStringLiteral("Auto"), QStringLiteral("Payment"), QStringLiteral("Receipt"),
                                   QStringLiteral("Contra"), QStringLiteral("Journal")};
// Where a row keeps the value it was built with, to tell an edit from none.
constexpr int BUILT_ROLE = Qt::UserRole;
// Columns 2 and 4 hold combo boxes and no table item, so their starting text is a property of the
// box instead of item data under BUILT_ROLE.
const char* const BUILT_PROPERTY = "built";

// A missing key reads as empty text, so callers treat an absent member and an empty one alike.
QString member(const Json& rule, const char* key) {
  const auto it = rule.find(key);
  return it == rule.end() ? QString() : text_of(*it);
}

// No value means the file could not be opened, which is different from an empty file. reload()
// compares two such results, so a file that was absent and still is counts as unchanged.
std::optional<QByteArray> file_bytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  return file.readAll();
}

// The matcher reads a rule's direction in any letter case.
QString direction_label(const QString& direction) {
  // Words other than in and out show as Both, and so does an empty direction: "IN" gives In, ""
  // gives Both. The stored word itself stays in the rule unless the user changes the box.
  const QString d = direction.toLower();
  return d == u"in" ? QStringLiteral("In") : d == u"out" ? QStringLiteral("Out") : QStringLiteral("Both");
}

void tint(QComboBox* box, const QString& text) {
  const QString colour = text == u"In" ? theme::CREDIT : text == u"Out" ? theme::DEBIT : theme::TEXT;
  box->setStyleSheet(QStringLiteral("color:") + colour + QStringLiteral("; font-weight:600;"));
}

QString cell_text(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return item ? item->text() : QString();
}

// Not for the keyword column, where the same role number holds the stored pattern instead of the
// starting text. A missing item counts as edited.
bool edited(const QTableWidget* table, int row, int column) {
  const QTableWidgetItem* item = table->item(row, column);
  return !item || item->text() != item->data(BUILT_ROLE).toString();
}

// Returns null where the cell holds no combo box. rules_from_table() relies on _append() having
// put one into columns 2 and 4 of each row.
QComboBox* box_at(const QTableWidget* table, int row, int column) {
  return qobject_cast<QComboBox*>(table->cellWidget(row, column));
}

bool box_edited(const QComboBox* box) { return box->currentText() != box->property(BUILT_PROPERTY).toString(); }

}  // namespace

// A heading's position is the column number the code uses as a bare figure: 0 to 5 hold the rule,
// 6 and 7 what it does on the statement. Inserting or moving a column means changing those figures
// too, among them the widths and the ledger delegate's 3.
const QStringList RulesPage::COLS = {QStringLiteral("On"),
                                     QStringLiteral("Narration contains"),
                                     QStringLiteral("In / Out"),
                                     QStringLiteral("Ledger"),
                                     QStringLiteral("Voucher type"),
                                     QStringLiteral("Group (new ledger)"),
                                     QStringLiteral("Lines in this statement"),
                                     QStringLiteral("Check")};

RulesPage::RulesPage(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
    const services::Opener& opener, services::Shell& shell, tally_session::TallySession& tally,
    statement_page::LineTable& line_table)
    : _document(document), _prefs(prefs), _notices(notices), _opener(opener), _shell(shell), _tally(tally),
      _line_table(line_table) {
  setObjectName(QStringLiteral("Page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 24);
  layout->setSpacing(14);
  layout->addWidget(page_header(
      QStringLiteral("Rules"),
      QStringLiteral("When a bank line contains the keyword, it goes to that ledger automatically. Rules are saved "
                     "when you tick \u201CRemember\u201D in Map ledger. Rules that catch too many lines are flagged - "
                     "switch them off or delete them.")));

  const auto [panel, body, bar] = tool_panel();
  _panel = panel;
  _bar = bar;
  count = new QLabel;
  count->setObjectName(QStringLiteral("Muted"));
  bar->addWidget(count, 1);
  // The buttons have a layout of their own so that _arrange_bar() can move them below the count
  // line as one block. The leading stretch keeps them to the right.
  _actions = new QHBoxLayout;
  _actions->setSpacing(bar->spacing());
  _actions->addStretch(1);
  bar->addLayout(_actions);
  auto* builtin = widgets::button(QStringLiteral("Built-in rules (config.yaml)\u2026"), {.link = true});
  auto* test = widgets::button(QStringLiteral("Test on statement"));
  test->setToolTip(QStringLiteral("Show the lines of the open statement this rule catches"));
  auto* add = widgets::button(QStringLiteral("Add rule"));
  auto* remove = widgets::button(QStringLiteral("Delete selected"));
  auto* store = widgets::button(QStringLiteral("Save changes"), {.primary = true});
  for (QPushButton* b : {builtin, test, add, remove, store}) _actions->addWidget(b);

  table = new QTableWidget(0, static_cast<int>(COLS.size()));
  table->setHorizontalHeaderLabels(COLS);
  QHeaderView* header = table->horizontalHeader();
  // The two boxes get room for their longest entry inside the cell's frame.
  // The keyword and ledger columns keep a readable width in a narrow window
  // (a laptop at 125 %), which then scrolls the table sideways; the Check
  // column, as wide as its longest finding, takes any room left.
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  const int check = table->fontMetrics().horizontalAdvance(QStringLiteral("\u26A0 Too general - not a payee's name")) + 24;
  const std::pair<int, int> widths[] = {{0, 44}, {1, 220}, {2, 120}, {3, 240}, {4, 160}, {5, 150}, {6, 160}, {7,
      check}};
  // Never narrower than the heading itself, whatever the font's size.
  for (const auto& [column, width] : widths)
    table->setColumnWidth(column, std::max(width, header->sectionSizeHint(column)));
  table->verticalHeader()->hide();
  table->verticalHeader()->setDefaultSectionSize(36);
  table->setWordWrap(false);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A view does not take ownership of its delegate, so the table is passed as the parent too and
  // deletes it.
  table->setItemDelegateForColumn(3, new LedgerCell([this] { return _tally.known_ledgers(); }, table));
  body->addWidget(table, 1);
  layout->addWidget(panel, 1);

  // The customer's configuration file holds the built-in rules, whichever
  // client's learned rules the page shows.
  connect(builtin, &QPushButton::clicked, this, [this] { _opener.open(_prefs.cfg_path()); });
  connect(test, &QPushButton::clicked, this, [this] { test_selected(); });
  connect(add, &QPushButton::clicked, this, [this] { add_row(); });
  connect(remove, &QPushButton::clicked, this, [this] { delete_selected(); });
  connect(store, &QPushButton::clicked, this, [this] { save(); });
  connect(table, &QTableWidget::itemDoubleClicked, this, [this](QTableWidgetItem* item) {
    if (item->column() == 6 || item->column() == 7) test_selected();
  });
  // Item edits arrive here, including the tick in column 0. The combo boxes are not items, so
  // _append() connects each of them to mark_dirty() itself.
  connect(table, &QTableWidget::itemChanged, this, [this] { mark_dirty(); });
}

void RulesPage::mark_dirty() {
  // Filling a row fires the same signals as typing does. Without this test a table just loaded
  // would count as changed.
  if (building_) return;
  dirty_ = true;
  _count_line();
}

std::vector<const zel::models::StatementTxn*> RulesPage::_lines() const {
  std::vector<const zel::models::StatementTxn*> lines;
  // The pointers returned are borrowed from the line table's matches, so they must not be kept
  // beyond a change of those. Without a model the list is empty, and matches without a transaction
  // are left out.
  if (!_line_table.model()) return lines;
  for (const zel::models::Match& m : _line_table.model()->matches())
    if (m.txn) lines.push_back(m.txn.get());
  return lines;
}

void RulesPage::_append(const QString& kw, const QString& direction, const QString& ledger, const QString& vt,
                        const QString& group, const std::optional<QString>& raw_match, bool active,
                        const Json& stored) {
  // The former value is put back at the end instead of a plain false, so a call from the loop in
  // reload() does not end the protection reload() set for the whole loop.
  const bool was_building = building_;
  building_ = true;
  const int r = table->rowCount();
  table->insertRow(r);

  auto* on = new QTableWidgetItem;
  on->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  on->setCheckState(active ? Qt::Checked : Qt::Unchecked);
  on->setData(BUILT_ROLE, active);
  on->setToolTip(QStringLiteral("Switched off rules are kept but not used"));
  table->setItem(r, 0, on);

  auto* keyword = new QTableWidgetItem(kw);
  // Null marks a row added by hand, while a loaded rule without a pattern has an empty string
  // here. In both cases rules_from_table() makes the pattern from the keyword.
  keyword->setData(RAW_MATCH_ROLE, raw_match ? QVariant(*raw_match) : QVariant());
  keyword->setData(BUILT_KW_ROLE, kw);
  // Keeping the whole rule lets members without a column survive a save. The default argument is
  // JSON null, so a new row gets no such data, and rules_from_table() knows it as fresh by that.
  if (stored.is_object()) keyword->setData(STORED_ROLE, QString::fromStdString(stored.dump()));
  table->setItem(r, 1, keyword);

  auto* dir = new QComboBox;
  dir->setObjectName(QStringLiteral("CellCombo"));
  dir->addItems(DIRECTIONS);
  dir->setItemData(1, QColor(theme::CREDIT), Qt::ForegroundRole);
  dir->setItemData(2, QColor(theme::DEBIT), Qt::ForegroundRole);
  connect(dir, &QComboBox::currentTextChanged, dir, [dir](const QString& text) { tint(dir, text); });
  dir->setCurrentText(direction_label(direction));
  // A box that already stands at Both sends no signal when Both is selected, so the first colour
  // has to be set by hand.
  tint(dir, dir->currentText());
  // Taken after the selection, so it is the label shown and not the stored spelling: a rule with
  // "IN" is built as In and counts as unedited.
  dir->setProperty(BUILT_PROPERTY, dir->currentText());
  connect(dir, &QComboBox::currentIndexChanged, this, [this] { mark_dirty(); });
  table->setCellWidget(r, 2, dir);

  auto* led = new QTableWidgetItem(ledger);
  led->setData(BUILT_ROLE, ledger);
  table->setItem(r, 3, led);

  // A voucher type of the company's own (say "Bank Contra") stays what it is.
  auto* vch = new QComboBox;
  vch->setObjectName(QStringLiteral("CellCombo"));
  vch->addItems(VOUCHER_TYPES);
  // The comparison minds letter case: a stored "payment" is not Payment, so it becomes a sixth
  // entry and is selected as it stands. Without that entry setCurrentText() would find nothing and
  // leave the box at Auto.
  if (!vt.isEmpty() && !VOUCHER_TYPES.contains(vt)) vch->addItem(vt);
  vch->setCurrentText(vt.isEmpty() ? QStringLiteral("Auto") : vt);
  vch->setProperty(BUILT_PROPERTY, vch->currentText());
  connect(vch, &QComboBox::currentIndexChanged, this, [this] { mark_dirty(); });
  table->setCellWidget(r, 4, vch);

  auto* grp = new QTableWidgetItem(group);
  grp->setData(BUILT_ROLE, group);
  table->setItem(r, 5, grp);

  // The row is judged by the pattern a save would write: the stored one if it has any text,
  // otherwise the escaped keyword.
  const QString pattern = raw_match && !raw_match->isEmpty() ? *raw_match : zel::pyre::escape(kw);
  _assess(r, kw, pattern, direction);
  building_ = was_building;
}

void RulesPage::reload() {
  const QString path = zel::config::learned_path(_prefs.cfg);
  if (dirty_) {
    // Coming back to the same, unchanged file keeps the work in progress.
    if (path == loaded_path_ && file_bytes(path) == loaded_bytes_) return;
    // Yes writes to loaded_path_, the file the table was read from, because the current client may
    // be another one by now. After a failed read nothing is written, so that file keeps its
    // content.
    if (services::prompts().ask_yes_no(this, QStringLiteral("Rules"),
                                   QStringLiteral("Your changes to the rules are not saved yet.\n\nSave them now? "
                                                  "No drops them."),
                                   QMessageBox::Yes) &&
        !load_failed_)
      write_rules(loaded_path_, rules_from_table());
    dirty_ = false;
  }

  const Json rules = zel::config::load_learned(_prefs.cfg);
  load_failed_ = !zel::config::learned_readable(_prefs.cfg);
  loaded_path_ = path;
  // Kept for the next reload(), which compares them with the file to see whether it was changed
  // outside this table.
  loaded_bytes_ = file_bytes(path);

  building_ = true;
  table->setRowCount(0);
  for (const Json& rule : rules) {
    const QString keyword = member(rule, "keyword");
    const QString match = member(rule, "match");
    const auto active = rule.find("active");
    // A rule with a pattern but no keyword shows the pattern in the keyword column. A missing
    // active member means the rule is on.
    _append(keyword.isEmpty() ? match : keyword, member(rule, "direction"), member(rule, "ledger"),
            member(rule, "vch_type"), member(rule, "group"), match,
            active == rule.end() || zel::config::truth(*active), rule);
  }
  building_ = false;
  dirty_ = false;
  // Counts the rules read from the file and not the rows, so the number stays as it is while rows
  // are being added.
  saved_rules_ = rules.size();
  _count_line();
}

void RulesPage::_count_line() {
  const auto configured = _prefs.cfg.find("_config_rules");
  const std::size_t builtin = configured != _prefs.cfg.end() && configured->is_array() ? configured->size() : 0;
  QString line = load_failed_ ? QStringLiteral("The rules file could not be read - saving is off until it is fixed")
                              : QString::number(saved_rules_) + QStringLiteral(" saved rule(s) \u00B7 ") +
                                    QString::number(builtin) + QStringLiteral(" built-in in config.yaml");
  int flagged = 0;
  for (int r = 0; r < table->rowCount(); ++r)
    if (const QTableWidgetItem* check = table->item(r, 7); check && check->data(Qt::UserRole).toBool()) ++flagged;
  if (flagged > 0) line += QStringLiteral(" \u00B7 ") + QString::number(flagged) + QStringLiteral(" need checking");
  if (dirty_) line += QStringLiteral(" \u00B7 changes not saved yet");
  count->setText(line);
  // The new text may be wider or narrower than the last one, so the bar's arrangement is worked
  // out again.
  _arrange_bar();
}

void RulesPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  _arrange_bar();
}

void RulesPage::_arrange_bar() {
  if (!_bar) return;
  const QMargins margins = _bar->contentsMargins();
  // The width one row needs. With margins of 12, a text of 500, spacing of 8 and buttons of 620 it
  // is 12 + 500 + 8 + 620 + 12 = 1152: a panel of 1200 keeps one row, a panel of 1100 puts the
  // count above the buttons.
  const int beside = margins.left() + count->fontMetrics().horizontalAdvance(count->text()) + _bar->spacing() +
                     _actions->minimumSize().width() + margins.right();
  const auto direction = beside <= _panel->width() ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
  if (_bar->direction() != direction) _bar->setDirection(direction);
}

Json RulesPage::rules_from_table() const {
  Json rules = Json::array();
  for (int r = 0; r < table->rowCount(); ++r) {
    const QTableWidgetItem* kw_item = table->item(r, 1);
    const QString kw = cell_text(table, r, 1).trimmed();
    const QString ledger = cell_text(table, r, 3).trimmed();
    const QVariant stored_text = kw_item ? kw_item->data(STORED_ROLE) : QVariant();
    // A fresh row has no stored rule behind it, so its cells decide everything. For a loaded row,
    // an unedited column leaves the stored member untouched, whatever form it has.
    const bool fresh = !stored_text.isValid() || stored_text.isNull();
    Json rule = fresh ? Json::object() : Json::parse(stored_text.toString().toStdString());
    if (kw.isEmpty()) continue;
    // A stored rule that never had a ledger (a "skip" rule, say) keeps none.
    const bool ledger_kept = !fresh && !edited(table, r, 3);
    if (ledger.isEmpty() && !ledger_kept) continue;

    const QString raw = kw_item->data(RAW_MATCH_ROLE).toString();
    const QString built = kw_item->data(BUILT_KW_ROLE).toString();
    // The stored pattern holds as long as the keyword is unchanged. A rule with match "NEFT.*ACME"
    // and keyword "ACME" keeps that pattern when just its ledger is edited; change the keyword to
    // "ACME LTD" and the pattern becomes the escaped new keyword.
    rule["match"] = (!raw.isEmpty() && kw == built.trimmed() ? raw : zel::pyre::escape(kw)).toStdString();
    if (fresh || kw != built.trimmed() || member(rule, "keyword").isEmpty()) rule["keyword"] = kw.toStdString();
    if (!ledger_kept) rule["ledger"] = ledger.toStdString();

    if (const QComboBox* dir = box_at(table, r, 2); fresh || box_edited(dir)) {
      const QString d = dir->currentText().toLower();
      // Both is stored as the absence of a direction, as Auto is for the voucher type and an empty
      // cell for the group.
      if (d == u"in" || d == u"out") rule["direction"] = d.toStdString();
      else rule.erase("direction");
    }
    if (const QComboBox* vch = box_at(table, r, 4); fresh || box_edited(vch)) {
      if (vch->currentText() != u"Auto") rule["vch_type"] = vch->currentText().toStdString();
      else rule.erase("vch_type");
    }
    if (fresh || edited(table, r, 5)) {
      const QString group = cell_text(table, r, 5).trimmed();
      if (!group.isEmpty()) rule["group"] = group.toStdString();
      else rule.erase("group");
    }
    const QTableWidgetItem* on = table->item(r, 0);
    const bool checked = on->checkState() == Qt::Checked;
    // On is written as a missing active member and off as false. An untouched tick leaves the
    // member alone, so a stored true stays in the file.
    if (fresh || checked != on->data(BUILT_ROLE).toBool()) {
      if (checked) rule.erase("active");
      else rule["active"] = false;
    }
    rules.push_back(std::move(rule));
  }
  return rules;
}

void RulesPage::write_rules(const QString& path, const Json& rules) {
  QString aside;
  if (path == zel::config::learned_path(_prefs.cfg)) {
    aside = zel::config::save_learned(_prefs.cfg, rules);
  } else {
    // The rules of the client the page showed before a switch.
    zel::config::Map previous = _prefs.cfg;
    // The path is changed in a copy, so _prefs.cfg goes on pointing at the current client's file.
    previous["_learned_path"] = path.toStdString();
    aside = zel::config::save_learned(previous, rules);
  }
  if (!aside.isEmpty())
    services::prompts().warning(this, QStringLiteral("Korvane"),
                            QStringLiteral("The saved rules file held entries that are not rules (edited by hand, or "
                                           "damaged). The rules were saved; the file as it was was kept as:\n") +
                                QDir::toNativeSeparators(aside));
}

void RulesPage::save() {
  if (load_failed_) {
    _notices.error(QStringLiteral("The rules file could not be read, so saving now would replace the rules it "
                               "holds:\n") +
                loaded_path_ + QStringLiteral("\n\nRepair or remove the file, then open this page again."));
    return;
  }
  const Json rules = rules_from_table();
  // loaded_path_ is empty until reload() has run once, and then the current client's file is used.
  write_rules(loaded_path_.isEmpty() ? zel::config::learned_path(_prefs.cfg) : loaded_path_, rules);
  // Cleared before reload(), which would otherwise find changed bytes in the file and ask about
  // edits that were just written.
  dirty_ = false;
  reload();
  _notices.toast(QString::number(rules.size()) +
                        QStringLiteral(" rule(s) saved. They apply the next time a statement is analysed."));
  emit changed();
}

void RulesPage::add_row() {
  _append({}, {}, {}, {}, {});
  // _append() holds building_ while it fills the row, so adding one does not mark the table as
  // changed by itself.
  dirty_ = true;
  _count_line();
  table->scrollToBottom();
  table->setCurrentCell(table->rowCount() - 1, 1);
  table->editItem(table->item(table->rowCount() - 1, 1));
}

void RulesPage::delete_selected() {
  QSet<int> picked;
  for (const QTableWidgetItem* item : table->selectedItems()) picked.insert(item->row());
  // selectedItems() leaves out cells without an item, such as the two combo box columns, so the
  // indexes are gathered as well. The set reduces the cells of a row to one number.
  for (const QModelIndex& index : table->selectionModel()->selectedIndexes()) picked.insert(index.row());
  if (picked.isEmpty()) return;
  std::vector<int> doomed(picked.begin(), picked.end());
  // Highest row first, since removing a row moves those below it up. With rows 2 and 5 picked, 5
  // goes first and 2 still means the same rule; the other way round, the rule at 5 would have
  // moved to 4.
  std::sort(doomed.rbegin(), doomed.rend());
  if (!services::prompts().ask_yes_no(this, QStringLiteral("Delete rules"),
                                  QStringLiteral("Delete ") + QString::number(doomed.size()) +
                                      QStringLiteral(" rule(s)? Lines already mapped keep their ledger."),
                                  QMessageBox::NoButton))
    return;
  for (int r : doomed) table->removeRow(r);
  // The answer above was the decision: the rules file follows at once, so a
  // deleted rule never comes back after a restart.
  dirty_ = true;
  // With an unreadable file the deletion stays in the table, and dirty_ makes the count line show
  // it as not saved.
  if (load_failed_) {
    _count_line();
    return;
  }
  // This writes the whole table, so other edits waiting in it are stored along with the deletion.
  save();
  _notices.toast(QString::number(doomed.size()) + QStringLiteral(" rule(s) deleted."));
}

}  // namespace app::pages
