// How the busy overlay reads the "§kind|field|..." progress events of the
// statement reader, the posting pipeline and the window's posting job.
#include <cmath>
#include <optional>

#include "app/rows/counted.h"
#include "app/theme/theme.h"
#include "app/widgets/overlay.h"

namespace app::widgets {

namespace {

double now_s() { return double(app::services::app_clock().monotonic_ms()) / 1000.0; }

// A whole decimal number with optional sign and blanks around it.
std::optional<long long> integer(const QStringList& a, int i) {
  // A missing field gives the same empty result as one that is no number or does not fit a long
  // long, so callers need one test for all of these.
  if (i >= a.size()) return std::nullopt;
  bool ok = false;
  const long long v = a[i].trimmed().toLongLong(&ok, 10);
  return ok ? std::optional(v) : std::nullopt;
}

QString field(const QStringList& a, int i) { return i < a.size() ? a[i] : QString(); }

const QString SEP = QStringLiteral("  \u00b7  ");

}  // namespace

// Fifty seconds already rounds to 1, so "0 min" never appears. Halves round to even in the default
// rounding mode: 90 s gives 2 min, and so does 150 s. From an hour up it shows one decimal, 5400 s
// being 1.5 h.
QString eta_text(double left) {
  if (left < 50) return QStringLiteral("Less than a minute left");
  if (left < 3600) return QStringLiteral("About %1 min left").arg((long long)std::nearbyint(left / 60));
  return QStringLiteral("About %1 h left").arg(left / 3600, 0, 'f', 1);
}

// The first field picks the branch, and an unknown kind does nothing. Fields are checked as they
// are needed, so what was applied before a bad one stays: a batch is marked even when its line
// counts cannot be read.
void Busy::event(const QStringList& a) {
  const QString kind = field(a, 0);
  if (kind == u"step") {
    const auto i = integer(a, 1);
    if (i) set_step(*i);
  } else if (kind == u"total") {
    const auto n = integer(a, 1);
    if (!n) return;
    sub->setText(rows::counted(*n, u"page"));
    pass_t0 = now_s();
  } else if (kind == u"page") {
    const auto i = integer(a, 1), n = integer(a, 2);
    if (!i || !n) return;
    const bool ocr = field(a, 3) == u"ocr";
    // Pages belong to the step at index 1. The move comes before the page text is set, since
    // set_step writes its own activity text and clears the percentage.
    if (flow->current != 1 && !steps.empty()) set_step(1);
    if (*i == 1) pass_t0 = now_s();
    // A file of text pages with a few scans among them is not "scanned".
    const QString all_scanned = rows::counted(*n, u"page") + SEP + QStringLiteral("scanned, read with OCR");
    const QString some_scanned =
        rows::counted(*n, u"page") + SEP + QStringLiteral("some pages scanned, read with OCR");
    // If page 1 is OCR the subtitle says all is scanned, and a text page 2 turns it into "some
    // pages". If page 1 is text, the first OCR page goes straight to "some pages".
    if (!ocr) text_page_seen = true;
    if (text_page_seen && sub->text() == all_scanned) sub->setText(some_scanned);
    else if (ocr && !sub->text().contains(QStringLiteral("scanned")))
      sub->setText(text_page_seen ? some_scanned : all_scanned);
    activity->setText(QStringLiteral("Reading page %1 of %2").arg(*i).arg(*n) + (ocr ? SEP + QStringLiteral("OCR") : QString()));
    progress(*i, *n);
  } else if (kind == u"count") {
    const auto i = integer(a, 1), n = integer(a, 2);
    if (!i || !n) return;
    if (!field(a, 3).isEmpty()) activity->setText(QStringLiteral("%1  %2 of %3").arg(field(a, 3)).arg(*i).arg(*n));
    // `count` is empty after a new step or pass, so the first count event restarts the clock even
    // when it does not begin at 0.
    if (*i == 0 || !count) pass_t0 = now_s();
    // A count starting over is new work: the last one's "Finishing…" is not its.
    if (*i == 0) eta->clear();
    count = std::pair(*i, *n);
    progress(*i, *n);
  } else if (kind == u"batch") {
    const auto k = integer(a, 1), n = integer(a, 2);
    if (!k || !n || a.size() < 4) return;
    // The strip is rebuilt only when the number of batches changes; doing it on each event would
    // lose the marks of earlier batches.
    if (batches->states.size() != *n) batches->set_batches(int(std::clamp<long long>(*n, -1, 1'000'000)));
    // Batches are numbered from 1 in the event and from 0 in the strip.
    batches->mark(int(std::clamp<long long>(*k - 1, -1, 1'000'000)), a[3]);
    // Remembered for the finish event, which marks the last step only if no step is in this set.
    if (a[3] == u"fail") flow->troubled.insert(flow->current);
    if (a.size() >= 6) {
      const auto d = integer(a, 4), t = integer(a, 5);
      if (!d || !t) return;
      const QString word = a.size() >= 7 ? a[6] : QStringLiteral("Posting");
      activity->setText(word + SEP + QStringLiteral("batch %1 of %2").arg(*k).arg(*n) + SEP +
                        QString::number(*d) + QStringLiteral(" of ") + rows::counted(*t, u"line"));
      progress(*d, *t);
    }
    bar->set_color(batches->states.contains(QStringLiteral("fail")) ? theme::DEBIT : theme::AMBER);
  } else if (kind == u"finish") {
    // A finish without a verdict counts as "ok"; one that is neither "ok" nor "warn" gets the
    // debit colour.
    const QString verdict = a.size() >= 2 ? a[1] : QStringLiteral("ok");
    const bool ok = verdict == u"ok";
    if (ok) batches->all_done();
    bar->set_color(ok ? theme::CREDIT : verdict == u"warn" ? theme::AMBER : theme::DEBIT);
    bar->set_value(1.0);
    pct->setText(QStringLiteral("100%"));
    eta->clear();
    // A run with problems never shows every step plainly ticked: the step
    // that met them, or else the last one, is marked.
    if (!ok && flow->troubled.empty() && !steps.empty()) flow->troubled.insert(int(steps.size()) - 1);
    // One past the last index: with four steps, 0 to 3, it becomes 4.
    flow->current = int(steps.size());
    if (!field(a, 2).isEmpty()) activity->setText((ok ? QStringLiteral("\u2713  ") : QStringLiteral("\u26a0  ")) + a[2]);
    title->setText(ok ? QStringLiteral("Done") : QStringLiteral("Finished with problems"));
    // Makes the owner's next stop wait, so the finished picture can be seen.
    hold = HOLD_MS;
  } else if (kind == u"pass") {
    if (a.size() < 2) return;
    note->setText(a[1]);
    note->show();
    bar->reset();
    // The last pass's "n of n · 100 % · Finishing…" is not this pass's.
    if (!pct->text().isEmpty()) activity->setText(QStringLiteral("Starting the next reading\u2026"));
    // The next count event then restarts the pass clock, so its estimate does not include the time
    // of the previous pass.
    count.reset();
    pct->clear();
    eta->clear();
  } else if (kind == u"note") {
    if (a.size() < 2) return;
    add(a[1]);
  }
}

// The time per unit so far is applied to the units left: 10 of 40 after 20 s is 2 s each, so 60 s,
// "About 1 min left". Nothing is estimated before two units and 2.5 s, as the rate would still
// jump about. An `n` of zero or less is ignored, which also avoids the division by zero.
void Busy::progress(long long i, long long n) {
  if (n <= 0) return;
  bar->set_value(double(i) / double(n));
  // Cut, not rounded: 199 of 200 shows 99%, not 100%.
  pct->setText(QStringLiteral("%1%").arg((long long)std::trunc(100.0 * double(i) / double(n))));
  const double el = now_s() - pass_t0.value_or(t0);
  if (i >= 2 && el > 2.5 && i < n)
    eta->setText(eta_text(el / double(i) * double(n - i)));
  else if (i >= n)
    eta->setText(QStringLiteral("Finishing\u2026"));
}

}  // namespace app::widgets
