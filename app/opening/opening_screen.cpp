/*
 * Builds the start screen and keeps in members the widgets that are worked on later.
 * build_empty_screen stacks the drop zone over the recent panel and wraps both in a scroll area,
 * which is what the caller gets. The panel starts with an empty rows layout; _fill_recent fills it
 * and hides the panel when there is nothing to list. The buttons lead to open_pdf and to the
 * shell's navigation.
 */
#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

#include "app/opening/opening.h"
#include "app/services/shell.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/screen_fit.h"

// The screen shown while no statement is open: the drop zone that invites a
// statement and the recent list below it.
namespace app::opening {

namespace {

constexpr int DROP_ICON = 44;

// Made without a parent: the layout it is added to takes it over. The object name is what a
// stylesheet can pick it by.
QLabel* centred_label(const QString& text, const char* object_name) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(object_name));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

QWidget* Opening::build_empty_screen() {
  auto* screen = new QWidget;
  screen->setObjectName(QStringLiteral("Page"));
  auto* v = new QVBoxLayout(screen);
  v->setContentsMargins(40, 36, 40, 40);
  _drop = build_drop_zone();
  // Spare height goes to the drop zone, so it grows into the panel's place when that is hidden.
  v->addWidget(_drop, 1);
  v->addSpacing(12);
  _recent_box = build_recent_panel();
  v->addWidget(_recent_box);
  // A short window (a laptop at 125 %) scrolls this screen rather than
  // squeezing the drop zone's text and the recent rows into each other.
  auto* scroll = new widgets::FitScroll(screen);
  scroll->setObjectName(QStringLiteral("Page"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return scroll;
}

QFrame* Opening::build_drop_zone() {
  auto* drop = new QFrame;
  drop->setObjectName(QStringLiteral("Drop"));
  auto* v = new QVBoxLayout(drop);
  v->setAlignment(Qt::AlignCenter);
  v->setSpacing(10);

  auto* icon = new QLabel;
  icon->setPixmap(theme::_nav_icon(QStringLiteral("upload"), theme::LEDGER, DROP_ICON).pixmap(DROP_ICON, DROP_ICON));
  icon->setAlignment(Qt::AlignCenter);
  v->addWidget(icon);
  v->addWidget(centred_label(QStringLiteral("Drop a bank statement here"), "DropTitle"));

  auto* explain = centred_label(
      QString::fromUtf8("A PDF (typed or scanned) or an Excel / CSV download from any Indian bank. Korvane reads every "
                        "line, checks the running balance and matches it with Tally.\nNothing is written to Tally "
                        "until you choose Post."),
      "Muted");
  explain->setWordWrap(true);
  // A wrapped label needs a set width here, since it is centred at its own size and does not
  // stretch with the zone.
  explain->setFixedWidth(520);
  v->addWidget(explain, 0, Qt::AlignHCenter);
  v->addSpacing(8);

  auto* choose = widgets::button(QString::fromUtf8("Choose statement(s)…"), {.primary = true});
  choose->setMinimumWidth(150);
  // The window is the connection's context object, so the lambda holding this is dropped once the
  // window or the button goes.
  QObject::connect(choose, &QPushButton::clicked, &_shell.window_widget(), [this] { open_pdf(); });
  v->addWidget(choose, 0, Qt::AlignHCenter);
  v->addWidget(centred_label(QString::fromUtf8("Ctrl+O to open · select several files for a batch · "
                                               "password-protected PDFs ask for the password"),
                             "Help"));
  return drop;
}

QFrame* Opening::build_recent_panel() {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("Panel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(16, 12, 16, 12);
  v->setSpacing(4);
  auto* title_row = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Recent activity"));
  title->setObjectName(QStringLiteral("Section"));
  title_row->addWidget(title, 1);
  auto* all = widgets::button(QStringLiteral("All history"), {.link = true});
  QObject::connect(all, &QPushButton::clicked, &_shell.window_widget(), [this] { _shell.nav(4); });
  title_row->addWidget(all);
  v->addLayout(title_row);
  // Kept in a member because _fill_recent adds its rows here. addLayout below gives the panel
  // ownership, so the pointer is good only while the panel lives.
  _recent_rows = new QVBoxLayout;
  _recent_rows->setSpacing(0);
  v->addLayout(_recent_rows);
  return box;
}

}  // namespace app::opening
