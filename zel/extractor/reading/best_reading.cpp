#include "zel/extractor/reading/best_reading.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <system_error>
#include <utility>

#include "zel/checks/validate.h"
#include "zel/errors.h"
#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/lines/amount_repair.h"
#include "zel/extractor/lines/narration_reread.h"
#include "zel/extractor/ocr/ocr_cache.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/extractor/ocr/strip_ocr.h"
#include "zel/extractor/pass/ocr_needed.h"
#include "zel/extractor/pass/reading_pass.h"
#include "zel/extractor/reading/first_look.h"
#include "zel/extractor/reading/pages_read_ahead.h"
#include "zel/extractor/reading/proven_runs.h"
#include "zel/extractor/reading/statement_likeness.h"

namespace zel::extractor {

const std::vector<std::pair<int, std::optional<int>>> OCR_PASSES = {
    {3, std::nullopt}, {5, std::nullopt}, {3, 200}, {7, std::nullopt}};

namespace {

const QString AGAIN_LABEL = QStringLiteral("Reading unclear pages again");
const QString STRIPS_LABEL = QStringLiteral("Reading unclear lines again (OCR)");

// What the first OCR counts: where only some pages of the file are scans, it
// says so, so "1 of 2" is not taken for the file's pages.
QString scanned_label(const QString& pdf_path, const std::optional<QString>& password, std::size_t scanned) {
  int pages = 0;
  try {
    pages = textlayer::Document::open(pdf_path, password.value_or(QString()))->page_count();
  } catch (...) {
    // Only the wording depends on it.
  }
  if (pages <= int(scanned)) return OCR_DEFAULT_LABEL;
  return QStringLiteral("Reading the %1 scanned page%2 of %3 (OCR)")
      .arg(scanned)
      .arg(scanned == 1 ? "" : "s")
      .arg(pages);
}

int checkable(const models::Statement& st) { return st.txns.empty() ? int(st.schedule.size()) : int(st.txns.size()); }

bool all_check_out(const models::Statement& st, int ok) {
  if (!st.txns.empty()) return ok == int(st.txns.size());
  return !st.schedule.empty() && ok == int(st.schedule.size());
}

// The pages of need that the first attempt read as scans: OCR'd, and mostly
// picture. A page drawn from its own content (a text page whose layer is
// junk or damaged) renders the same at every clean-up, so a further attempt
// cannot read it differently; nor can it read a page whose OCR failed.
std::vector<int> scanned_pages(const models::Statement& first, const std::vector<int>& need) {
  const std::set<int> ocr(first.ocr_pages.begin(), first.ocr_pages.end());
  std::vector<int> out;
  for (int page : need)
    if (ocr.count(page + 1) && !first.vector_pages.count(page + 1)) out.push_back(page);
  return out;
}

}  // namespace

int _lines_ok(const models::Statement& st) {
  int ok = 0;
  for (const auto& t : st.txns)
    if (_proven(*t)) ++ok;
  for (const auto& row : st.schedule)
    if (row.contains("check") && row["check"] == "OK") ++ok;
  return ok;
}

std::vector<int> _unclear_pages(const models::Statement& st, const std::vector<int>& need) {
  if (st.txns.empty()) return need;
  const std::set<int> needed(need.begin(), need.end());
  std::set<int> bad;
  std::set<int> pages_begun;
  const models::StatementTxn* before = nullptr;
  for (const auto& t : st.txns) {
    // A page's first line fails too where the page before lost its last lines
    // (the page read before it, where the pages were read out of the file's order).
    const bool first_on_page = pages_begun.insert(t->page).second;
    const models::StatementTxn* read_before = std::exchange(before, t.get());
    if (_proven(*t) || t->page <= 0) continue;
    if (needed.count(t->page - 1)) bad.insert(t->page - 1);
    if (first_on_page && needed.count(t->page - 2)) bad.insert(t->page - 2);
    if (first_on_page && read_before && read_before->page > t->page && needed.count(read_before->page - 1))
      bad.insert(read_before->page - 1);
  }
  return {bad.begin(), bad.end()};
}

namespace {

// An attempt's resolution and median size.
struct AttemptSetting {
  int dpi = 0;
  int median = 0;
};

// Pages cleaned for the read that follows on the workers left idle while
// engine runs read (the unclear pages for the next attempt, or for the
// amount repair): drawing and cleaning a page at a new size takes a fraction
// of a second that the engine runs that follow would otherwise wait for. Only idle workers clean ahead, so that no more
// pages are in memory at once than the workers' allowance holds. A page
// cleaned so is the page the attempt cleans itself (see
// StretchedPages::clean_ahead).
class CleanedAhead {
 public:
  CleanedAhead(StretchedPages& stretched, std::vector<int> pages, int dpi, int med, int threads)
      : stretched_(stretched), pages_(std::move(pages)), dpi_(dpi), med_(med) {
    try {
      cleaning_ = std::async(std::launch::async, [this, threads] {
        _on_threads(
            pages_.size(), threads,
            [this](std::size_t i) {
              if (stop_) return;
              try {
                stretched_.clean_ahead(pages_[i], dpi_, med_);
              } catch (const std::exception&) {
                // The attempt meets the failure where it cleans the page itself.
              }
            },
            [](std::size_t) {});
      });
    } catch (const std::system_error&) {
      // Without a thread to spare each attempt cleans its own pages.
    }
  }
  // The next attempt begins: no page is begun any more, and those being
  // cleaned are waited for (the attempt would clean them again otherwise).
  ~CleanedAhead() {
    stop_ = true;
    if (cleaning_.valid()) cleaning_.wait();
  }
  CleanedAhead(const CleanedAhead&) = delete;
  CleanedAhead& operator=(const CleanedAhead&) = delete;

 private:
  StretchedPages& stretched_;
  const std::vector<int> pages_;
  const int dpi_;
  const int med_;
  std::atomic<bool> stop_{false};
  std::future<void> cleaning_;
};

// The pages OCR'd for attempt k: the first attempt's are base, every page
// that needs OCR, read before the attempts begin; later ones read the pages bad (left unclear by the
// attempt before, whose pages were last_pages) and take the rest from
// last_pages: a page the attempt before mended stays mended, and the strips
// of its failing lines are cut from the words those lines were read from.
// The pages the attempt before read ahead for this one are taken from
// read_ahead; this attempt's are read ahead for the next where workers are
// idle, and the other pages cleaned ahead (ahead).
PreOcr attempt_pages(int k, std::optional<PreOcr>& base, const models::Statement* last, const PreOcr* last_pages,
                     const std::vector<int>& bad, const QString& pdf_path,
                     const std::optional<QString>& password, int res, int med,
                     const std::optional<QString>& tesseract_cmd, const QString& ocr_lang, StretchedPages& stretched,
                     const std::optional<AttemptSetting>& next, std::optional<CleanedAhead>& ahead,
                     std::optional<PagesReadAhead>& read_ahead) {
  // Read before the attempts, under the first look or not.
  if (k == 0) return *base;
  _ev(QStringLiteral("pass"),
      QStringLiteral("Poor scan - reading %1 unclear page(s) again with stronger image cleanup (attempt %2 of %3).")
          .arg(bad.size())
          .arg(k + 1)
          .arg(OCR_PASSES.size()));
  PreOcr pre = last_pages ? *last_pages : *base;
  // Where the failing lines leave most of a page checked out, only their
  // strips are read again; the other unclear pages are read whole.
  std::vector<int> whole;
  std::map<int, std::vector<Strip>> strips;
  for (int page : bad) {
    const auto it = pre.find(page);
    std::vector<Strip> found;
    if (it != pre.end() && it->second.ok()) {
      try {
        found = _failing_strips(*last, page + 1, stretched.height_points(page, res));
      } catch (const std::exception&) {
        found.clear();  // the whole-page read meets the failure and records it
      }
    }
    if (found.empty())
      whole.push_back(page);
    else
      strips.emplace(page, std::move(found));
  }
  const std::vector<int> read_whole_here = whole;
  PreOcr taken = read_ahead ? read_ahead->take(whole, res, med) : PreOcr();
  read_ahead.reset();
  _keep_in_cache(pdf_path, taken, res, med, ocr_lang);
  std::vector<std::pair<int, std::vector<Strip>>> parts(strips.begin(), strips.end());
  // Each strip read writes only its own page's entry, which stays in place.
  std::vector<PageOcrResult*> strip_pages;
  for (const auto& part : parts) strip_pages.push_back(&pre.at(part.first));
  const auto read_strips = [&] {
    // Strips at a high resolution take long: without a count the window would
    // sit on the last step's "finishing".
    int done = 0;
    if (!parts.empty()) _ev(QStringLiteral("count"), done, int(parts.size()), STRIPS_LABEL);
    _on_ocr_workers(
        parts.size(),
        [&](std::size_t i) {
          const auto& [page, bands] = parts[i];
          try {
            strip_pages[i]->page = _reread_strips(strip_pages[i]->page, bands, pdf_path, page, res, med, password,
                                                  ocr_lang, &stretched);
          } catch (const std::exception& e) {
            // The first reading of the page stands.
            qCDebug(extract_log, "strip re-read of page %d skipped: %s", page + 1, e.what());
          }
        },
        [&](std::size_t) { _ev(QStringLiteral("count"), ++done, int(parts.size()), STRIPS_LABEL); });
  };
  const auto read_whole = [&] {
    if (whole.empty()) {
      if (!taken.empty()) _ev(QStringLiteral("count"), int(taken.size()), int(taken.size()), AGAIN_LABEL);
      return PreOcr();
    }
    return ocr_pages(pdf_path, whole, res, med, tesseract_cmd, password, ocr_lang, AGAIN_LABEL, &stretched);
  };
  // The strips of some pages and the whole of others are read at once where
  // every engine run has a worker of its own: one would otherwise wait for
  // the other on idle workers. Each read is its page's alone, so the pages
  // read as they do one after the other.
  PreOcr read_again;
  std::future<void> strips_read;
  const std::size_t workers = std::size_t(ocr_workers());
  if (!parts.empty() && !whole.empty() && parts.size() + whole.size() <= workers) {
    try {
      strips_read = std::async(std::launch::async, read_strips);
    } catch (const std::system_error&) {
      // Without a thread to spare the strips are read first.
    }
  }
  // The pages this attempt reads are likely unclear in the next one too.
  const std::size_t busy = strips_read.valid() ? parts.size() + whole.size() : std::max(parts.size(), whole.size());
  if (next && busy < workers) {
    const std::vector<int> read_next(
        read_whole_here.begin(),
        read_whole_here.begin() + std::ptrdiff_t(std::min(read_whole_here.size(), workers - busy)));
    if (!read_next.empty())
      read_ahead.emplace(pdf_path, password, read_next, next->dpi, next->median, tesseract_cmd, ocr_lang, stretched);
    // Only the first wave's: the attempt cleans each later page while an engine run reads the one before.
    std::vector<int> first_wave;
    for (int page : bad)
      if (first_wave.size() < workers &&
          std::find(read_next.begin(), read_next.end(), page) == read_next.end())
        first_wave.push_back(page);
    if (busy + read_next.size() < workers && !first_wave.empty())
      ahead.emplace(stretched, first_wave, next->dpi, next->median, int(workers - busy - read_next.size()));
  }
  if (strips_read.valid()) {
    try {
      read_again = read_whole();
    } catch (...) {
      strips_read.wait();
      throw;
    }
    strips_read.get();
  } else {
    read_strips();
    read_again = read_whole();
  }
  for (auto& [page, result] : read_again) pre[page] = std::move(result);
  for (auto& [page, result] : taken) pre[page] = std::move(result);
  return pre;
}

// Whether the pages of a scan, judged in the file's order as they are read
// (each by _looks_unlike_a_statement), all look unlike a statement: the
// first page that may be one, or whose reading failed, ends the judging.
class PagesJudged {
 public:
  explicit PagesJudged(std::vector<int> order) : order_(std::move(order)) {}
  // Judges the page, and the pages after it that were read before it; true
  // once every page has looked unlike a statement.
  bool read(int page, const PageOcrResult& result) {
    unlike_[page] = result.ok() && _looks_unlike_a_statement(result.page.words);
    while (!decided_ && next_ < order_.size()) {
      const auto it = unlike_.find(order_[next_]);
      if (it == unlike_.end()) break;
      decided_ = !it->second;
      ++next_;
    }
    return !decided_ && next_ == order_.size();
  }

 private:
  const std::vector<int> order_;
  std::map<int, bool> unlike_;
  std::size_t next_ = 0;
  bool decided_ = false;  // a page may be a statement's
};

// Told of each page of the first attempt as it is read.
using PageRead = std::function<void(int page, const PageOcrResult& result)>;

// The pages in the order their reading begins, fullest first: by the words
// of their text layers, a page without any (a picture) taken to hold what the
// others hold on average, equals in the file's order. The pages are drawn
// one at a time, so the last drawn begins last: the fullest take the engine
// longest and leave it the most narrations to read again after them, and the
// last is then the one read soonest.
std::vector<int> most_words_first(std::vector<int> pages, const PageTexts& text) {
  std::size_t words_in_layers = 0, layers = 0;
  for (const auto& [page, layer] : text) {
    if (layer.words.empty()) continue;
    words_in_layers += layer.words.size();
    ++layers;
  }
  const std::size_t average = layers ? words_in_layers / layers : 0;
  const auto words = [&](int page) {
    const auto it = text.find(page);
    return it == text.end() || it->second.words.empty() ? average : it->second.words.size();
  };
  std::stable_sort(pages.begin(), pages.end(), [&](int a, int b) { return words(a) > words(b); });
  return pages;
}

// The first attempt's pages, each told to each_read as it is read, and kept
// in the OCR cache; held: how a reading under the look is held, or none;
// text: what the pages' text layers hold (see most_words_first).
PreOcr first_attempt_pages(const QString& pdf_path, const std::optional<QString>& password,
                           const std::vector<int>& need, const PageTexts& text, int dpi,
                           const std::optional<QString>& tesseract_cmd, const QString& ocr_lang,
                           StretchedPages& stretched, const PageRead& each_read,
                           const std::atomic<bool>* held = nullptr) {
  const int med = OCR_PASSES.front().first;
  const HeldPages told{held, each_read};
  PreOcr pages = ocr_pages(pdf_path, most_words_first(need, text), dpi, med, tesseract_cmd, password, ocr_lang,
                           scanned_label(pdf_path, password, need.size()), &stretched, &told);
  if (!held || !*held) _keep_in_cache(pdf_path, pages, dpi, med, ocr_lang);
  return pages;
}

// The look that tells a scanned form or letter from a statement. A file of
// one page is looked at before its page is read (see
// _first_look_not_a_statement): a form then costs no reading of its page at
// all. The pages of a longer file, and the one page whose ink already
// stands in a table's rows (see _ink_shows_a_table), are read at once for
// the first attempt (each told to each_read), each judged as it is read, so
// that a statement's pages cost no look of their own and a form's reading
// stops once its every page has looked unlike one. True when the look
// refuses the file; otherwise base holds the first attempt's pages where
// they were read under the look.
bool first_look(std::optional<PreOcr>& base, const QString& pdf_path, const std::optional<QString>& password,
                const std::vector<int>& need, const PageTexts& text, int dpi, const std::optional<QString>& tesseract_cmd,
                const QString& ocr_lang, StretchedPages& stretched, const PageRead& each_read) {
  if (need.size() == 1) {
    bool table = false;
    const bool refused = _first_look_not_a_statement(stretched, dpi, need, tesseract_cmd, ocr_lang, &table);
    if (!table) return refused;
  }
  std::atomic<bool> refused{false};
  PagesJudged judged(need);
  PreOcr pages = first_attempt_pages(
      pdf_path, password, need, text, dpi, tesseract_cmd, ocr_lang, stretched,
      [&](int page, const PageOcrResult& result) {
        if (judged.read(page, result)) refused = true;
        if (!refused) each_read(page, result);
      },
      &refused);
  if (refused) return true;
  base = std::move(pages);
  return false;
}

// The index of the reading with the best quality score (the earliest of
// equal ones) and that score.
std::pair<std::size_t, double> best_of(const std::vector<models::Statement>& readings) {
  std::size_t most = 0;
  for (const auto& r : readings) most = std::max(most, r.txns.size());
  std::pair<std::size_t, double> best{0, -1.0};
  for (std::size_t i = 0; i < readings.size(); ++i) {
    const double score = validate::quality_score(readings[i], int(most));
    if (score > best.second) best = {i, score};
  }
  return best;
}

// The cells of the lines whose running balance fails, read again on their
// own at the attempt's resolution and median size, stacked into few engine
// runs: a misread digit then costs a fraction of a page's OCR instead of
// another attempt over whole pages. The balances of lines read without one are left to the
// kept reading: the reading is chosen on what the attempts read. May not
// fail the reading.
void reread_failing_cells(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                          const std::optional<QString>& tesseract_cmd, int dpi, int med, StretchedPages& stretched) {
  try {
    _repair_amounts(st, pdf_path, password, tesseract_cmd, dpi, med, &stretched, CellReads::Stacked,
                    MissingBalances::Left);
  } catch (const std::exception& e) {
    qCDebug(extract_log, "cell re-read skipped: %s", e.what());
  }
}

// The amount repair of a reading, and the confirmation of the amounts the
// balances gave; neither may fail the reading. The kept reading's failing
// cells are read stacked, as in the attempts, and the pages keep the turns
// the attempts found; drawn afresh at the repair's resolution, they are
// cleaned as the first attempt's were, so that the pages the first attempt
// cleaned ahead for the repair are the ones it takes. The amounts the
// balances gave are confirmed on the pages kept by the attempt the reading
// comes from (median, dpi): drawing pages again at the repair's resolution
// for them would take a long statement's memory past its bound.
void repair_amounts(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                    const std::optional<QString>& tesseract_cmd, StretchedPages& stretched, int kept_median,
                    int kept_dpi) {
  try {
    _repair_amounts(st, pdf_path, password, tesseract_cmd, AMOUNT_REPAIR_DPI, OCR_PASSES.front().first,
                    &stretched, CellReads::Stacked);
  } catch (const std::exception& e) {
    qCDebug(extract_log, "amount repair skipped: %s", e.what());
  }
  try {
    _confirm_taken_amounts(st, pdf_path, password, tesseract_cmd, kept_dpi, kept_median, &stretched);
  } catch (const std::exception& e) {
    qCDebug(extract_log, "amount confirmation skipped: %s", e.what());
  }
}

// The first attempt's reading with the amount repair it would be given as
// the kept reading, where that proves every line: a further attempt, which
// reads whole pages again to prove them, would change nothing then. None
// where a line still fails; the reading itself is left as it was.
std::optional<models::Statement> proven_by_its_repair(const models::Statement& st, const QString& pdf_path,
                                                      const std::optional<QString>& password,
                                                      const std::optional<QString>& tesseract_cmd,
                                                      StretchedPages& stretched, int dpi) {
  models::Statement repaired = st;
  // The repair changes lines in place, and may put a skipped row's line among them.
  for (auto& t : repaired.txns) t = std::make_shared<models::StatementTxn>(*t);
  for (models::SkippedRow& row : repaired.skipped_rows)
    if (row.line) row.line = std::make_shared<models::StatementTxn>(*row.line);
  const auto [med, pdpi] = OCR_PASSES.front();
  repair_amounts(repaired, pdf_path, password, tesseract_cmd, stretched, med, pdpi.value_or(dpi));
  if (!all_check_out(repaired, _lines_ok(repaired))) return std::nullopt;
  return repaired;
}

// The amount repair (see repair_amounts; unless amounts_repaired: made
// already) and the narration re-read; neither may fail the reading. The
// narration strips read ahead (see NarrationStripsAhead) are taken where the
// kept reading asks for the same.
void repair(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
            const std::optional<QString>& tesseract_cmd, StretchedPages& stretched, int kept_median, int kept_dpi,
            NarrationStripsAhead* ahead, bool amounts_repaired) {
  if (!amounts_repaired) repair_amounts(st, pdf_path, password, tesseract_cmd, stretched, kept_median, kept_dpi);
  try {
    _reread_narrations(st, pdf_path, password, tesseract_cmd, NARRATION_REREAD_DPI, OCR_PASS::DEFAULT_MEDIAN,
                       &stretched, ahead);
  } catch (const std::exception& e) {
    qCDebug(extract_log, "narration re-read skipped: %s", e.what());
  }
}

}  // namespace

models::Statement _best_reading(const QString& pdf_path, const std::optional<QString>& password, const QString& ocr,
                                int dpi, const std::optional<QString>& tesseract_cmd, const QString& ocr_lang) {
  std::vector<int> need;
  PageTexts text;  // what the classifier read, so the passes need not read the pages again
  // The file as the classifier opened it, for a reading of text pages to go
  // on with: its structure is read once, a page of deeply nested forms loaded
  // once, and what a damaged page could not give is not sought again.
  std::unique_ptr<textlayer::Document> opened;
  // The attempts and the re-reads take each page's turn, and its cleaned
  // image, from here; the classifier tells it what the reading asks of each
  // page to OCR from the run that read the page.
  StretchedPages stretched(pdf_path, password);
  bool classified = true;
  try {
    need = ocr_needed_pages(pdf_path, password, ocr, &text, &opened, &stretched);
  } catch (...) {
    // Without the classifier every pass decides page by page.
    classified = false;
    need.clear();
    text.clear();
  }
  // Pages read by OCR first would hold it open while they are read.
  if (!need.empty()) opened.reset();
  _cache_cleanup();
  std::optional<QString> old_ocr;
  std::optional<PreOcr> base;
  // The narration strips of the first attempt's lines, read while the
  // reading goes on: those of a page drawn as shapes from the moment it is
  // read, the rest once the first attempt's lines are known.
  std::optional<NarrationStripsAhead> strips_ahead;
  // Each page of the first attempt read on its own as it comes, for its
  // strips: held while every worker still has pages to read, so that the
  // early pages' strips share engine runs, read at once from the moment a
  // worker has no page left.
  std::size_t pages_read = 0;
  // Where every page is read at once, its strips are read the moment it is
  // read: an engine run waits for them while a page drawn as shapes is still
  // to be read, its model loaded while the pages are read. One, started
  // again in place of one a strip takes: most pages ask for no strip, and a
  // run that loads its model for nothing costs as much as reading a strip.
  std::set<int> shapes_unread;
  const auto keep_waiting = [&] { strips_ahead->keep_waiting(std::min<std::size_t>(shapes_unread.size(), 1)); };
  const PageRead strips_of_page = [&](int page, const PageOcrResult& result) {
    const int free_workers = ocr_workers() - int(need.size() - ++pages_read);
    const bool workers_free = free_workers > 0;
    if (shapes_unread.erase(page)) keep_waiting();
    try {
      const std::optional<models::Statement> alone =
          _shapes_page_alone(pdf_path, password, ocr, dpi, OCR_PASSES.front().first, tesseract_cmd, ocr_lang, page,
                             result, &stretched, text.count(page) ? &text.at(page) : nullptr);
      if (alone && !workers_free)
        strips_ahead->hold(*alone, page + 1);
      else if (workers_free)
        strips_ahead->read(alone ? *alone : models::Statement(), page + 1, free_workers);
    } catch (const std::exception& e) {
      qCDebug(extract_log, "narration strips of page %d left to the reading: %s", page + 1, e.what());
    }
  };
  if (!need.empty()) {
    strips_ahead.emplace(pdf_path, password, tesseract_cmd, NARRATION_REREAD_DPI, OCR_PASS::DEFAULT_MEDIAN,
                         &stretched);
    if (need.size() <= std::size_t(ocr_workers())) {
      try {
        shapes_unread = _pages_drawn_as_shapes(pdf_path, password, need, &stretched);
        keep_waiting();
      } catch (const std::exception& e) {
        qCDebug(extract_log, "no engine run waits for the narration strips: %s", e.what());
      }
    }
    old_ocr = old_tesseract_warning(tesseract_version(tesseract_cmd));
    if (old_ocr) _ev(QStringLiteral("pass"), *old_ocr);
    // The file is open and its pages known: the OCR that follows is reading its pages.
    _ev(QStringLiteral("step"), 1);
    // Every page a scan: a form or letter is told by a look at its pages
    // (see first_look), unless a text layer, or the letters of a first page
    // drawn as shapes, show a table already.
    if (classified && ocr != QLatin1String("always") && need.size() == text.size() &&
        std::none_of(text.begin(), text.end(),
                     [](const auto& page) { return _text_layer_shows_a_table(page.second.words); }) &&
        !_drawn_page_shows_a_table(pdf_path, password, need.front(), &stretched) &&
        first_look(base, pdf_path, password, need, text, dpi, tesseract_cmd, ocr_lang, stretched, strips_of_page))
      throw RuntimeError(old_ocr ? NOT_A_STATEMENT + QStringLiteral("\n\n") + *old_ocr : NOT_A_STATEMENT);
    if (!base)
      base = first_attempt_pages(pdf_path, password, need, text, dpi, tesseract_cmd, ocr_lang, stretched,
                                 strips_of_page);
  }

  std::vector<models::Statement> readings;
  QStringList tried;
  PreOcr ocr_instead;  // text pages read by OCR instead, once for all attempts
  int most_ok = 0;     // the most lines an attempt so far proved
  std::optional<PreOcr> last_pages;  // the pages the attempt before read its lines from
  // Each attempt's other reading of the pages it read by OCR in place of their layer, if any.
  std::vector<std::optional<models::Statement>> set_aside;
  std::optional<CleanedAhead> ahead;  // the next attempt's pages, cleaned while this one reads
  std::optional<PagesReadAhead> read_ahead;  // and those read whole, read for the next one
  // The first attempt's reading with its amounts repaired, where that proves every line.
  std::optional<models::Statement> first_repaired;
  for (int k = 0; k < int(OCR_PASSES.size()); ++k) {
    const auto [med, pdpi] = OCR_PASSES[std::size_t(k)];
    const int res = pdpi.value_or(dpi);
    std::optional<PreOcr> pre;
    if (!need.empty()) {
      const models::Statement* last = readings.empty() ? nullptr : &readings.back();
      const std::vector<int> bad = last ? _unclear_pages(*last, need) : need;
      // Pages whose lines all check out read the same however they are cleaned.
      if (bad.empty()) break;
      ahead.reset();
      std::optional<AttemptSetting> next;
      if (k + 1 < int(OCR_PASSES.size())) {
        const auto [next_med, next_dpi] = OCR_PASSES[std::size_t(k + 1)];
        next = AttemptSetting{next_dpi.value_or(dpi), next_med};
      }
      pre = attempt_pages(k, base, last, last_pages ? &*last_pages : nullptr, bad, pdf_path, password, res,
                          med, tesseract_cmd, ocr_lang, stretched, next, ahead, read_ahead);
    } else if (k != 0)
      _ev(QStringLiteral("pass"),
          QStringLiteral("Poor scan - reading again with stronger image cleanup (attempt %1 of %2).")
              .arg(k + 1)
              .arg(OCR_PASSES.size()));
    // Without pages to OCR this is the only pass: it may have the pages themselves.
    PageTexts pass_text = need.empty() ? std::move(text) : text;
    std::optional<models::Statement>& aside = set_aside.emplace_back();
    models::Statement st =
        _extract_pass(pdf_path, password, ocr, res, med, tesseract_cmd, ocr_lang, pre ? &*pre : nullptr, &pass_text,
                      &stretched, &ocr_instead, &aside, std::move(opened));
    // A scanned form or letter: every further attempt would OCR it again for nothing.
    if (k == 0 && base && int(st.ocr_pages.size()) >= st.pages && _not_a_statement(st, *base))
      throw RuntimeError(old_ocr ? NOT_A_STATEMENT + QStringLiteral("\n\n") + *old_ocr : NOT_A_STATEMENT);
    if (k == 0 && strips_ahead && !st.ocr_pages.empty()) strips_ahead->read(st);
    // Pages the reading sent to OCR in place of their layer, where the
    // classifier sent none, are read in this attempt alone: no attempt is
    // chosen among, and the kept reading's amount repair reads the cells of
    // every line still failing then, drawn finer. Their cells are not read
    // here as well.
    const bool sole_attempt = k == 0 && classified && need.empty();
    if (!sole_attempt && !st.ocr_pages.empty() && !all_check_out(st, _lines_ok(st))) {
      // Where the cells read again leave lines failing, the first attempt's
      // amount repair draws their pages again at its own resolution: those
      // it likely draws are drawn and cleaned while the cells are read.
      std::optional<CleanedAhead> for_the_repair;
      if (std::vector<int> pages = _pages_likely_drawn_again(st); k == 0 && !pages.empty())
        for_the_repair.emplace(stretched, std::move(pages), AMOUNT_REPAIR_DPI, med, 1);
      reread_failing_cells(st, pdf_path, password, tesseract_cmd, res, med, stretched);
    }
    const int ok = _lines_ok(st);
    tried << QStringLiteral("cleanup %1, %2 dpi: %3/%4 lines check out").arg(med).arg(res).arg(ok).arg(checkable(st));
    qCDebug(extract_log, "attempt %d: %s", k + 1, qPrintable(tried.back()));
    // A text statement's pages OCR'd in place of a layer that held no table
    // are read once: the further attempts are for scans.
    // An attempt that proves no more lines than the best before it shows the
    // clean-up is not what the unclear lines lack: the further ones, at much
    // the same cost, are not run.
    if (k == 0) need = scanned_pages(st, need);
    bool stop = st.ocr_pages.empty() || all_check_out(st, ok) || (classified && need.empty()) ||
                (k > 0 && ok <= most_ok);
    // The repairs the kept reading is given may prove what this one fails.
    if (k == 0 && !stop) {
      first_repaired = proven_by_its_repair(st, pdf_path, password, tesseract_cmd, stretched, dpi);
      stop = first_repaired.has_value();
    }
    most_ok = std::max(most_ok, ok);
    readings.push_back(std::move(st));
    last_pages = std::move(pre);
    if (stop) break;
    // Further attempts read other lines: the strips of this one's are left.
    if (strips_ahead) strips_ahead->stop();
  }
  ahead.reset();
  read_ahead.reset();

  const auto [chosen, score] = best_of(readings);
  models::Statement st = std::move(first_repaired ? *first_repaired : readings[chosen]);
  if (readings.size() > 1)
    st.warnings << QStringLiteral(
                       "Poor scan: read %1 times with different image cleanup; kept reading %2 (%3, quality %4%).")
                       .arg(readings.size())
                       .arg(chosen + 1)
                       .arg(tried[qsizetype(chosen)])
                       .arg(std::nearbyint(score * 100), 0, 'f', 0);
  // Each attempt may have read other lines right, and so may the layer under
  // a page's picture that OCR read in its place: the kept reading takes from
  // them the runs its own balances fail and theirs prove.
  std::vector<const models::Statement*> others;
  for (std::size_t i = 0; i < readings.size(); ++i)
    if (i != chosen) others.push_back(&readings[i]);
  if (set_aside[chosen]) others.push_back(&*set_aside[chosen]);
  _take_proven_runs(st, others);
  const auto [kept_median, kept_dpi] = OCR_PASSES[chosen];
  repair(st, pdf_path, password, tesseract_cmd, stretched, kept_median, kept_dpi.value_or(dpi),
         strips_ahead ? &*strips_ahead : nullptr, first_repaired.has_value());
  if (old_ocr) st.warnings.prepend(*old_ocr);
  return st;
}

}  // namespace zel::extractor
