#pragma once
#include <QWidget>

// The demo Tally that a development run starts where no TallyPrime answers
// (tools/run sets KORVANE_DEMO_TALLY=1 for Korvane then). The delivered
// program knows nothing of it.
namespace app::main::demo_tally {

// The mark for the top bar beside the Tally chip, telling that the books in
// use are the demo's; none when this run talks to no demo Tally.
QWidget* mark_if_running();

}  // namespace app::main::demo_tally
