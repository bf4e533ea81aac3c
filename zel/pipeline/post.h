#pragma once
#include "zel/pipeline/session.h"

namespace zel::pipeline {

// New vouchers and banker's-date alterations go to Tally in requests of at most this many.
inline constexpr int BATCH_SIZE = 50;

// The posting stage: writes the import files, asks the guard, holds back lines
// that Tally already has or whose bills changed, creates missing ledgers,
// imports the new vouchers and then the banker's dates in batches, and reads
// the bank ledger back: a line is confirmed only when Tally acknowledged its
// voucher and then shows its marker. Everything it learns stays on the session, which it
// returns. `events` (none when empty) receives "§step|n", "§count|..." and
// "§batch|..." lines. A Tally failure ends the call with what Tally
// acknowledged and what was read back so far left on the session.
Session& post(Session& s, const Progress& progress = print_line, const Progress& events = {});

}  // namespace zel::pipeline
