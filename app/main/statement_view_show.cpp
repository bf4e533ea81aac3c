/*
 * Makes a session the window's current one and refreshes what shows it. Draft changes and ledger
 * groups are put into the matches before the table model loads them, and the counts come after the
 * load. When the opening view is due, _announce_open words how the statement was opened, from the
 * open info and the model's progress counts, and keeps that as a flag as well as a toast.
 */
#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include "app/drafts/drafts.h"
#include "app/line_actions/line_actions.h"
#include "app/main/main_window.h"
#include "app/opening/opening.h"
#include "app/rows/columns.h"
#include "app/rows/rows.h"
#include "app/statement_page/line_table.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/register_grid.h"
#include "app/widgets/toast.h"
#include "zel/pipeline/session.h"

// An analysed statement becomes the window's current one here, after every
// match, re-match and posting read-back.
namespace app::main {

namespace {

// Milliseconds. When one call starts both timers, the restored message comes at about 400 and the
// opening announcement at about 500, so the announcement is the later of the two.
constexpr int RESTORED_TOAST_MS = 400;
constexpr int ANNOUNCE_MS = 500;
constexpr int ANNOUNCE_SHOWN_MS = 7000;
constexpr int TICK_COLUMN = 40;

}  // namespace

// The session must not be null: its recon, pdf and statement are read below without a test. Only
// recon may be missing.
void MainWindow::show_session(std::shared_ptr<zel::pipeline::Session> s) {
  session = std::move(s);
  dirty = false;
  drafts().set_paused(false);
  const int restored = drafts()._apply_draft();
  _apply_register();
  // Restored changes are not posted yet, so the window counts as changed again.
  if (restored != 0) {
    dirty = true;
    app_clock().single_shot(RESTORED_TOAST_MS, this, [this, restored] {
      if (toast)
        toast->show_msg(QStringLiteral("Restored your earlier changes on %1 line(s) that were not posted yet.")
                            .arg(restored));
    });
  }
  // A new voucher whose ledger is listed in created() takes the group kept there; other matches
  // keep their own.
  if (session->recon)
    for (zel::models::Match& m : session->recon->matches)
      if (m.status == QLatin1String("NEW_VOUCHER")) {
        const auto it = tally_session().created().find(m.ledger);
        if (it != tally_session().created().end()) m.group = it->second;
      }
  if (line_table().model()) line_table().model()->load(session);
  line_actions().table_clear();
  if (h1) {
    h1->setText(QFileInfo(session->pdf).fileName());
    h1->setToolTip(session->pdf);
  }
  if (meta) {
    meta->setToolTip(session->statement.file);
    _header_meta(*session);
  }
  _quality_line(session->statement);
  if (st_stack) st_stack->setCurrentIndex(1);
  nav(0);
  tally_session()._refresh_ledger_lists();
  update_banner();
  update_counts();
  if (line_table().table()) {
    // The fixed width is set second and is the one that stays: 40 pixels, whatever the contents
    // ask for.
    line_table().table()->resizeColumnToContents(rows::C_SEL);
    line_table().table()->setColumnWidth(rows::C_SEL, TICK_COLUMN);
  }
  // The order of the test matters: without a recon, take_open_view is not called at all. The
  // restored count goes into the info before _announce_open, which reads it from there.
  if (session->recon && opening().take_open_view()) {
    if (auto& info = opening().open_info(); info.is_object()) info["restored"] = restored;
    _announce_open();
    const auto it = settings.find("start_view");
    const bool todo = it == settings.end() || !it->is_string() || it->get<std::string>() == "todo";
    if (todo) line_table().set_progress_filter(QStringLiteral("notdone"));
  }
  opening()._note_progress();
}

void MainWindow::_announce_open() {
  const auto& info = opening().open_info();
  const bool is_new = info.is_object() && info.value("new", false);
  const QString when = info.is_object() ? QString::fromStdString(info.value("when", std::string())) : QString();
  long long n = 0;
  long long done = 0;
  // With 3 lines posted, 4 in Tally and 5 in other states, n is 12 and done is 7, which reads "7
  // of 12 done". Without a model both stay 0.
  if (line_table().model()) {
    const auto counts = line_table().model()->progress_counts();
    for (const auto& [key, count] : counts) n += count;
    done = counts.value(QStringLiteral("posted")) + counts.value(QStringLiteral("intally"));
  }
  QString text;
  QString colour;
  if (is_new && _from_register.empty()) {
    text = QStringLiteral("New statement - first time opened");
    colour = theme::INFO;
  } else if (is_new) {
    QStringList phrases;
    for (const auto& [file, count] : _from_register)
      phrases << QStringLiteral("%1 line(s) already posted from %2").arg(count).arg(file);
    text = QStringLiteral("New file - ") + phrases.join(QStringLiteral(", "));
    colour = theme::AMBER;
  } else {
    text = QStringLiteral("Opened before");
    if (!when.isEmpty()) text += QStringLiteral(" on ") + when;
    text += QStringLiteral(" - %1 of %2 done").arg(done).arg(n);
    // Said only where work was put back: a draft made for another company
    // or bank ledger is not this statement's work here.
    if (info.is_object() && info.value("restored", 0) > 0) text += QStringLiteral(", your work is restored");
    colour = theme::CREDIT;
  }
  _open_flag = {text, colour};
  _flag_file = session ? session->pdf : QString();
  if (session) _header_meta(*session);
  // The text is captured by value, because the local one is gone when the timer fires.
  app_clock().single_shot(ANNOUNCE_MS, this, [this, text] {
    if (toast) toast->show_msg(text, ANNOUNCE_SHOWN_MS);
  });
}

}  // namespace app::main
