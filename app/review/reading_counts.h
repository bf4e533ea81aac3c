#pragma once
#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// What the reading of a statement gives, counted once for every place that
// shows it (the "Lines read" figure, the steps bar, the reading's line and
// status pill, the validation list): neither the placeholders of missing
// lines nor the lines the user added are lines read.
namespace app::review {

struct ReadingCounts {
  int read = 0;            // lines read from the file, the placeholders and added lines left out
  int added = 0;           // lines the user added
  int balance_failed = 0;  // of the lines read and added, those whose running balance does not check out
  int review = 0;          // of the lines read and added, those left to review
  int missing = 0;         // placeholders of the lines the running balance shows missing
  zel::Decimal missing_sum;
};

ReadingCounts reading_counts(const zel::models::Statement& st);

}  // namespace app::review
