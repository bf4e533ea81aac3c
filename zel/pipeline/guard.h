#pragma once
#include <QString>
#include <map>
#include <utility>
#include <vector>

#include "zel/pipeline/session.h"
#include "zel/statement/models.h"

// What must be answered before anything is written to Tally: may the session
// be posted at all, and which of its new vouchers must wait.
namespace zel::pipeline {

// (true, "") or (false, the one text that tells the user what to do).
using Verdict = std::pair<bool, QString>;

// A row, by its identity (never by equal contents), to why it must not be posted now.
using HoldBacks = std::map<const models::Match*, QString>;

// Whether the session may be posted; no Tally request.
Verdict can_post(const Session& s);

// The rows whose voucher Tally already holds: created by an earlier run (the
// tag of the line, or of the line as first read before a correction, is in a
// narration) or a free voucher of the same direction and amount within 3
// days. A voucher Korvane marked for a line of another statement is free only
// when it was posted after the analysis, or for this very bank line read
// another way (see line_marks::read_otherwise). One Day Book request;
// TallyError when Tally cannot be read or its reading is not believed (it
// lacks a voucher Korvane knows is there, see `lacking`).
HoldBacks already_in_tally(const Session& s, const std::vector<models::Match*>& rows);

// The rows whose bill allocation no longer fits the party's bills in Tally now
// (bills used by earlier rows of the same list counted as gone). At most one
// bills request per party; a failed read holds that party's rows back.
HoldBacks bills_on_hold(const Session& s, const std::vector<models::Match*>& rows);

}  // namespace zel::pipeline
