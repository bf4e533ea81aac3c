/*
 * Passes one session through the steps in a fixed order: the analysis fills it, report edits are
 * applied next, and only then are rows posted or written to files, so both work on the edited
 * decisions.
 */
#include "zel/pipeline/chain.h"

#include "zel/pipeline/analyze.h"
#include "zel/pipeline/import_files.h"
#include "zel/pipeline/post.h"
#include "zel/pipeline/report_edits.h"
#include "zel/pipeline/save_report.h"

namespace zel::pipeline {

Session run(const QString& pdf, const config::Map& cfg, const std::optional<QString>& books, bool apply,
            const std::optional<QString>& edits_from, const std::optional<QString>& out_dir,
            const Progress& progress) {
  Session s = analyze(pdf, cfg, books, out_dir, progress);
  // A statement without lines comes back unmatched, and build_xml would throw on it.
  if (!s.recon) {
    save_report(s);
    return s;
  }
  if (edits_from && !edits_from->isEmpty()) apply_report_edits(s, *edits_from);
  if (apply)
    post(s, progress);
  else
    build_xml(s);
  save_report(s);
  return s;
}

}  // namespace zel::pipeline
