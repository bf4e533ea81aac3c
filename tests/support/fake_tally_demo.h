#pragma once
// The books of the demo Tally: what a new user sees when trying Korvane with
// the self-test's sample statement and no TallyPrime.
#include "tests/support/fake_tally.h"

namespace test_support {

// The account number the sample statement prints; the demo's bank ledger
// carries its last digits, so opening the sample chooses that ledger.
inline constexpr char DEMO_ACCOUNT_NO[] = "50200012345678";
inline constexpr char DEMO_COMPANY[] = "Demo Traders";
inline constexpr char DEMO_BANK_LEDGER[] = "Marrow Bank A/c 5678";

// One company with two bank ledgers, the party, expense and income ledgers
// the sample's narrations suggest, its first three lines already in the books
// (two with banker's dates) and a tenant with rent bills still open.
FakeScenario demo_scenario();

}  // namespace test_support
