#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

#include "app/main/main_window.h"
#include "app/opening/opening.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"
#include "app/widgets/screen_fit.h"

// The statement page: the empty screen that invites a statement, and the
// scrolling statement view that shows the open one.
namespace app::main {

namespace {

constexpr int DROP_ICON = 44;

QLabel* centred_label(const QString& text, const char* object_name) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(object_name));
  label->setAlignment(Qt::AlignCenter);
  return label;
}

QFrame* drop_zone(MainWindow& w) {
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
  explain->setFixedWidth(520);
  v->addWidget(explain, 0, Qt::AlignHCenter);
  v->addSpacing(8);

  auto* choose = widgets::button(QString::fromUtf8("Choose statement(s)…"), {.primary = true});
  choose->setMinimumWidth(150);
  QObject::connect(choose, &QPushButton::clicked, &w, [&w] { w.opening().open_pdf(); });
  v->addWidget(choose, 0, Qt::AlignHCenter);
  v->addWidget(centred_label(QString::fromUtf8("Ctrl+O to open · select several files for a batch · "
                                               "password-protected PDFs ask for the password"),
                             "Help"));
  return drop;
}

QFrame* recent_panel(MainWindow& w) {
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("Panel"));
  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(16, 12, 16, 12);
  v->setSpacing(4);
  w.recent_title = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("Recent activity"));
  title->setObjectName(QStringLiteral("Section"));
  w.recent_title->addWidget(title, 1);
  auto* all = widgets::button(QStringLiteral("All history"), {.link = true});
  QObject::connect(all, &QPushButton::clicked, &w, [&w] { w.nav(4); });
  w.recent_title->addWidget(all);
  v->addLayout(w.recent_title);
  w.recent_rows = new QVBoxLayout;
  w.recent_rows->setSpacing(0);
  v->addLayout(w.recent_rows);
  return box;
}

QWidget* empty_screen(MainWindow& w) {
  auto* screen = new QWidget;
  screen->setObjectName(QStringLiteral("Page"));
  auto* v = new QVBoxLayout(screen);
  v->setContentsMargins(40, 36, 40, 40);
  w.drop = drop_zone(w);
  v->addWidget(w.drop, 1);
  v->addSpacing(12);
  w.recent_box = recent_panel(w);
  v->addWidget(w.recent_box);
  // A short window (a laptop at 125 %) scrolls this screen rather than
  // squeezing the drop zone's text and the recent rows into each other.
  auto* scroll = new widgets::FitScroll(screen);
  scroll->setObjectName(QStringLiteral("Page"));
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  return scroll;
}

QScrollArea* statement_screen(MainWindow& w) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("Page"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("Page"));
  auto* column = new QVBoxLayout(inner);
  column->setContentsMargins(20, 14, 20, 14);
  column->setSpacing(10);
  w.statement_view().build_head(column);
  column->addWidget(w.line_table().build_panel(), 1);
  scroll->setWidget(inner);
  w.line_table().watch_room(scroll);
  return scroll;
}

}  // namespace

QWidget* MainWindow::build_statement_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  st_stack = new QStackedWidget(page);
  layout->addWidget(st_stack);
  st_stack->addWidget(empty_screen(*this));
  st_stack->addWidget(statement_screen(*this));
  return page;
}

}  // namespace app::main
