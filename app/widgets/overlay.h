#pragma once
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "app/services/clock.h"
#include "app/widgets/batch_strip.h"
#include "app/widgets/flow_steps.h"
#include "app/widgets/progress_line.h"

// The full-window busy overlay of long work. Its owner (the background-job
// runner) drives it with start, add and stop; everything it shows comes from
// the job's progress lines and "§" progress events. Window thread only.
namespace app::widgets {

// (short label, activity text) of one step of a job.
using Step = std::pair<QString, QString>;

class Busy : public QFrame {
 public:
  // The first character of every progress event line.
  static inline const QChar EV = QChar(0x00A7);
  // How long a finished run's last picture stays up after the owner's stop.
  static constexpr int HOLD_MS = 1400;

  explicit Busy(QWidget* parent);

  void start(const QString& title, const std::vector<Step>& steps = {}, int at = 0);
  void add(const QString& line);
  void stop();
  // Runs `then` once the overlay is gone: at once while it is hidden, else
  // when a finished run's held picture goes, so that what follows the run
  // (its result) is not drawn under it.
  void when_gone(std::function<void()> then);

  QLabel* title;
  QLabel* sub;
  FlowSteps* flow;
  QLabel* activity;
  QLabel* pct;
  ProgressLine* bar;
  BatchStrip* batches;
  QLabel* elapsed;
  QLabel* eta;
  QLabel* note;
  QLabel* detail;
  // The word that Tally keeps the job waiting, and the way to stop waiting;
  // hidden unless the job's owner shows it.
  QFrame* stall;
  QLabel* stall_text;
  QPushButton* stop_wait;
  // Cancels the job shown; hidden unless the job can be cancelled.
  QPushButton* cancel_button;
  QTimer* timer;

  std::vector<Step> steps;
  double t0 = 0.0;          // start of the run, monotonic seconds
  double stopped_at = 0.0;  // time of the last real stop
  long long tick_n = 0;
  QStringList lines;  // the newest plain lines, oldest first
  int hold = 0;       // ms the next stop waits; set by a finish event
  std::optional<std::pair<long long, long long>> count;  // last count event of this step
  std::optional<double> pass_t0;                         // start of the current pass
  bool text_page_seen = false;                           // a page of this file was read from its text

  // Shows the waiting notice with `text` and an enabled stop button; every
  // start and every real stop hides it again.
  void show_stall(const QString& text);
  void hide_stall();

  // Offers `cancel` for the job shown, by the Cancel button and Escape
  // (empty: the job cannot be cancelled). Every start takes the offer back.
  void offer_cancel(std::function<void()> cancel);
  // Escape: cancels the job shown when it can be; false when it cannot.
  bool cancel_job();

  void set_step(long long i);
  void tick();
  // Applies one progress event (the fields after "§"); a malformed one is dropped where it breaks.
  void event(const QStringList& a);
  // i units done of n: the line, the percentage and the estimate.
  void progress(long long i, long long n);

 private:
  std::optional<app::services::Clock::TimerId> pending_stop_;
  std::function<void()> cancel_;
  std::vector<std::function<void()>> when_gone_;
};

// "Elapsed M:SS" for whole seconds.
QString elapsed_text(long long seconds);
// The estimate for `left` seconds still to go.
QString eta_text(double left);

}  // namespace app::widgets
