#pragma once
#include <QLabel>

// The demo Tally that a development run starts where no TallyPrime answers
// (tools/run sets KORVANE_DEMO_TALLY=1 for Korvane then). The delivered
// program knows nothing of it.
namespace app::main::demo_tally {

// The mark for the top bar beside the Tally chip, telling that the books in
// use are the demo's; none when this run talks to no demo Tally.
QLabel* mark_if_running();
// The mark's words, and the first of them, which a narrow bar keeps (the
// rest in its tooltip).
QString mark_words();
QString mark_short_words();

}  // namespace app::main::demo_tally
