/*
 * Keeps the list of recently opened statements, writing the open statement's progress into the
 * settings and rebuilding the start screen's rows from them. _note_progress takes its figures from
 * the line table, saves them and then has _fill_recent draw the rows afresh, so record and list
 * stay in step. _fill_recent looks for a draft under the content key that _recent_key caches. A
 * click on a row goes to _open_recent, which restores the client before it loads the file.
 */
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/document/document.h"
#include "app/opening/statement_file.h"
#include "app/opening/opening.h"
#include "app/installation/paths.h"
#include "app/rows/counted.h"
#include "app/rows/rows.h"
#include "app/services/clock.h"
#include "app/services/preferences.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/workspace/workspace.h"
#include "zel/pipeline/session.h"

// The remembered statements: the progress note that records the open
// statement, and the start screen's list of the newest ones.
namespace app::opening {

namespace {

using Json = nlohmann::ordered_json;

constexpr int RECENT_SHOWN = 5;

// A key that is missing or holds something other than a string gives an empty text, so a damaged
// entry shows less instead of throwing.
QString text_of(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

// Only a JSON integer counts; a missing key, a fraction or a number kept as text gives 0.
long long count_of(const Json& entry, const char* key) {
  const auto it = entry.find(key);
  return it != entry.end() && it->is_number_integer() ? it->get<long long>() : 0;
}

// "Sample Bank ••34X9": the bank and the account number's last four letters
// or digits, each left out when unknown.
QString bank_label(const zel::models::Statement& st) {
  QString label = st.bank == QLatin1String("UNKNOWN") ? QString() : st.bank;
  QString acct;
  // Separators go before the cut, so "10/55-7 21" becomes "1055721" and shows as "••5721". With an
  // unknown bank the label starts with a blank, which the final trim removes.
  for (const QChar c : st.account_no)
    if (c.isLetterOrNumber()) acct += c;
  if (!acct.isEmpty()) label += QStringLiteral(" ••") + acct.right(4);
  return label.trimmed();
}

// Mouse events fall through the label to the row button under it, so a click on the text still
// opens the statement.
QLabel* passing_label(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAttribute(Qt::WA_TransparentForMouseEvents, true);
  return label;
}

}  // namespace

// Does nothing until there is a session and a non-empty path. Without a line table model the
// counts stay 0.
void Opening::_note_progress() {
  if (!_document.session() || !_document.pdf() || _document.pdf()->isEmpty()) return;
  long long lines = 0;
  long long done = 0;
  // A statement is done, in the batch and in the recent list alike, once
  // every line is in Tally or was kept out of posting on purpose.
  long long settled = 0;
  if (_line_table.model()) {
    const rows::Done progress = _line_table.model()->done();
    lines = progress.lines;
    done = progress.done;
    settled = _line_table.model()->settled();
  }
  // The kept batch is written again only when the file's state moved.
  bool batch_moved = false;
  const auto in_batch = _batch_state.find(*_document.pdf());
  if (in_batch != _batch_state.end()) {
    // With 40 lines, 40 settled gives "done", 12 gives "partly" and 0 gives "opened". The test for
    // lines above 0 keeps a statement without lines from counting as done, since 0 settled would
    // equal 0 lines.
    const QString state = lines > 0 && settled == lines ? QStringLiteral("done")
                          : settled > 0                 ? QStringLiteral("partly")
                                                        : QStringLiteral("opened");
    // So is the batch left on another of its statements.
    batch_moved = state != in_batch->second || _batch_kept_open != *_document.pdf();
    in_batch->second = state;
  }
  workspace::note_recent(_prefs.settings, *_document.pdf(), services::app_clock().now(), static_cast<int>(lines),
                         static_cast<int>(done),
                         {{QStringLiteral("settled"), settled},
                          {QStringLiteral("bank"), bank_label(_document.session()->statement).toStdString()},
                          {QStringLiteral("company"), _tally.company_name().toStdString()},
                          {QStringLiteral("ledger"), _document.session()->bank_ledger().toStdString()},
                          {QStringLiteral("out_dir"), _document.session()->out_dir.toStdString()}});
  _prefs.save();
  _fill_recent();
  if (batch_moved)
    _batch_changed();
  else
    _batch_button();
}

QString Opening::_recent_key(const QString& path) {
  const QFileInfo info(path);
  const qint64 size = info.size();
  const QDateTime modified = info.lastModified();
  // A new path gets an empty stamp here, whose empty key forces the first hash. After that the
  // file is read again only when its size or modification time differs, which keeps refills of the
  // list cheap.
  KeyStamp& stamp = _recent_keys[path];
  if (stamp.key.isEmpty() || stamp.size != size || stamp.modified != modified)
    stamp = KeyStamp{size, modified, file_key(path)};
  return stamp.key;
}

void Opening::_fill_recent() {
  if (!_recent_rows) return;
  // takeAt hands over the layout item, which is deleted here, while its widget goes through
  // deleteLater: a refill that runs from inside a row's own click must not destroy the button
  // still sending the signal.
  while (QLayoutItem* item = _recent_rows->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    delete item;
  }
  std::vector<Json> shown;
  for (const Json& entry : workspace::history(_prefs.settings)) {
    // The limit counts files that still exist, so when two of the first five are gone the next two
    // move up.
    if (static_cast<int>(shown.size()) == RECENT_SHOWN) break;
    if (QFileInfo(text_of(entry, "path")).isFile()) shown.push_back(entry);
  }
  if (_recent_box) _recent_box->setVisible(!shown.empty());

  const QDir drafts(QDir(paths::data_dir()).filePath(QStringLiteral("drafts")));
  for (const Json& entry : shown) {
    const QString path = text_of(entry, "path");
    auto* row = new widgets::RowButton;
    row->setObjectName(QStringLiteral("RecentRow"));
    row->setCursor(Qt::PointingHandCursor);
    row->setToolTip(path);
    row->setMinimumHeight(58);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(8, 6, 8, 6);

    QStringList details;
    if (const QString bank = text_of(entry, "bank"); !bank.isEmpty()) details << bank;
    const QString company_text = text_of(entry, "company");
    const QString who = company_text.isEmpty() ? text_of(entry, "client") : company_text;
    if (!who.isEmpty()) details << who;
    details << rows::counted(count_of(entry, "lines"), u"transaction");
    if (const QString opened = text_of(entry, "opened"); !opened.isEmpty()) details << opened;
    // File, bank and client names come from outside: shown as typed.
    auto* name = passing_label(QStringLiteral("<b>") + QFileInfo(path).fileName().toHtmlEscaped() +
                                   QStringLiteral("</b><br><span style='color:") + theme::MUTED +
                                   QStringLiteral("'>") + details.join(QStringLiteral(" · ")).toHtmlEscaped() +
                                   QStringLiteral("</span>"),
                               row);
    name->setTextFormat(Qt::RichText);
    // The width hint is ignored so that a long file name is clipped instead of pushing the chip
    // and the open label out of the row.
    name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(name, 1);

    const auto [chip_text, key] = workspace::state(entry);
    auto* chip = passing_label(chip_text, row);
    chip->setTextFormat(Qt::PlainText);
    QString fg = theme::TEXT;
    QString bg = theme::CHIP_BG;
    if (const auto* look = theme::STATUS.find(key)) {
      fg = look->fg;
      bg = look->bg;
    }
    chip->setStyleSheet(QStringLiteral("color:") + fg + QStringLiteral(";background:") + bg +
                        QStringLiteral(";border-radius:9px;padding:2px 10px;font-weight:600;"));
    h->addWidget(chip);
    h->addSpacing(12);

    bool has_draft = false;
    // A failure while the key is worked out costs only the draft hint, not the row.
    try {
      has_draft = QFileInfo::exists(drafts.filePath(_recent_key(path) + QStringLiteral(".json")));
    } catch (...) {
      has_draft = false;
    }
    auto* open = passing_label(has_draft ? QStringLiteral("Open draft ›") : QStringLiteral("Open ›"), row);
    open->setToolTip(has_draft ? QStringLiteral("Your mappings and corrections are kept") : QString());
    open->setStyleSheet(QStringLiteral("color:") + theme::LEDGER + QStringLiteral(";font-weight:600;"));
    h->addWidget(open);

    // The entry is captured by value because the shown list ends with this method while the button
    // lives on.
    connect(row, &QPushButton::clicked, this, [this, entry] { _open_recent(entry); });
    _recent_rows->addWidget(row);
  }
}

void Opening::_open_recent(const Json& entry) {
  const QString cid = text_of(entry, "cid");
  const QString current = text_of(_prefs.settings, "client");
  if (!cid.isEmpty() && cid != current) {
    QComboBox* clients = _tally.client_box();
    const int at = clients->findData(cid);
    // A client no longer in the box gives -1, and the statement then opens under the current
    // client.
    if (at >= 0) {
      clients->setCurrentIndex(at);
      _tally.on_client();
    }
  }
  load_pdf(text_of(entry, "path"));
}

}  // namespace app::opening
