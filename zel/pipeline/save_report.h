#pragma once
#include <QString>
#include <optional>

#include "zel/pipeline/session.h"

namespace zel::pipeline {

// Writes the session's reconciliation workbook to `path`, or to its `report`
// path when none or empty, and returns where. The posting actions go into
// `meta` "actions" (kept there); the problems show as statement warnings in
// the workbook only. Write failures reach the caller.
QString save_report(Session& s, const std::optional<QString>& path = std::nullopt);

}  // namespace zel::pipeline
