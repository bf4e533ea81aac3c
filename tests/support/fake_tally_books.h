#pragma once
// The fake TallyPrime's books kept in a file, so a demo Tally started again
// holds what was posted to it before.
#include <QByteArray>
#include <QString>

#include "tests/support/fake_tally.h"

namespace test_support {

// The companies of the scenario (masters, vouchers, bills, dated balances) as
// JSON; request styles, faults and counters are not books and are left out.
QByteArray books_json(const FakeScenario& scenario);
// The scenario whose companies the JSON holds; std::runtime_error when the
// text is not such a file.
FakeScenario scenario_from_books(const QByteArray& json);

// Writes the books to `path` whole or not at all (a temporary file renamed
// over the old one); std::runtime_error when it cannot.
void save_books(const QString& path, const FakeScenario& scenario);

}  // namespace test_support
