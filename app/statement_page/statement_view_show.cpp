#include <QFileInfo>
#include <QLabel>
#include <QStackedWidget>

#include "app/document/document.h"
#include "app/drafts/drafts.h"
#include "app/rows/columns.h"
#include "app/rows/rows.h"
#include "app/services/clock.h"
#include "app/services/notices.h"
#include "app/services/preferences.h"
#include "app/services/shell.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/tally_session/tally_session.h"
#include "app/theme/theme.h"
#include "app/widgets/register_grid.h"
#include "zel/pipeline/session.h"

// An analysed statement becomes the window's current one here, after every
// match, re-match and posting read-back.
namespace app::statement_page {

using services::app_clock;

namespace {

constexpr int RESTORED_TOAST_MS = 400;
constexpr int ANNOUNCE_MS = 500;
// The note floats over the register's last rows (the header's detail line
// keeps it): long enough to read, not long enough to be in the way.
constexpr int ANNOUNCE_SHOWN_MS = 3000;
constexpr int TICK_COLUMN = 40;

}  // namespace

void StatementView::show_session(std::shared_ptr<zel::pipeline::Session> s) {
  _document.set_session(std::move(s));
  _document.set_dirty(false);
  // Called, not observed: the draft and the register change the session before anything shows it.
  _drafts.set_paused(false);
  _restored = _drafts._apply_draft();
  _apply_register();
  if (_restored != 0) {
    _document.set_dirty(true);
    app_clock().single_shot(RESTORED_TOAST_MS, &_shell.window_widget(), [this, restored = _restored] {
      _notices.toast(restored == 1
                               ? QStringLiteral("Restored your earlier changes on 1 line that was not posted yet.")
                               : QStringLiteral("Restored your earlier changes on %1 lines that were not posted yet.")
                                     .arg(restored));
    });
  }
  if (_document.session()->recon)
    for (zel::models::Match& m : _document.session()->recon->matches)
      if (m.status == QLatin1String("NEW_VOUCHER")) {
        const auto it = _tally.created().find(m.ledger);
        if (it != _tally.created().end()) m.group = it->second;
      }
  _document.announce_shown();
}

void StatementView::_show_header() {
  if (_h1) {
    _h1->setText(QFileInfo(_document.session()->pdf).fileName());
    _h1->setToolTip(_document.session()->pdf);
  }
  if (_meta) {
    _meta->setToolTip(_document.session()->statement.file);
    _header_meta(*_document.session());
  }
  _quality_line(_document.session()->statement);
}

void StatementView::_show_counts() {
  update_banner();
  update_counts();
  if (_line_table.table()) {
    _line_table.table()->resizeColumnToContents(rows::C_SEL);
    _line_table.table()->setColumnWidth(rows::C_SEL, TICK_COLUMN);
  }
  if (_document.session()->recon && _opening.take_open_view()) {
    if (auto& info = _opening.open_info(); info.is_object()) info["restored"] = _restored;
    _announce_open();
    const auto it = _prefs.settings.find("start_view");
    const bool todo = it == _prefs.settings.end() || !it->is_string() || it->get<std::string>() == "todo";
    if (todo) _line_table.set_progress_filter(QStringLiteral("notdone"));
    // A statement just opened takes the keys, wherever they were when it was asked for.
    if (QWidget* grid = _line_table.table(); grid && grid->isVisible()) grid->setFocus(Qt::OtherFocusReason);
  }
}

void StatementView::_announce_open() {
  const auto& info = _opening.open_info();
  const bool is_new = info.is_object() && info.value("new", false);
  const QString when = info.is_object() ? QString::fromStdString(info.value("when", std::string())) : QString();
  const rows::Done progress = _line_table.model() ? _line_table.model()->done() : rows::Done{};
  const int n = progress.lines;
  const int done = progress.done;
  QString text;
  QString head;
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
    head = text;
    text += QStringLiteral(" - %1 of %2 done").arg(done).arg(n);
    // Said only where work was put back: a draft made for another company
    // or bank ledger is not this statement's work here.
    if (info.is_object() && info.value("restored", 0) > 0) {
      text += QStringLiteral(", your work is restored");
      head += QStringLiteral(", your work is restored");
    }
    colour = theme::CREDIT;
  }
  _open_flag = {text, colour};
  _open_flag_head = head.isEmpty() ? text : head;
  _flag_file = _document.session() ? _document.session()->pdf : QString();
  if (_document.session()) _header_meta(*_document.session());
  app_clock().single_shot(ANNOUNCE_MS, &_shell.window_widget(), [this, text] {
    _notices.toast(text, ANNOUNCE_SHOWN_MS);
  });
}

}  // namespace app::statement_page
