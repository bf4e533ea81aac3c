#pragma once
#include <memory>
#include <set>
#include <vector>

#include "zel/statement/models.h"

// A printed statement that leaves out a stretch of its time (a print of
// several years that holds none of one year's lines): its dates jump far past
// anything the account's own rhythm shows, and its balance does not carry over
// the jump. Nothing was lost in reading there, so no line is missing from the
// reading; the statement itself skips.
namespace zel::validate {

// The dates must jump more than this many days, a monthly statement's period
// and some, and more than twice the longest stretch over which the
// statement's balance carries from one line to the next.
inline constexpr qint64 SKIP_DAYS = 45;

// The lines the statement skips to: each follows its line before directly
// (no line or unread page between them) and both were read cleanly; the
// balance does not carry over from the line before, while that line's
// balance follows from the one above it and the next line's from this one's;
// and the dates jump as above. Placeholders are passed over; a line the user
// added is never one of the two.
std::set<const models::StatementTxn*> skipped_to(const std::vector<std::shared_ptr<models::StatementTxn>>& lines,
                                                 const std::set<int>& pages_unread);

}  // namespace zel::validate
