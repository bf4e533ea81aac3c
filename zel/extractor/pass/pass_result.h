#pragma once
// The end of a reading pass: metadata, then the no-table warning, a schedule,
// or the statement lines with their checks.
#include "zel/extractor/pass/pass_state.h"
#include "zel/statement/models.h"

namespace zel::extractor {

// Finishes the reading carried in ps and hands back its statement.
models::Statement _finish_pass(PassState& ps);

// The warning that explains why no table heading was found.
QString _no_heading_warning(const std::vector<NearMiss>& near_miss);

}  // namespace zel::extractor
