/*
 * Turns picked or dropped files into a batch and moves the window through it. Both entry points
 * give their paths to _join_batch, which adds them to a running batch or has start_batch make a
 * new one. batch holds the order, batch_state a state word for each path, and pdf the open file;
 * _batch_button draws the button and its menu from these three, so it must run again after the
 * batch or a state changes. batch_next and _open_failed both ask _batch_after for the next file
 * and hand it to load_pdf.
 */
#include <QDir>
#include <QDragEnterEvent>
#include <QDragLeaveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStyle>
#include <QUrl>

#include "app/main/main_window.h"
#include "app/main/prompts.h"
#include "app/widgets/toast.h"
#include "app/workspace/workspace.h"
#include "app/workspace/workspace.h"

// Statement files reach the window by a drop or the Open command; both make
// the files one batch, worked through one after the other.
namespace app::main {

namespace {

// A URL that is not a local file turns into an empty path, so workspace::supported has to cope
// with one. Missing data or data without URLs gives an empty list, which both callers take as
// nothing to do.
QStringList statement_paths(const QMimeData* data) {
  QStringList out;
  if (!data || !data->hasUrls()) return out;
  for (const QUrl& url : data->urls()) {
    const QString path = url.toLocalFile();
    if (workspace::supported(path)) out << path;
  }
  return out;
}

// _batch_button looks a state up with at(), which throws for a key that is not in the map, so a
// new state word in batch_state needs an entry here as well.
const std::map<QString, QString> MARKS = {
    {QStringLiteral("waiting"), QStringLiteral("·")},
    {QStringLiteral("opened"), QStringLiteral("○")},
    {QStringLiteral("partly"), QStringLiteral("◐")},
    {QStringLiteral("done"), QStringLiteral("✔")},
    {QStringLiteral("failed"), QStringLiteral("✖")},
};

}  // namespace

void MainWindow::dragEnterEvent(QDragEnterEvent* event) {
  if (statement_paths(event->mimeData()).isEmpty()) return;
  event->acceptProposedAction();
  _drop_hot(true);
}

void MainWindow::dragLeaveEvent(QDragLeaveEvent*) { _drop_hot(false); }

void MainWindow::_drop_hot(bool on) {
  if (!drop) return;
  drop->setProperty("hot", on);
  // Changing a dynamic property does not make Qt apply style sheet rules that select on it; taking
  // the style off and putting it on again does.
  drop->style()->unpolish(drop);
  drop->style()->polish(drop);
}

void MainWindow::dropEvent(QDropEvent* event) {
  // Qt sends a drop instead of a leave event, so the highlight has to be taken off here, also when
  // none of the files can be used.
  _drop_hot(false);
  const QStringList paths = statement_paths(event->mimeData());
  if (paths.isEmpty()) return;
  event->acceptProposedAction();
  _join_batch(paths);
}

void MainWindow::open_pdf() {
  if (dirty) {
    Message m;
    m.icon = QMessageBox::Question;
    m.title = QStringLiteral("Open another statement");
    m.text = QStringLiteral("Changes you made to this statement have not been posted. Open another anyway?");
    m.buttons = QMessageBox::Yes | QMessageBox::No;
    if (prompts().message(this, m) != QMessageBox::Yes) return;
  }
  QString folder;
  // The dialog starts in the current client's folder, else in the last one used, else in the home
  // folder. The is_string test keeps a setting of another type from throwing in get.
  const auto client = workspace::current(settings);
  if (client && !client->folder.isEmpty())
    folder = client->folder;
  else if (settings.contains("last_dir") && settings["last_dir"].is_string())
    folder = QString::fromStdString(settings["last_dir"].get<std::string>());
  else
    folder = QDir::homePath();
  const QStringList files = prompts().open_files(
      this, FilePrompt{QStringLiteral("Open bank statement(s) - select several for a batch"), folder,
                       workspace::OPEN_FILTER});
  if (files.isEmpty()) return;
  settings["last_dir"] = QFileInfo(files.first()).absolutePath().toStdString();
  save_settings();
  _join_batch(files);
}

void MainWindow::_join_batch(const QStringList& files) {
  // A batch of one file does not count as running, so new files replace it. From two on, unknown
  // paths are appended: [a, b] given [b, c] becomes [a, b, c], with c waiting and a toast that
  // counts 1.
  if (batch.size() < 2) {
    start_batch(files);
    return;
  }
  // Files opened while a batch is on join it: the batch and its progress stay.
  QStringList joined;
  for (const QString& f : files)
    if (!batch.contains(f)) {
      batch << f;
      batch_state[f] = QStringLiteral("waiting");
      joined << f;
    }
  _batch_button();
  if (toast && !joined.isEmpty())
    toast->show_msg(QStringLiteral("%1 statement(s) added to the batch.").arg(joined.size()));
  // The first new file is opened, or the first given one when all were in the batch already. files
  // must not be empty; both callers return before this when nothing was picked.
  const QString first = joined.isEmpty() ? files.first() : joined.first();
  if (!pdf || *pdf != first) _batch_open(first);
}

// Repeated paths are dropped and the order is kept, so [a, b, a] makes a batch of two.
void MainWindow::start_batch(const QStringList& files) {
  batch.clear();
  for (const QString& f : files)
    if (!batch.contains(f)) batch << f;
  batch_state.clear();
  for (const QString& f : batch) batch_state[f] = QStringLiteral("waiting");
  _batch_button();
  // Calls load_pdf directly, since _batch_open would return without loading when the first file is
  // the one already open.
  if (!batch.isEmpty()) load_pdf(batch.first());
}

void MainWindow::_batch_button() {
  if (!b_batch) return;
  if (batch.size() < 2) {
    b_batch->hide();
    return;
  }
  const QString open = pdf.value_or(QString());
  // indexOf gives -1 for an open file outside the batch, so the position becomes 0, the same as
  // with nothing open.
  const int position = pdf ? static_cast<int>(batch.indexOf(open)) + 1 : 0;
  int done = 0;
  int failed = 0;
  for (const QString& f : batch) {
    const auto st = batch_state.find(f);
    if (st == batch_state.end()) continue;
    if (st->second == QLatin1String("done")) ++done;
    if (st->second == QLatin1String("failed")) ++failed;
  }
  QString text = QStringLiteral("Batch %1 of %2 · %3 done").arg(position).arg(batch.size()).arg(done);
  if (failed > 0) text += QStringLiteral(" · %1 failed").arg(failed);
  b_batch->setText(text);

  auto* menu = new QMenu(this);
  for (const QString& f : batch) {
    const auto st = batch_state.find(f);
    const QString mark = MARKS.at(st == batch_state.end() ? QStringLiteral("waiting") : st->second);
    QAction* act = menu->addAction(mark + QStringLiteral("  ") + QFileInfo(f).fileName());
    act->setCheckable(true);
    act->setChecked(pdf && f == open);
    connect(act, &QAction::triggered, this, [this, f] { _batch_open(f); });
  }
  menu->addSeparator();
  connect(menu->addAction(QStringLiteral("Next statement  ▶")), &QAction::triggered, this, [this] { batch_next(); });
  connect(menu->addAction(QStringLiteral("Close the batch")), &QAction::triggered, this, [this] {
    // The open statement stays open. With the list empty, _batch_button hides the button and
    // returns before it builds a menu; the old states stay in batch_state until start_batch clears
    // them.
    batch.clear();
    _batch_button();
  });
  // The button's previous menu goes with it, so menus do not pile up.
  QMenu* old = b_batch->menu();
  b_batch->setMenu(menu);
  // deleteLater waits for the event loop, so an entry of the old menu whose triggered signal is
  // still being handled is not destroyed under it.
  if (old) old->deleteLater();
  b_batch->show();
}

void MainWindow::_batch_open(const QString& file) {
  if (pdf && *pdf == file) return;
  // Runs before load_pdf, while the window still holds the statement that is being left.
  _note_progress();
  load_pdf(file);
}

void MainWindow::batch_next() {
  if (batch.isEmpty()) return;
  _note_progress();
  const QString next = _batch_after(pdf.value_or(QString()));
  if (!next.isEmpty()) {
    load_pdf(next);
    return;
  }
  if (toast) toast->show_msg(QStringLiteral("Every statement in the batch is done."));
}

// Searches the batch as a ring that starts behind from. With [a, b, c, d] and from = b the order
// is c, d, a, b. A path outside the batch has index -1, which leaves the whole list in its own
// order.
QString MainWindow::_batch_after(const QString& from) const {
  const int i = static_cast<int>(batch.indexOf(from));
  QStringList order = batch.mid(i + 1);
  order += batch.mid(0, i + 1);
  const QString open = pdf.value_or(QString());
  for (const QString& f : order) {
    const auto st = batch_state.find(f);
    // A file that failed is tried again only when the user picks it.
    const bool over = st != batch_state.end() &&
                      (st->second == QLatin1String("done") || st->second == QLatin1String("failed"));
    // A file that is waiting, partly done or without a state can be returned, but not from itself
    // nor the open file. If only those are left, the result is empty.
    if (!over && f != from && !(pdf && f == open)) return f;
  }
  return {};
}

void MainWindow::_open_failed(const QString& path, const QString& message) {
  QString text = QStringLiteral("Could not open %1.\n\n%2").arg(QFileInfo(path).fileName(), message);
  if (!batch.contains(path) || batch.size() < 2) {
    error(text);
    return;
  }
  // The mark takes the file out of later searches by _batch_after. If load_pdf below leads back
  // here for one bad file after another, the candidates run out and the chain ends.
  batch_state[path] = QStringLiteral("failed");
  _batch_button();
  const QString next = _batch_after(path);
  if (!next.isEmpty())
    text += QStringLiteral("\n\nThe batch goes on with %1.").arg(QFileInfo(next).fileName());
  error(text);
  if (!next.isEmpty()) load_pdf(next);
}

}  // namespace app::main
