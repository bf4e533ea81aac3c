// A window left alone uses no CPU: from the sign-in on, on the start screen
// and with a statement open on a laptop at 150 % (where the top bar gives up
// words and the page re-fits its head to its width), nothing keeps
// re-arranging or repainting itself. On a laptop
// a busy idle loop drains the battery.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QStackedWidget>
#include <QTimer>
#include <functional>

#include "app/line_actions/line_actions.h"
#include "app/main/startup.h"
#include "app/statement_page/line_table.h"
#include "app/statement_page/statement_view.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/support/window_fixture.h"

namespace {

double cpu_seconds() {
  rusage use{};
  getrusage(RUSAGE_SELF, &use);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return seconds(use.ru_utime) + seconds(use.ru_stime);
}

// The share of one core the process used while its event loop waited `ms`.
double cpu_share_at_rest(int ms) {
  // What the state just shown still owes (a first paint, a deferred layout) is not rest.
  for (int turn = 0; turn < 4; ++turn) QApplication::processEvents();
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  const double before = cpu_seconds();
  loop.exec();
  return (cpu_seconds() - before) * 1000.0 / ms;
}

constexpr int REST_MS = 10000;
constexpr double MOST_AT_REST = 0.02;

}  // namespace

TEST_F(WindowTest, TheWindowAtRestUsesNoCpu) {
  prompts.then([](QDialog*) { return int(QDialog::Accepted); });  // the first start's sign-in
  auto started = app::main::start_window();
  ASSERT_NE(started.window, nullptr);
  window = std::move(started.window);
  clock.advance(50);  // the deferred start: Tally connected

  struct State {
    const char* name;
    std::function<void()> show;
  };
  const State states[] = {
      {"start screen", [] {}},
      {"statement of a batch open at 150 %, a line ticked, the filter panel open",
       [this] {
         on_laptop(150);
         statement_page_fixture::load(*window);
         window->frame().st_stack->setCurrentIndex(1);
         window->statement_view().b_batch()->setText(QStringLiteral("Batch 1 of 2 \u00b7 0 done"));
         window->statement_view().b_batch()->show();
         window->line_table().fpanel()->show();
         window->line_table().sel_ids() = {1};
         window->line_actions()._selection_ui();
       }},
  };
  for (const State& state : states) {
    SCOPED_TRACE(state.name);
    state.show();
    EXPECT_LT(cpu_share_at_rest(REST_MS), MOST_AT_REST);
  }
  EXPECT_EQ(app::main::finish_window(std::move(window), 0), 0);
}
