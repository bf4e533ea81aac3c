/*
 * Lays out the busy overlay and takes it through a run. The constructor leaves it hidden; start
 * resets the state of the last run, shows it and sets the timer going, whose ticks drive the
 * animations and the elapsed time. While it is up, add sends event lines to event() and puts plain
 * ones in the log, and set_step clears the figures of the step before. A finish event sets hold,
 * so the stop that follows is put off once on the app clock before the overlay hides and the
 * callbacks queued by when_gone run.
 */
#include "app/widgets/overlay.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <utility>

namespace app::widgets {

namespace {

constexpr int TICK_MS = 33;
constexpr double CONTINUE_WITHIN_S = 2.0;
constexpr int KEEP_LINES = 50;
constexpr int TOOLTIP_LINES = 12;
// Equals the fixed box width less its side margins: 620 - 30 - 30.
constexpr int DETAIL_WIDTH = 560;

double now_s() { return double(app::services::app_clock().monotonic_ms()) / 1000.0; }

QLabel* label(const char* name, QWidget* parent) {
  auto* l = new QLabel(parent);
  l->setObjectName(QString::fromLatin1(name));
  // Job text is shown literally; left to detect the format, a QLabel could render a line that
  // looks like markup as rich text.
  l->setTextFormat(Qt::PlainText);
  return l;
}

}  // namespace

// Minutes do not roll over into hours: 125 gives "Elapsed 2:05" and 3725 gives "Elapsed 62:05".
QString elapsed_text(long long seconds) {
  return QStringLiteral("Elapsed %1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

Busy::Busy(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("Busy"));
  auto* outer = new QVBoxLayout(this);
  outer->setAlignment(Qt::AlignCenter);
  auto* box = new QFrame(this);
  box->setObjectName(QStringLiteral("BusyBox"));
  box->setFixedWidth(620);
  outer->addWidget(box);

  title = label("BusyTitle", box);
  title->setText(QStringLiteral("Working\u2026"));
  sub = label("BusySub", box);
  // Made without a parent, as are the bar and the batch strip; adding them to the box's layout
  // below makes the box their owner.
  flow = new FlowSteps;
  activity = label("BusyActivity", box);
  pct = label("BusyPct", box);
  bar = new ProgressLine;
  batches = new BatchStrip;
  elapsed = label("BusyMeta", box);
  eta = label("BusyMeta", box);
  note = label("BusyNote", box);
  note->setWordWrap(true);
  detail = label("BusyLog", box);
  detail->setMinimumWidth(10);
  stall = new QFrame(box);
  stall->setObjectName(QStringLiteral("BusyStall"));
  stall_text = label("BusyStallText", stall);
  stall_text->setWordWrap(true);
  stop_wait = new QPushButton(QStringLiteral("Stop waiting"), stall);
  stop_wait->setObjectName(QStringLiteral("BusyStop"));
  // Inside a dialog, Enter would otherwise be able to press this button.
  stop_wait->setAutoDefault(false);
  auto* stall_row = new QHBoxLayout(stall);
  stall_row->setContentsMargins(12, 8, 8, 8);
  stall_row->setSpacing(12);
  stall_row->addWidget(stall_text, 1);
  stall_row->addWidget(stop_wait, 0, Qt::AlignVCenter);
  stall->hide();
  cancel_button = new QPushButton(QStringLiteral("Cancel"), box);
  cancel_button->setObjectName(QStringLiteral("BusyCancel"));
  cancel_button->setAutoDefault(false);
  cancel_button->setToolTip(QStringLiteral("Stop this and go back (Esc)"));
  cancel_button->hide();
  connect(cancel_button, &QPushButton::clicked, this, [this] { cancel_job(); });

  auto* v = new QVBoxLayout(box);
  v->setContentsMargins(30, 26, 30, 24);
  v->setSpacing(0);
  v->addWidget(title);
  v->addSpacing(2);
  v->addWidget(sub);
  v->addSpacing(22);
  v->addWidget(flow);
  v->addSpacing(22);
  auto* now_row = new QHBoxLayout;
  now_row->addWidget(activity, 1);
  now_row->addWidget(pct);
  v->addLayout(now_row);
  v->addSpacing(8);
  v->addWidget(bar);
  v->addSpacing(8);
  v->addWidget(batches);
  v->addSpacing(4);
  auto* time_row = new QHBoxLayout;
  time_row->addWidget(elapsed);
  time_row->addStretch(1);
  time_row->addWidget(eta);
  v->addLayout(time_row);
  v->addSpacing(10);
  v->addWidget(stall);
  v->addWidget(note);
  v->addSpacing(4);
  v->addWidget(detail);
  v->addSpacing(10);
  v->addWidget(cancel_button, 0, Qt::AlignRight);

  // The animation's pace only: what the overlay decides runs on the app clock.
  timer = new QTimer(this);
  timer->setInterval(TICK_MS);
  connect(timer, &QTimer::timeout, this, [this] { tick(); });
  hide();
}

void Busy::start(const QString& title_text, const std::vector<Step>& new_steps, int at) {
  // A stop held back by the previous run's finish must not end this run.
  if (pending_stop_) {
    app::services::app_clock().cancel(*pending_stop_);
    pending_stop_.reset();
  }
  text_page_seen = false;
  const double now = now_s();
  // Must be worked out before `steps` is overwritten below. The same steps started at a later one
  // within two seconds count as the same run: stopped at 100.0 and started at 101.5, it keeps t0
  // and the subtitle; at 102.0 it starts afresh.
  const bool continues = !new_steps.empty() && new_steps == steps && at > 0 && now - stopped_at < CONTINUE_WITHIN_S;
  if (!continues) {
    t0 = now;
    sub->clear();
  }
  steps = new_steps;
  hold = 0;
  bar->set_color(std::nullopt);
  batches->set_batches(0);
  title->setText(title_text);
  QStringList labels;
  for (const Step& s : steps) labels << s.first;
  flow->set_steps(labels);
  flow->setVisible(!labels.isEmpty());
  note->hide();
  hide_stall();
  offer_cancel(nullptr);
  lines.clear();
  detail->clear();
  detail->setToolTip(QString());
  set_step(at);
  if (parentWidget()) setGeometry(parentWidget()->rect());
  show();
  raise();
  timer->start();
  tick();
}

// An event such as "§count|3|10" loses its mark and reaches event() as the fields "count", "3",
// "10". Blank lines, and those that only repeat the title after "Reading ", are dropped.
void Busy::add(const QString& raw) {
  const QString line = raw.trimmed();
  if (line.startsWith(EV)) {
    event(line.mid(1).split(u'|'));
    return;
  }
  if (line.isEmpty() || line.startsWith(QStringLiteral("Reading ") + title->text())) return;
  lines << line;
  while (lines.size() > KEEP_LINES) lines.removeFirst();
  qsizetype from = 0;
  while (from < line.size() && (line[from] == u'!' || line[from] == u' ')) ++from;
  detail->setText(QFontMetrics(detail->font()).elidedText(line.mid(from), Qt::ElideMiddle, DETAIL_WIDTH));
  // The tooltip takes the last twelve lines, with their leading "!" kept; when fewer are held, the
  // start is clamped to 0.
  detail->setToolTip(lines.mid(std::max<qsizetype>(0, lines.size() - TOOLTIP_LINES)).join(u'\n'));
}

void Busy::stop() {
  if (hold > 0) {
    const int wait = hold;
    // Cleared before the wait, so the delayed call goes on to the real stop instead of waiting
    // again.
    hold = 0;
    pending_stop_ = app::services::app_clock().single_shot(wait, this, [this] {
      pending_stop_.reset();
      stop();
    });
    return;
  }
  timer->stop();
  // Taken at the real stop, not when the hold begins, so the time a finished picture stays up does
  // not use up the two seconds in which start may continue the run.
  stopped_at = now_s();
  hide_stall();
  offer_cancel(nullptr);
  hide();
  // The list is emptied before the callbacks run, so one that calls when_gone again does not
  // change the list being walked.
  for (const auto& then : std::exchange(when_gone_, {})) then();
}

void Busy::when_gone(std::function<void()> then) {
  // isHidden tells whether the overlay itself was hidden; one that is up in a window not yet shown
  // still makes `then` wait.
  if (isHidden()) then();
  else when_gone_.push_back(std::move(then));
}

void Busy::show_stall(const QString& text) {
  // No estimate holds while the run waits on Tally.
  eta->clear();
  stall_text->setText(text);
  stop_wait->setEnabled(true);
  stall->show();
}

void Busy::hide_stall() { stall->hide(); }

void Busy::offer_cancel(std::function<void()> cancel) {
  cancel_ = std::move(cancel);
  cancel_button->setVisible(bool(cancel_));
}

bool Busy::cancel_job() {
  if (!cancel_ || isHidden()) return false;
  // The offer goes before it is taken up: the job's stop takes this overlay down.
  const auto cancel = std::exchange(cancel_, nullptr);
  cancel_button->hide();
  hold = 0;  // nothing finished: no last picture is held
  // Called through the local copy, which stays alive even if the job stops the overlay and so
  // clears cancel_ during the call.
  cancel();
  return true;
}

// An index outside `steps` leaves the activity text as it was. The bar sweeps until progress gives
// it a value, and the emptied count makes the next count event restart the pass clock.
void Busy::set_step(long long i) {
  flow->current = int(std::clamp<long long>(i, -1, 1'000'000));
  bar->set_indeterminate();
  pct->clear();
  eta->clear();
  count.reset();
  if (steps.empty())
    activity->setText(QStringLiteral("Please wait\u2026"));
  else if (i >= 0 && i < qsizetype(steps.size()))
    activity->setText(steps[size_t(i)].second);
}

void Busy::tick() {
  flow->advance();
  bar->advance();
  batches->advance();
  ++tick_n;
  // The time is rewritten on every eighth tick, about each 264 ms (8 × 33), as it shows whole
  // seconds only.
  if (tick_n == 1 || tick_n % 8 == 0) elapsed->setText(elapsed_text((long long)(now_s() - t0)));
}

}  // namespace app::widgets
