#pragma once
// Two programs posting one account's lines at once: the downloads they post
// and how each posts one, so that a test and a second program post alike.
#include <QString>

#include "pipeline_fake_books.h"
#include "zel/pipeline/analyze.h"
#include "zel/pipeline/post.h"
#include "zel/pipeline/posting_lock.h"

namespace two_postings {

// Lines `first` to `last` (counted from 1) of one account's June, as a
// download of just those lines gives them: a line reads the same, and so has
// the same key, in every download that holds it.
inline zel::models::Statement download(int first, int last) {
  zel::models::Statement st;
  for (int n = first; n <= last; ++n) {
    auto t = pipeline_fake_books::june_line(n - 1, (n % 2 ? 1 : -1) * (100000 + 100LL * n),
                                            QStringLiteral("NEFT PARTY %1").arg(n));
    t->idx = n - first + 1;
    st.txns.push_back(t);
  }
  return st;
}

// Reads the download against the Tally at `tally_url` and posts it, with the
// posting locks in `locks` and the run folders below `out`, to `company`
// when given (empty: Tally's current one), telling `progress` how the
// posting goes.
inline zel::pipeline::Session post_download(
    const QString& tally_url, const QString& locks, const QString& out, int first, int last,
    const std::optional<QString>& company = std::nullopt,
    const zel::pipeline::Progress& progress = [](const QString&) {}) {
  zel::config::Map cfg = pipeline_fake_books::config_for(tally_url);
  cfg[zel::pipeline::POSTING_LOCKS] = locks.toStdString();
  if (company) cfg["tally"]["company"] = company->toStdString();
  zel::pipeline::Session s = zel::pipeline::analyze(QStringLiteral("june.pdf"), cfg, std::nullopt, out,
                                                    [](const QString&) {}, download(first, last));
  zel::pipeline::post(s, progress);
  return s;
}

}  // namespace two_postings
