#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QScrollArea>
#include <QStackedWidget>

#include "app/main/main_window.h"
#include "app/register_commands/register_commands.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"

// The statement page: the empty screen that invites a statement, and the
// scrolling statement view that shows the open one.
namespace app::main {

namespace {

// The page does not scroll sideways. What comes or grows on it after the
// window was fitted (the batch button, a count, a line's caption) may leave
// it wider than its view; the window then fits the page to its width again.
// Once fitted, a page that is still as wide has nothing more to give.
class PageWidthWatch : public QObject {
 public:
  PageWidthWatch(QScrollArea* scroll, services::Shell& shell)
      : QObject(scroll), scroll_(scroll), shell_(shell) {
    scroll->widget()->installEventFilter(this);
  }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::LayoutRequest) return false;
    // The page's layout is up to date: the request reached it before this watch.
    const int least = scroll_->widget()->minimumSizeHint().width();
    if (least <= scroll_->viewport()->width()) {
      fitted_at_ = 0;
      return false;
    }
    if (least == fitted_at_) return false;
    fitted_at_ = least;
    shell_.responsive();
    return false;
  }

 private:
  QScrollArea* scroll_;
  services::Shell& shell_;
  int fitted_at_ = 0;
};

QScrollArea* statement_screen(statement_page::StatementView& view, statement_page::LineTable& table,
                              register_commands::RegisterCommands& commands, QVBoxLayout*& column_out) {
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("Page"));
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* inner = new QWidget;
  inner->setObjectName(QStringLiteral("Page"));
  auto* column = new QVBoxLayout(inner);
  column_out = column;
  column->setContentsMargins(20, 14, 20, 14);
  column->setSpacing(10);
  view.build_head(column);
  QWidget* command_bar = commands._command_bar();
  QWidget* bulk_bar = commands._bulk_bar();
  column->addWidget(table.build_panel(command_bar, bulk_bar), 1);
  scroll->setWidget(inner);
  table.watch_room(scroll);
  return scroll;
}

}  // namespace

QWidget* MainWindow::build_statement_page() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("Page"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  _frame.st_stack = new QStackedWidget(page);
  layout->addWidget(_frame.st_stack);
  _frame.st_stack->addWidget(_opening.build_empty_screen());
  QScrollArea* screen = statement_screen(_statement_view, _line_table, _register_commands, _frame.st_column);
  new PageWidthWatch(screen, *this);
  _frame.st_stack->addWidget(screen);
  return page;
}

}  // namespace app::main
