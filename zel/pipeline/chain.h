#pragma once
#include <QString>
#include <optional>

#include "zel/config/config.h"
#include "zel/pipeline/session.h"

namespace zel::pipeline {

// The command-line chain: analyse, take the decisions of an edited report when
// one is given, post (`apply`) or only write the import files, save the
// report. Catches nothing: a failing step ends the chain without a report.
Session run(const QString& pdf, const config::Map& cfg, const std::optional<QString>& books = std::nullopt,
            bool apply = false, const std::optional<QString>& edits_from = std::nullopt,
            const std::optional<QString>& out_dir = std::nullopt, const Progress& progress = print_line);

}  // namespace zel::pipeline
