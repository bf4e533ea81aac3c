#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/opening/opening.h"
#include "app/opening/batch_file.h"
#include "app/installation/paths.h"
#include "app/rows/counted.h"
#include "app/rows/rows.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/prompts.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/workspace/workspace.h"

// Statement files reach the window by a drop or the Open command; both make
// the files one batch, worked through one after the other.
namespace app::opening {

namespace {

QStringList statement_paths(const QMimeData* data) {
  QStringList out;
  if (!data || !data->hasUrls()) return out;
  for (const QUrl& url : data->urls()) {
    const QString path = url.toLocalFile();
    if (workspace::supported(path)) out << path;
  }
  return out;
}

// Each state's mark in the batch menu and the words its legend gives it.
struct Mark {
  QString state, mark, words;
};
const std::vector<Mark> MARKS = {
    {QStringLiteral("waiting"), QStringLiteral("·"), QStringLiteral("not opened yet")},
    {QStringLiteral("opened"), QStringLiteral("○"), QStringLiteral("opened, nothing posted")},
    {QStringLiteral("partly"), QStringLiteral("◐"), QStringLiteral("partly posted")},
    {QStringLiteral("done"), QStringLiteral("✔"), QStringLiteral("every line done")},
    {QStringLiteral("failed"), QStringLiteral("✖"), QStringLiteral("could not be read")},
};

const Mark& mark_of(const QString& state) {
  for (const Mark& m : MARKS)
    if (m.state == state) return m;
  return MARKS.front();
}

// What the marks stand for, in one line, for the Batch button's tooltip.
QString legend() {
  QStringList parts;
  for (const Mark& m : MARKS) parts << m.mark + QStringLiteral(" ") + m.words;
  return parts.join(QStringLiteral("   "));
}

}  // namespace

void Opening::drag_entered(QDragEnterEvent* event) {
  if (statement_paths(event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
  _drop_hot(true);
}

void Opening::drag_left() { _drop_hot(false); }

void Opening::_drop_hot(bool on) {
  if (!_drop) return;
  _drop->setProperty("hot", on);
  _drop->style()->unpolish(_drop);
  _drop->style()->polish(_drop);
}

void Opening::dropped(QDropEvent* event) {
  _drop_hot(false);
  const QStringList paths = statement_paths(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  _open_files(paths);
}

void Opening::open_pdf() {
  // Work that is all posted, or was only looked at, leaves nothing to lose;
  // work kept in the statement's draft comes back when it is opened again.
  const auto* model = _line_table.model();
  const bool left_to_post = model && model->progress_counts().value(QStringLiteral("mapped")) > 0;
  if (_document.dirty() && left_to_post) {
    _drafts._save_draft();
    if (!_drafts.saved_at()) {
      services::Message m;
      m.icon = QMessageBox::Question;
      m.title = QStringLiteral("Open another statement");
      m.text = QStringLiteral("Your changes to this statement could not be saved, and they have not been posted. "
                              "Open another anyway?");
      m.buttons = QMessageBox::Yes | QMessageBox::No;
      if (services::prompts().message(&_shell.window_widget(), m) != QMessageBox::Yes) return;
    }
  }
  QString folder;
  const auto client = workspace::current(_prefs.settings);
  if (client && !client->folder.isEmpty())
    folder = client->folder;
  else if (_prefs.settings.contains("last_dir") && _prefs.settings["last_dir"].is_string())
    folder = QString::fromStdString(_prefs.settings["last_dir"].get<std::string>());
  else
    folder = QDir::homePath();
  const QStringList files = services::prompts().open_files(
      &_shell.window_widget(), services::FilePrompt{QStringLiteral("Open bank statement(s) - select several for a batch"), folder,
                               workspace::OPEN_FILTER});
  if (files.isEmpty()) return;
  _prefs.settings["last_dir"] = QFileInfo(files.first()).absolutePath().toStdString();
  _prefs.save();
  _open_files(files);
}

void Opening::_open_files(const QStringList& files) {
  if (files.size() != 1 || _batch.size() < 2) {
    start_batch(files);
    return;
  }
  // One file opened while a batch is under way: the batch and its progress
  // stay as they are, to go back to; the file is not made part of it, so a
  // failure to read it names it alone and leads nowhere in the batch.
  const QString& file = files.first();
  if (_batch.contains(file))
    _batch_open(file);
  else
    load_pdf(file);
}

void Opening::start_batch(const QStringList& files) {
  _batch.clear();
  for (const QString& f : files)
    if (!_batch.contains(f)) _batch << f;
  _batch_state.clear();
  for (const QString& f : _batch) _batch_state[f] = QStringLiteral("waiting");
  _batch_changed();
  if (!_batch.isEmpty()) load_pdf(_batch.first());
}

void Opening::_batch_button() {
  if (!_statement_view.b_batch()) return;
  if (_batch.size() < 2) {
    _statement_view.b_batch()->hide();
    return;
  }
  const QString open = _document.pdf().value_or(QString());
  const int position = _document.pdf() ? static_cast<int>(_batch.indexOf(open)) + 1 : 0;
  int done = 0;
  int failed = 0;
  for (const QString& f : _batch) {
    const auto st = _batch_state.find(f);
    if (st == _batch_state.end()) continue;
    if (st->second == QLatin1String("done")) ++done;
    if (st->second == QLatin1String("failed")) ++failed;
  }
  // A statement opened beside the batch has no place in it: the button leads back to the batch.
  QString text = position > 0 ? QStringLiteral("Batch %1 of %2 · %3 done").arg(position).arg(_batch.size()).arg(done)
                              : QStringLiteral("Back to the batch · %1 of %2 done").arg(done).arg(_batch.size());
  if (failed > 0) text += QStringLiteral(" · %1 failed").arg(failed);
  _statement_view.b_batch()->setText(text);
  _statement_view.b_batch()->setToolTip(QStringLiteral("Statements opened together - pick one or go to the next\n") +
                                        legend());

  auto* menu = new QMenu(&_shell.window_widget());
  // Each mark says what it stands for as the pointer rests on its statement.
  menu->setToolTipsVisible(true);
  for (const QString& f : _batch) {
    const auto st = _batch_state.find(f);
    const Mark& mark = mark_of(st == _batch_state.end() ? QStringLiteral("waiting") : st->second);
    QAction* act = menu->addAction(mark.mark + QStringLiteral("  ") + QFileInfo(f).fileName());
    act->setToolTip(QFileInfo(f).fileName() + QStringLiteral(": ") + mark.words);
    act->setCheckable(true);
    act->setChecked(_document.pdf() && f == open);
    connect(act, &QAction::triggered, this, [this, f] { _batch_open(f); });
  }
  menu->addSeparator();
  connect(menu->addAction(QStringLiteral("Next statement  ▶")), &QAction::triggered, this, [this] { batch_next(); });
  connect(menu->addAction(QStringLiteral("Close the batch")), &QAction::triggered, this, [this] {
    _batch.clear();
    _batch_changed();
  });
  // The button's previous menu goes with it, so menus do not pile up.
  QMenu* old = _statement_view.b_batch()->menu();
  _statement_view.b_batch()->setMenu(menu);
  if (old) old->deleteLater();
  _statement_view.b_batch()->show();
}

void Opening::_batch_changed() {
  try {
    const QString open = _document.pdf().value_or(QString());
    _batch_kept_open = _batch.contains(open) ? open : QString();
    keep(batch_path(paths::data_dir()), SavedBatch{_batch, _batch_state, _batch_kept_open});
  } catch (const std::exception&) {
    // Only the offer to go on after a stop is lost; the batch itself goes on.
  }
  _batch_button();
}

void Opening::offer_kept_batch() {
  // A statement opened in this run before the question came has the user's
  // attention; a batch started has replaced the kept one.
  if (_document.pdf() || !_batch.isEmpty()) return;
  std::optional<SavedBatch> kept;
  try {
    kept = read_kept(batch_path(paths::data_dir()));
  } catch (const std::exception&) {
    return;
  }
  if (!kept) return;
  // Files moved or deleted since are left out.
  SavedBatch batch;
  for (const QString& f : kept->files)
    if (QFileInfo::exists(f)) {
      batch.files << f;
      batch.states[f] = kept->states[f];
    }
  int done = 0;
  for (const auto& [file, state] : batch.states)
    if (state == u"done") ++done;
  const bool go_on =
      unfinished(batch) &&
      services::prompts().ask_yes_no(
          &_shell.window_widget(), QStringLiteral("Unfinished batch"),
          QStringLiteral("Korvane stopped before the batch of %1 was finished (%2 done).\n\n"
                         "Go on with it?")
              .arg(rows::counted(static_cast<long long>(batch.files.size()), u"statement"))
              .arg(done),
          QMessageBox::Yes);
  if (!go_on) {
    _batch.clear();
    _batch_state.clear();
    _batch_changed();
    return;
  }
  _batch = batch.files;
  _batch_state = batch.states;
  _batch_changed();
  // The work goes on where it was left (a statement left at a question too),
  // else with the first statement still waiting.
  const auto left = batch.states.find(kept->open);
  QString next = left != batch.states.end() && left->second != u"done" && left->second != u"failed" ? kept->open
                                                                                                     : QString();
  for (const QString& f : _batch)
    if (next.isEmpty() && _batch_state[f] == u"waiting") next = f;
  if (next.isEmpty()) next = _batch_after(QString());
  if (!next.isEmpty()) load_pdf(next);
}

void Opening::_batch_open(const QString& file) {
  if (_document.pdf() && *_document.pdf() == file) return;
  _note_progress();
  load_pdf(file);
}

void Opening::batch_next() {
  if (_batch.isEmpty()) return;
  _note_progress();
  const QString next = _batch_after(_document.pdf().value_or(QString()));
  if (!next.isEmpty()) {
    load_pdf(next);
    return;
  }
  _notices.toast(QStringLiteral("Every statement in the batch is done."));
}

QString Opening::_batch_after(const QString& from) const {
  const int i = static_cast<int>(_batch.indexOf(from));
  QStringList order = _batch.mid(i + 1);
  order += _batch.mid(0, i + 1);
  const QString open = _document.pdf().value_or(QString());
  for (const QString& f : order) {
    const auto st = _batch_state.find(f);
    // A file that failed is tried again only when the user picks it.
    const bool over = st != _batch_state.end() &&
                      (st->second == QLatin1String("done") || st->second == QLatin1String("failed"));
    if (!over && f != from && !(_document.pdf() && f == open)) return f;
  }
  return {};
}

void Opening::_open_failed(const QString& path, const QString& message) {
  QString text = QStringLiteral("Could not open %1.\n\n%2").arg(QFileInfo(path).fileName(), message);
  if (!_batch.contains(path) || _batch.size() < 2) {
    _notices.error(text);
    return;
  }
  _batch_state[path] = QStringLiteral("failed");
  _batch_changed();
  const QString next = _batch_after(path);
  if (!next.isEmpty())
    text += QStringLiteral("\n\nThe batch goes on with %1.").arg(QFileInfo(next).fileName());
  _notices.error(text);
  if (!next.isEmpty()) load_pdf(next);
}

}  // namespace app::opening
