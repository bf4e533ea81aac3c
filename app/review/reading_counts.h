#pragma once
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// What the reading of a statement gives, counted once for every place that
// shows it (the "Lines read" figure, the steps bar, the reading's line and
// status pill, the validation list): the placeholders of missing lines are
// never lines read.
namespace app::review {

struct ReadingCounts {
  int read = 0;            // lines read from the file, the placeholders left out
  int balance_failed = 0;  // of those, the lines whose running balance does not check out
  int review = 0;          // of those, the lines the reading left to review
  int missing = 0;         // placeholders of the lines the running balance shows missing
  zel::Decimal missing_sum;
};

ReadingCounts reading_counts(const zel::models::Statement& st);

}  // namespace app::review
