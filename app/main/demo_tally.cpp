/*
 * Words the demo mark and builds its label, unless KORVANE_DELIVERED is defined or the environment
 * does not ask for it.
 */
#include "app/main/demo_tally.h"

#include <QLabel>

namespace app::main::demo_tally {

QString mark_words() { return QStringLiteral("Demo Tally - not your books"); }

QString mark_short_words() { return QStringLiteral("Demo Tally"); }

QLabel* mark_if_running() {
#ifdef KORVANE_DELIVERED
  return nullptr;
#else
  // Only the exact text 1 counts; unset or 0 gives no mark.
  if (qEnvironmentVariable("KORVANE_DEMO_TALLY") != u"1") return nullptr;
  // Has no parent yet, so the caller must place it.
  auto* mark = new QLabel(mark_words());
  mark->setObjectName(QStringLiteral("DemoTallyMark"));
  mark->setToolTip(QStringLiteral(
      "No TallyPrime answered when Korvane was started, so tools/run started the demo Tally with made-up books. "
      "What you post goes there, not to your company."));
  return mark;
#endif
}

}  // namespace app::main::demo_tally
