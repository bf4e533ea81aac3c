/*
 * Edits a map of clients held in the caller's settings, through a list on the left and a form on
 * the right. Selecting a row runs _show, which fills the form and the recent statements from the
 * entry; saving writes the form back and refills the list, which selects the row again. Rows are
 * tied to clients by the id in Qt::UserRole, so two clients may share a name. Choosing a client,
 * or opening a recent statement that exists, goes through _save, stores the id under "client" and
 * accepts.
 */
#include "app/dialogs/clients_dialog.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

#include "app/services/prompts.h"
#include "app/widgets/buttons.h"
#include "app/workspace/workspace.h"

namespace app::dialogs {

using Json = nlohmann::ordered_json;

namespace {

// Gives an empty string for a non-object record, a missing key or a value that is not a string, so
// settings of an odd shape do not throw here.
QString text_member(const Json& record, const char* key) {
  if (!record.is_object()) return {};
  const auto it = record.find(key);
  return it != record.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

QString count_text(const Json& record, const char* key) {
  const auto it = record.find(key);
  if (it == record.end() || !it->is_number()) return QStringLiteral("0");
  return QString::number(it->get<long long>());
}

// A count of 0 or none hides the progress part in recent_text, so no "0 of 0 done" is shown.
bool has_lines(const Json& record) {
  const auto it = record.find("lines");
  return it != record.end() && it->is_number() && it->get<long long>() != 0;
}

}  // namespace

ClientsDialog::ClientsDialog(Json& settings_map, const QStringList& company_names, QWidget* parent)
    : QDialog(parent), settings(settings_map), companies(company_names) {
  setWindowTitle(QStringLiteral("Clients"));
  setMinimumSize(720, 460);
  workspace::clients(settings);

  auto* columns = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* heading = new QLabel(QStringLiteral("Clients"));
  heading->setObjectName(QStringLiteral("H2"));
  left->addWidget(heading);
  list = new QListWidget;
  left->addWidget(list, 1);
  auto* buttons = new QHBoxLayout;
  auto* add = widgets::button(QStringLiteral("Add"));
  auto* remove = widgets::button(QStringLiteral("Remove"));
  buttons->addWidget(add);
  buttons->addWidget(remove);
  left->addLayout(buttons);
  columns->addLayout(left, 1);

  auto* right = new QVBoxLayout;
  auto* form = new QFormLayout;
  name = new QLineEdit;
  company = new QComboBox;
  // Editable so that a company absent from the list can be typed; NoInsert keeps such text out of
  // the drop-down.
  company->setEditable(true);
  company->setInsertPolicy(QComboBox::NoInsert);
  company->addItem(QString());
  company->addItems(companies);
  folder = new QLineEdit;
  auto* browse = widgets::button(QStringLiteral("Browse\u2026"));
  auto* folder_row = new QHBoxLayout;
  folder_row->addWidget(folder, 1);
  folder_row->addWidget(browse);
  form->addRow(QStringLiteral("Client name"), name);
  form->addRow(QStringLiteral("Tally company"), company);
  form->addRow(QStringLiteral("Statements folder"), folder_row);
  right->addLayout(form);
  auto* save = widgets::button(QStringLiteral("Save client"), {.primary = true});
  right->addWidget(save, 0, Qt::AlignRight);
  auto* recent_label = new QLabel(QStringLiteral("Recent statements (click to open)"));
  recent_label->setObjectName(QStringLiteral("Muted"));
  right->addWidget(recent_label);
  recent = new QListWidget;
  right->addWidget(recent, 1);
  auto* use = widgets::button(QStringLiteral("Work on this client"), {.primary = true});
  right->addWidget(use, 0, Qt::AlignRight);
  columns->addLayout(right, 2);

  // A click on a list row must not also press a default button.
  for (QPushButton* b : {add, remove, browse, save, use}) b->setAutoDefault(false);

  // Connected before _fill() below, so that its first setCurrentRow runs _show and fills the form.
  connect(list, &QListWidget::currentRowChanged, this, [this] { _show(); });
  connect(add, &QPushButton::clicked, this, [this] { _add(); });
  connect(remove, &QPushButton::clicked, this, [this] { _remove(); });
  connect(browse, &QPushButton::clicked, this, [this] { _pick(); });
  connect(save, &QPushButton::clicked, this, [this] { _save(); });
  connect(use, &QPushButton::clicked, this, [this] { _use(); });
  connect(recent, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { _open(item); });
  connect(recent, &QListWidget::itemActivated, this, [this](QListWidgetItem* item) { _open(item); });

  _fill();
}

QStringList ClientsDialog::_ids() const {
  QStringList ids;
  for (const auto& [id, entry] : workspace::clients(settings).items()) ids << QString::fromStdString(id);
  return ids;
}

// Rebuilds the list and selects the given id, else the settings' current client, else the first
// row. _ids() walks the same map in the same order, so an index there is a row here.
void ClientsDialog::_fill(const QString& select) {
  list->clear();
  for (const auto& [id, entry] : workspace::clients(settings).items()) {
    const QString cid = QString::fromStdString(id);
    auto* item = new QListWidgetItem(workspace::display_name(cid, entry));
    item->setData(Qt::UserRole, cid);
    list->addItem(item);
  }
  const QString wanted = !select.isEmpty() ? select : text_member(settings, "client");
  const int row = _ids().indexOf(wanted);
  if (row >= 0)
    list->setCurrentRow(row);
  else if (list->count() > 0)
    list->setCurrentRow(0);
}

std::optional<QString> ClientsDialog::_cid() const {
  const QListWidgetItem* item = list->currentItem();
  if (!item) return std::nullopt;
  return item->data(Qt::UserRole).toString();
}

void ClientsDialog::_show() {
  Json empty = Json::object();
  const auto cid = _cid();
  Json& map = workspace::clients(settings);
  // contains() comes first because operator[] on this map would add a null entry for an unknown
  // id.
  const bool known = cid && map.contains(cid->toStdString()) && map[cid->toStdString()].is_object();
  Json& entry = known ? map[cid->toStdString()] : empty;
  name->setText(text_member(entry, "name"));
  company->setEditText(text_member(entry, "company"));
  folder->setText(text_member(entry, "folder"));
  recent->clear();
  // With no usable entry the fields were filled from empty and end up blank.
  if (!known) return;
  // The result is stored back, so merely showing a client can change settings.
  entry["recent"] = workspace::_dedupe(entry.contains("recent") ? entry["recent"] : Json());
  for (const Json& record : entry["recent"]) {
    const QString path = text_member(record, "path");
    auto* item = new QListWidgetItem(recent_text(record));
    item->setData(Qt::UserRole, path);
    item->setToolTip(path);
    recent->addItem(item);
  }
}

QString ClientsDialog::recent_text(const Json& record) {
  const QString path = text_member(record, "path");
  // Both separators count whatever the platform: in "C:\Bank\may.pdf" the last slash is -1 and the
  // last backslash 7, so the name starts at 8. With neither, -1 + 1 = 0 keeps the whole text.
  const QString file = path.mid(std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1);
  QString text = file + QStringLiteral("   \u00B7  ") + text_member(record, "opened");
  if (has_lines(record))
    text += QStringLiteral("  \u00B7  ") + count_text(record, "done") + QStringLiteral(" of ") +
            count_text(record, "lines") + QStringLiteral(" done");
  if (!QFileInfo::exists(path)) text += QStringLiteral("   \u00B7  file moved / deleted");
  return text;
}

void ClientsDialog::_pick() {
  const QString start = folder->text().isEmpty() ? QDir::homePath() : folder->text();
  const QString chosen =
      services::prompts().folder(this, {.title = QStringLiteral("Statements folder"), .folder = start});
  // A cancelled choice is empty and leaves the field as it was. The chosen folder reaches the
  // settings when _save runs.
  if (!chosen.isEmpty()) folder->setText(QDir::toNativeSeparators(chosen));
}

// The entry goes into settings at once under a placeholder name, before any save; the name is then
// selected so that typing replaces it.
void ClientsDialog::_add() {
  const QString id = workspace::new_id(QStringLiteral("new client"), workspace::taken_ids(settings));
  workspace::clients(settings)[id.toStdString()] = Json{{"name", "New client"}, {"company", ""}, {"folder", ""},
                                             {"recent", Json::array()}};
  _fill(id);
  name->setFocus();
  name->selectAll();
}

void ClientsDialog::_remove() {
  const auto cid = _cid();
  if (!cid) return;
  if (!services::prompts().ask_yes_no(this, QStringLiteral("Remove client"),
                                  QStringLiteral("Remove this client from the list? Its statements and Tally data "
                                                 "are not touched.")))
    return;
  workspace::clients(settings).erase(cid->toStdString());
  // Otherwise "client" would keep an id that has no entry any more.
  if (text_member(settings, "client") == *cid) settings["client"] = "";
  _fill();
}

void ClientsDialog::_save() {
  const QString typed = name->text().trimmed();
  // Nothing selected and nothing typed acts like Add, giving a placeholder client and no warning.
  if (!_cid() && typed.isEmpty()) {
    _add();
    return;
  }
  if (typed.isEmpty()) {
    services::prompts().warning(this, QStringLiteral("Clients"), QStringLiteral("Enter the client's name."));
    return;
  }
  // With no client chosen (an empty list) the typed fields make a new one.
  const QString id = _cid().value_or(workspace::new_id(typed, workspace::taken_ids(settings)));
  Json& entry = workspace::clients(settings)[id.toStdString()];
  if (!entry.is_object()) entry = Json::object();
  entry["name"] = typed.toStdString();
  entry["company"] = company->currentText().trimmed().toStdString();
  entry["folder"] = folder->text().trimmed().toStdString();
  if (!entry.contains("recent")) entry["recent"] = Json::array();
  // Must follow the reads above: selecting the row runs _show, which overwrites the fields.
  _fill(id);
}

// _save comes first, so that a form with a name is stored; with no client selected it also creates
// and selects one, which _cid() then returns.
void ClientsDialog::_use() {
  _save();
  if (const auto cid = _cid()) settings["client"] = cid->toStdString();
  accept();
}

void ClientsDialog::_open(QListWidgetItem* item) {
  if (!item) return;
  // Copied out now, as _use() can rebuild the recent list and delete item.
  const QString path = item->data(Qt::UserRole).toString();
  if (QFileInfo::exists(path)) {
    open_path = path;
    _use();
    return;
  }
  const auto answer = services::prompts().message(
      this, {.icon = QMessageBox::Warning,
             .title = QStringLiteral("Statement not found"),
             .text = QStringLiteral("This statement is no longer at:\n") + path +
                     QStringLiteral("\n\nIt was moved, renamed or deleted. Open it from its new place with Open "
                                    "statement, or remove it from this list."),
             .buttons = QMessageBox::Discard | QMessageBox::Close,
             .labels = {{QMessageBox::Discard, QStringLiteral("Remove from list")}}});
  // Discard is the button relabelled "Remove from list"; closing the message in another way keeps
  // the record.
  if (answer != QMessageBox::Discard) return;
  workspace::forget(settings, _cid().value_or(QString()), path);
  _show();
}

}  // namespace app::dialogs
