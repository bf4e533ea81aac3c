#pragma once
#include <QDate>
#include <optional>

// OCR may read a digit of a date wrong, and the balances, which prove amounts,
// say nothing of dates. A date read so is in doubt where a date one digit away
// from it would fit where its line stands, and its line's value date does not
// vouch for it.
namespace zel::validate {

// The dates a line's date fits between: those of the lines around it that
// keep the statement's date order, within the printed period. An absent end
// is open.
struct DateWindow {
  std::optional<QDate> from;
  std::optional<QDate> to;

  bool holds(const QDate& date) const { return (!from || *from <= date) && (!to || date <= *to); }
};

// Whether a date that differs from `date` in one digit as printed
// (dd-mm-yyyy) lies in the window: a date OCR may have read as this one.
bool digit_off_fits(const QDate& date, const DateWindow& window);

}  // namespace zel::validate
