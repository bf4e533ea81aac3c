#pragma once
// A statement whose last pages list another account's lines (a linked loan,
// a sweep deposit) under their own heading: that account's section ends the
// statement's table.
#include <QString>
#include <cstddef>
#include <optional>
#include <vector>

#include "zel/extractor/basics/words.h"
#include "zel/extractor/layout/heading.h"
#include "zel/extractor/pass/pass_state.h"

namespace zel::extractor {

// The last account number the lines name ("Account No : 50100234567891",
// "Loan A/c No. 7700123456"), empty when they name none.
QString _account_named(const std::vector<Line>& lines, std::size_t from, std::size_t to);

// Whether two printed account numbers are different accounts; a masked
// number ("XXXXXXXX4321") is the same account as one ending in its digits.
bool _different_accounts(const QString& a, const QString& b);

// Where another account's section starts on the page: the line naming that
// account above a heading, once the statement has lines and the statement's
// own account (the first the pages name above a heading) is known. The
// headings from there on are dropped, the reading is marked as ended there,
// and a warning tells the user. Absent when the page stays with the account.
std::optional<std::size_t> _other_account_start(PassState& ps, const std::vector<Line>& lines,
                                                std::vector<HeadingEntry>& heads, int page);

}  // namespace zel::extractor
