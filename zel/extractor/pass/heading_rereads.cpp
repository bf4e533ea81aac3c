/*
 * Runs the wanted heading re-reads of all OCR'd pages as one batch. Lines and headings are first
 * rebuilt per page and listed as tasks, then workers fill one outcome slot per task. A later
 * lookup hands a page's outcomes back only if its lines and headings are still equal to those used
 * here.
 */
#include "zel/extractor/pass/heading_rereads.h"

#include "zel/extractor/basics/events.h"
#include "zel/extractor/layout/heading_search.h"

namespace zel::extractor {

namespace {

const QString HEADINGS_LABEL = QStringLiteral("Reading table headings again");

// One heading to read again: its page (from 0) and its place among the page's headings.
struct Task {
  int pno = 0;
  std::size_t head = 0;
};

}  // namespace

HeadingRereads _reread_headings_ahead(const QString& pdf_path, const std::optional<QString>& password,
                                      const std::map<int, PageOcrResult>& pre, int page_count, int med,
                                      StretchedPages* stretched) {
  HeadingRereads made;
  std::vector<Task> tasks;
  for (const auto& [pno, result] : pre) {
    if (!result.ok() || pno < 0 || pno >= page_count) continue;
    std::vector<Line> lines = _group_lines(result.page.words);
    std::vector<HeadingEntry> heads = _page_headings(lines);
    std::vector<Task> wanted;
    for (std::size_t k = 0; k < heads.size(); ++k)
      if (_reread_wanted(heads[k])) wanted.push_back({pno, k});
    // Such a page gets no entry, so a lookup for it returns null.
    if (wanted.empty()) continue;
    tasks.insert(tasks.end(), wanted.begin(), wanted.end());
    // Counted before heads is moved into the entry, since the moved-from vector no longer gives
    // the size the outcomes need.
    const std::size_t count = heads.size();
    made[pno] =
        PageHeadingRereads{std::move(lines), std::move(heads), std::vector<std::optional<HeadingRereadOutcome>>(count)};
  }
  if (tasks.empty()) return made;

  const int n = int(tasks.size());
  int done = 0;
  _ev(QStringLiteral("count"), done, n, HEADINGS_LABEL);
  _on_ocr_workers(
      tasks.size(),
      [&](std::size_t i) {
        // The map and its vectors keep their shape while workers run, and each task writes only
        // its own slot, so no lock is taken. A page with three headings, of which only the second
        // is wanted, has one task, writing outcomes[1].
        PageHeadingRereads& page = made.at(tasks[i].pno);
        try {
          page.outcomes[tasks[i].head] = _reread_outcome(pdf_path, tasks[i].pno, password, page.lines,
                                                         page.heads[tasks[i].head], HEADING_REREAD_DPI, med, stretched);
        } catch (...) {
          // Left unread: the page walk reads this heading itself, as it always did.
        }
      },
      [&](std::size_t) { _ev(QStringLiteral("count"), ++done, n, HEADINGS_LABEL); });
  return made;
}

const PageHeadingRereads* _rereads_for(const HeadingRereads& made, int pno, const std::vector<Line>& lines,
                                       const std::vector<HeadingEntry>& heads) {
  const auto it = made.find(pno);
  // Outcomes are matched to headings by position, so any difference in either list makes them
  // unusable. The returned pointer is into made and lasts only as long as that entry.
  if (it == made.end() || it->second.heads != heads || it->second.lines != lines) return nullptr;
  return &it->second;
}

}  // namespace zel::extractor
