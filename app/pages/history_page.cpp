/*
 * Shows the remembered statements as a filterable table and opens or forgets the chosen one.
 * reload rebuilds the client filter and calls _fill, which gathers the matching entries into rows
 * and draws one table line for each. Table line i shows rows[i], and _current relies on that to
 * turn the selection back into an entry. The constructor only lays out the page and lists nothing.
 * Opening an entry restores its client first and then hands the path to Opening::load_pdf.
 */
#include "app/pages/history_page.h"

#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "app/opening/opening.h"
#include "app/pages/page_header.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/workspace/workspace.h"
#include "zel/config/config.h"

namespace app::pages {

namespace {

// A missing key gives an empty text, so an entry lacking a field still gets its row.
QString text_at(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it == entry.end() ? QString() : zel::config::text_of(*it);
}

// A hand-edited count that is not a whole number counts as 0.
long long count_at(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  if (it == entry.end()) return 0;
  if (it->is_number_integer()) return it->get<long long>();
  // A count stored as text still counts: "12" gives 12, while "12a" fails to parse and gives 0.
  bool ok = false;
  const long long n = zel::config::text_of(*it).trimmed().toLongLong(&ok);
  return ok ? n : 0;
}

QTableWidgetItem* cell(const QString& text) { return new QTableWidgetItem(text); }

QTableWidgetItem* number_cell(long long n) {
  auto* item = cell(QString::number(n));
  item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  return item;
}

}  // namespace

// Other code goes by these positions: the column widths in the constructor and the setItem calls
// in _fill, so moving a heading means changing all three.
const QStringList HistoryPage::COLS = {QStringLiteral("Opened"),  QStringLiteral("Client"), QStringLiteral("Statement"),
                                       QStringLiteral("Bank"),    QStringLiteral("Company"), QStringLiteral("Lines"),
                                       QStringLiteral("Done"),    QStringLiteral("Status")};

HistoryPage::HistoryPage(services::Preferences& prefs, services::Shell& shell, tally_session::TallySession& tally,
    opening::Opening& opening)
    : _prefs(prefs), _shell(shell), _tally(tally), _opening(opening) {
  setObjectName(QStringLiteral("Page"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 24);
  layout->setSpacing(14);
  layout->addWidget(page_header(QStringLiteral("History"),
                                QStringLiteral("Statements you opened before and how far each one got. Double-click "
                                               "(or Enter) to open again - your mappings and corrections are kept.")));

  const auto [panel, body, bar] = tool_panel();
  bar->addWidget(new QLabel(QStringLiteral("Client")));
  who = new QComboBox;
  who->setMinimumWidth(220);
  bar->addWidget(who);
  find = new QLineEdit;
  find->setPlaceholderText(QStringLiteral("Search file name"));
  find->setClearButtonEnabled(true);
  bar->addWidget(find, 1);
  count = new QLabel;
  count->setObjectName(QStringLiteral("Muted"));
  bar->addWidget(count);
  auto* remove = widgets::button(QStringLiteral("Remove from list"));
  auto* open = widgets::button(QStringLiteral("Open"), {.primary = true});
  bar->addWidget(remove);
  bar->addWidget(open);

  table = new QTableWidget(0, static_cast<int>(COLS.size()));
  table->setHorizontalHeaderLabels(COLS);
  table->setSelectionBehavior(QAbstractItemView::SelectRows);
  table->setSelectionMode(QAbstractItemView::SingleSelection);
  table->setEditTriggers(QAbstractItemView::NoEditTriggers);
  table->verticalHeader()->hide();
  // Sorting by a heading would reorder the table but not rows, and _current would then return the
  // wrong entry.
  table->setSortingEnabled(false);
  QHeaderView* header = table->horizontalHeader();
  // The file name keeps a readable width and its heading whole; a narrow
  // window scrolls the table sideways, the status taking any room left.
  header->setSectionResizeMode(QHeaderView::Interactive);
  header->setStretchLastSection(true);
  const std::pair<int, int> widths[] = {{0, 130}, {1, 150}, {2, 220}, {3, 150}, {4, 170}, {5, 70}, {6, 70}, {7, 140}};
  for (const auto& [column, width] : widths) table->setColumnWidth(column, width);
  // A whole time stamp shows in the first column.
  const int stamp = table->fontMetrics().horizontalAdvance(QStringLiteral("00-00-0000 00:00"));
  // A stamp 100 pixels wide gives 140; one of 80 would give 120, so the minimum of 130 applies.
  table->setColumnWidth(0, std::max(130, stamp + 40));
  table->setWordWrap(false);
  body->addWidget(table, 1);
  layout->addWidget(panel, 1);

  connect(who, &QComboBox::currentIndexChanged, this, [this] { _fill(); });
  connect(find, &QLineEdit::textChanged, this, [this] { _fill(); });
  connect(table, &QTableWidget::doubleClicked, this, [this] { open_selected(); });
  connect(remove, &QPushButton::clicked, this, [this] { forget(); });
  connect(open, &QPushButton::clicked, this, [this] { open_selected(); });
  // Key presses go to the table while it has the focus, so the page sees Return and Enter through
  // this filter.
  table->installEventFilter(this);
}

void HistoryPage::reload() {
  // Read before clear() empties the box, so that the filter chosen on an earlier visit can be put
  // back.
  const QVariant noted = who->currentData();
  // Clearing and adding items changes the current index, and each change would run _fill on a
  // half-built filter. The one call after unblocking replaces them.
  who->blockSignals(true);
  who->clear();
  who->addItem(QStringLiteral("All clients"));
  // This item carries an empty string, while "All clients" carries no data at all. _fill tells
  // them apart by isValid(): the first matches entries without a client, the second skips the
  // client test.
  who->addItem(QStringLiteral("(no client)"), QString());
  for (const auto& [id, client] : workspace::clients(_prefs.settings).items()) {
    const QString cid = QString::fromStdString(id);
    who->addItem(workspace::display_name(cid, client, true), cid);
  }
  int index = -1;
  // An earlier choice goes before the current client; an id no longer in the box falls back to
  // "All clients".
  if (noted.isValid()) index = who->findData(noted);
  else if (const QString current = text_at(_prefs.settings, "client"); !current.isEmpty())
    index = who->findData(current);
  who->setCurrentIndex(index < 0 ? 0 : index);
  who->blockSignals(false);
  _fill();
}

void HistoryPage::_fill() {
  const QVariant chosen = who->currentData();
  const QString needle = find->text().trimmed().toLower();
  rows.clear();
  for (Json& entry : workspace::history(_prefs.settings)) {
    if (chosen.isValid() && chosen.toString() != text_at(entry, "cid")) continue;
    // Only the file name is searched, in lower case on both sides, so a match in the folder part
    // does not count.
    if (!needle.isEmpty() && !QFileInfo(text_at(entry, "path")).fileName().toLower().contains(needle)) continue;
    rows.push_back(std::move(entry));
  }

  table->setRowCount(static_cast<int>(rows.size()));
  for (int i = 0; i < static_cast<int>(rows.size()); ++i) {
    const Json& entry = rows[static_cast<std::size_t>(i)];
    const QString path = text_at(entry, "path");
    const auto [status, key] = workspace::state(entry);
    table->setItem(i, 0, cell(text_at(entry, "opened")));
    table->setItem(i, 1, cell(text_at(entry, "client")));
    auto* name = cell(QFileInfo(path).fileName());
    name->setToolTip(path);
    table->setItem(i, 2, name);
    table->setItem(i, 3, cell(text_at(entry, "bank")));
    table->setItem(i, 4, cell(text_at(entry, "company")));
    table->setItem(i, 5, number_cell(count_at(entry, "lines")));
    table->setItem(i, 6, number_cell(count_at(entry, "done")));
    auto* state = cell(status);
    if (const theme::StatusLook* look = theme::STATUS.find(key)) state->setForeground(QColor(look->fg));
    table->setItem(i, 7, state);
  }
  count->setText(QString::number(rows.size()) + QStringLiteral(" statement(s)"));
  // A row is chosen at once so that Open, Remove and Enter have something to act on; after a
  // removal this is the first row again.
  if (!rows.empty()) table->selectRow(0);
}

// Returns a copy, which stays good if rows is refilled while the caller works on it. Gives nothing
// when no row is current.
std::optional<Json> HistoryPage::_current() const {
  const int r = table->currentRow();
  if (r < 0 || r >= static_cast<int>(rows.size())) return std::nullopt;
  return rows[static_cast<std::size_t>(r)];
}

void HistoryPage::open_selected() {
  const std::optional<Json> entry = _current();
  if (!entry) return;
  const QString path = text_at(*entry, "path");
  // Checked before the client changes, so a missing file leaves client and page as they were.
  if (!QFileInfo::exists(path)) {
    services::prompts().info(this, QStringLiteral("History"), QStringLiteral("This file is no longer there:\n") + path);
    return;
  }
  // The statement opens under the client it was recorded for, as a choice in
  // the client box would make it; a client removed since stays unchosen.
  const QString cid = text_at(*entry, "cid");
  if (!cid.isEmpty() && cid != text_at(_prefs.settings, "client")) {
    QComboBox* clients = _tally.client_box();
    const int index = clients->findData(cid);
    if (index >= 0) {
      clients->setCurrentIndex(index);
      _tally.on_client();
    }
  }
  _shell.nav(0);
  _opening.load_pdf(path);
}

void HistoryPage::forget() {
  const std::optional<Json> entry = _current();
  if (!entry) return;
  // The record is named by client id and path together, not by its place in the list, which a
  // filter changes.
  workspace::forget(_prefs.settings, text_at(*entry, "cid"), text_at(*entry, "path"));
  _prefs.save();
  _fill();
}

bool HistoryPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == table && event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      open_selected();
      // True keeps the key from the table, which would otherwise handle it as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

}  // namespace app::pages
