#pragma once
#include <QString>
#include <optional>
#include <vector>

#include "zel/decimal/decimal.h"
#include "zel/statement/models.h"

// The figures a statement prints about itself (opening and closing balance,
// totals and counts of withdrawals and deposits), each compared with what the
// lines read add up to.
namespace zel::validate {

struct FigureComparison {
  QString figure;   // "opening", "closing", "withdrawals", "deposits", "withdrawal count", "deposit count"
  QString printed;  // as the statement prints it (2 places, or a whole number)
  QString read;     // what the lines read give
  bool agrees = false;
  QString note;     // how the two were made comparable, when they needed it
};

// One comparison per figure the statement prints, in the order above. Gap
// placeholders are not lines read and take no part.
std::vector<FigureComparison> compare_printed(const models::Statement& st);

// The finding's text for a comparison of the statement's that fails: where
// every running balance of the lines read checks, the printed figure is what
// disagrees, and the text says so rather than sending the user after lines.
QString disagreement(const FigureComparison& c, const models::Statement& st);

}  // namespace zel::validate
