#include "zel/extractor/lines/narration_reread.h"

#include <QRegularExpression>
#include <algorithm>
#include <atomic>
#include <system_error>
#include <thread>
#include <cmath>
#include <exception>
#include <map>
#include <memory>
#include <semaphore>
#include <set>
#include <utility>
#include <list>
#include <mutex>

#include "zel/extractor/basics/events.h"
#include "zel/extractor/basics/extract_log.h"
#include "zel/extractor/basics/words.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/lines/narration_clean.h"
#include "zel/extractor/lines/rows.h"
#include "zel/extractor/ocr/engine_in_waiting.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/extractor/ocr/page_ocr.h"
#include "zel/extractor/ocr/parallel_ocr.h"
#include "zel/pycompat/difflib.h"
#include "zel/pycompat/pyround.h"

namespace zel::extractor {

namespace {

using models::StatementTxn;

constexpr double OPEN_CUT = 100000000.0;
// A rule this close to a column border is the cell's border: the strip starts
// just inside it so the engine does not read the rule as a letter.
constexpr double RULE_REACH = 8;
constexpr double RULE_INSET = 1.5;
constexpr double ROW_MARGIN = 3;
constexpr double MIN_STRIP_WIDTH = 20;
constexpr double MIN_STRIP_HEIGHT = 5;
// The most pages (or strips of a page shared out) one engine run reads:
// bounds the strip images a run keeps in memory on a statement of many pages.
constexpr std::size_t MOST_PARTS_A_RUN = 16;
// The strip area, in pixels, that an engine run reads in about four times the
// time it takes to load its model (some 0.2 s): the least worth a run of its
// own. Each run more loads the model again for a wait shorter by less than a
// second, so runs of less share the processors for little.
constexpr double LEAST_AREA_A_RUN = 1500000;
// A narration read at this mean confidence or more, with no word dropped in
// its cell, reads no better on a strip of its own: a strip replaces it only
// when it reads more letters, which takes words the page's reading lost.
constexpr double SURE_NARRATION = 85;
// A strip replaces a narration as surer when it reads it this much surer.
constexpr double SURER_BY = 15;
// A strip that reads the page's words again with only short words the page's
// reading dropped put back needs no more than a fair reading: two readings
// agree on those words.
constexpr double RESTORING_CONF = 60;

const QString ENGINE_LANG = QStringLiteral("eng");
const QString NARRATIONS_LABEL = QStringLiteral("Reading narrations again");
const QString ENGINE_OPTIONS =
    QStringLiteral("--oem 1 --psm %1 -c preserve_interword_spaces=1").arg(OCR_PSM);

int alnum(const QString& text) {
  int n = 0;
  for (QChar c : text)
    if (c.unicode() < 128 && c.isLetterOrNumber()) ++n;
  return n;
}

int char_count(const QString& text) { return static_cast<int>(text.toUcs4().size()); }

QString collapsed(const QString& text) {
  static const QRegularExpression blanks(QStringLiteral("\\s+"), QRegularExpression::UseUnicodePropertiesOption);
  return QString(text).replace(blanks, QStringLiteral(" ")).trimmed();
}

std::optional<double> raw_number(const StatementTxn& t, const char* key) {
  const auto value = t.raw.get(key);
  if (!value || !value->is_number()) return std::nullopt;
  return value->get<double>();
}

std::optional<double> narr_conf(const StatementTxn& t) { return raw_number(t, "narr_conf"); }

// Whether t's narration may read better on a strip: read unsure or without
// a confidence, or with a short word the page's reading dropped in its cell.
bool may_read_better(const StatementTxn& t, const QStringList& dropped) {
  const std::optional<double> conf = narr_conf(t);
  return !conf || *conf < SURE_NARRATION || !dropped.isEmpty();
}

// Whether the page's reading lost letters of t's narration (one that may
// read better), which a strip of the column alone reads: its words read
// without confidences (a narration read empty), or a word dropped in its
// cell. The page's letters are drawn as shapes, each spelt as the page's
// other readings of the same outline spell it, so a word it read unsure
// reads the same on a strip: over real statements drawn so, nineteen strips
// in twenty of such words read what the page read, and one in three of the
// rest read worse.
bool lost_letters(const StatementTxn& t, const QStringList& dropped) {
  return !narr_conf(t) || !raw_number(t, "narr_least_conf") || !dropped.isEmpty();
}

// Whether new_text is narration with words put in and nothing else changed,
// each word put in one of dropped (each taken once).
bool restores_dropped(const QString& narration, const QString& new_text, QStringList dropped) {
  const QStringList old_words = narration.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  const QStringList new_words = new_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (new_words.size() <= old_words.size()) return false;
  qsizetype kept = 0;
  for (const QString& word : new_words) {
    if (kept < old_words.size() && word == old_words[kept])
      ++kept;
    else if (!dropped.removeOne(word))
      return false;
  }
  return kept == old_words.size();
}

}  // namespace

bool _strip_text_accepted(const StatementTxn& t, const QString& new_text, double new_conf,
                          const QStringList& dropped) {
  const QString& narration = t.narration;
  if (new_text.isEmpty() || new_text == narration) return false;
  // The same letters spaced otherwise: a cut's spacing is no surer than the page's.
  if (QString(new_text).remove(QLatin1Char(' ')) == QString(narration).remove(QLatin1Char(' '))) return false;
  if (found(SKIP_ROW, new_text) || found(PAGE_JUNK, new_text)) return false;
  const std::optional<double> old_conf = narr_conf(t);
  const bool surer = (new_conf >= 75 && (!old_conf || new_conf >= *old_conf + SURER_BY)) ||
                     (old_conf && *old_conf < 60 && new_conf >= 70 && new_conf >= *old_conf + 12);
  const bool more = new_conf >= 80 && alnum(new_text) >= alnum(narration) + 3 &&
                    difflib::ratio(narration, first_chars(new_text, char_count(narration))) >= 0.85;
  const bool restoring = new_conf >= RESTORING_CONF && restores_dropped(narration, new_text, dropped);
  return (surer || more || restoring) && alnum(new_text) >= 0.8 * alnum(narration);
}

std::optional<NarrationStrip> _narration_strip(const models::Statement& st, int page,
                                               const std::vector<StatementTxn*>& lines) {
  const auto cols = st.page_cols.find(page);
  if (cols == st.page_cols.end()) return std::nullopt;
  const auto narr = std::find_if(cols->second.begin(), cols->second.end(),
                                 [](const models::PageColumn& c) { return c.name == u"narration"; });
  if (narr == cols->second.end() || narr->left < -OPEN_CUT || narr->right > OPEN_CUT) return std::nullopt;
  NarrationStrip s{narr->left, narr->right, 0, 0};

  const auto vr = st.page_vr.find(page);
  const std::vector<models::VerticalRule> rules = vr == st.page_vr.end() ? std::vector<models::VerticalRule>{}
                                                                          : vr->second;
  std::set<double> xs;
  for (const models::VerticalRule& r : rules) xs.insert(pyround::round_half_even(r.x, 1));
  for (double x : xs) {
    if (std::abs(x - s.left) <= RULE_REACH)
      s.left = x + RULE_INSET;
    else if (std::abs(x - s.right) <= RULE_REACH)
      s.right = x - RULE_INSET;
  }

  s.top = lines.front()->bbox->top;
  s.bottom = lines.front()->bbox->bottom;
  for (const StatementTxn* t : lines) {
    s.top = std::min(s.top, t->bbox->top);
    s.bottom = std::max(s.bottom, t->bbox->bottom);
  }
  s.top -= ROW_MARGIN;
  s.bottom += ROW_MARGIN;
  if (!rules.empty()) {
    double lowest = rules.front().bottom;
    for (const models::VerticalRule& r : rules) lowest = std::max(lowest, r.bottom);
    s.bottom = std::min(s.bottom, lowest + 2);
  }
  if (s.right - s.left < MIN_STRIP_WIDTH || s.bottom - s.top < MIN_STRIP_HEIGHT) return std::nullopt;
  return s;
}

namespace {

std::vector<Word> strip_words(const std::vector<EngineItem>& items, const NarrationStrip& s, double k) {
  static const QRegularExpression alnum_char(QStringLiteral("[A-Za-z0-9]"));
  std::vector<Word> words;
  for (const EngineItem& item : items) {
    const QString text = item.text.trimmed();
    if (text.isEmpty() || item.conf < 0 || !alnum_char.match(text).hasMatch()) continue;
    words.push_back(Word{text, s.left + item.left / k, s.left + (item.left + item.width) / k, s.top + item.top / k,
                         s.top + (item.top + item.height) / k, item.conf});
  }
  return words;
}

// A narration strip cut from its page; a null image when the strip lies
// outside the page.
QImage strip_image(const QImage& page, const NarrationStrip& s, double k) {
  return _white_crop(page, static_cast<int>(s.left * k), static_cast<int>(s.top * k), static_cast<int>(s.right * k),
                     static_cast<int>(s.bottom * k));
}

// The parts (pages, or strips of a page, by the areas of their strips) shared
// among the engine runs, biggest first, each to the run with the least strip
// area so far: a run per OCR worker, so that the engine loads its model once
// per worker rather than once per page, and more runs where one would hold
// more than MOST_PARTS_A_RUN.
std::vector<std::vector<std::size_t>> runs_of(const std::vector<double>& areas, int workers) {
  const std::size_t n = areas.size();
  const std::size_t count =
      std::min(n, std::max(std::size_t(std::max(workers, 1)), (n + MOST_PARTS_A_RUN - 1) / MOST_PARTS_A_RUN));
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return areas[a] > areas[b]; });
  std::vector<std::vector<std::size_t>> runs(count);
  std::vector<double> load(count, 0.0);
  const auto open = [&](std::size_t r) { return runs[r].size() < MOST_PARTS_A_RUN; };
  for (std::size_t i : order) {
    std::size_t least = 0;
    for (std::size_t r = 1; r < count; ++r)
      if (open(r) && (!open(least) || load[r] < load[least])) least = r;
    runs[least].push_back(i);
    load[least] += areas[i];
  }
  // Each run reads its parts in page order, and so makes each of its pages ready once.
  for (auto& run : runs) std::sort(run.begin(), run.end());
  return runs;
}

// Decides the lines of a strip (read) on the page from its text lines, each
// text line going to the first of the page's lines whose row holds its
// middle; returns the narrations replaced.
int take_strip_text(const models::Statement& st, int page, const std::vector<StatementTxn*>& page_lines,
                    const std::vector<StatementTxn*>& read, const std::vector<Line>& text_lines) {
  std::vector<StatementTxn*> order = page_lines;
  std::stable_sort(order.begin(), order.end(),
                   [](const StatementTxn* a, const StatementTxn* b) { return a->bbox->top < b->bbox->top; });
  std::map<const StatementTxn*, std::vector<const Line*>> got;
  for (const Line& line : text_lines) {
    double top = line.front().top, bottom = line.front().bottom;
    for (const Word& w : line) {
      top = std::min(top, w.top);
      bottom = std::max(bottom, w.bottom);
    }
    const double yc = (top + bottom) / 2;
    for (const StatementTxn* t : order)
      if (t->bbox->top - ROW_MARGIN <= yc && yc <= t->bbox->bottom + ROW_MARGIN) {
        got[t].push_back(&line);
        break;
      }
  }

  int changed = 0;
  for (StatementTxn* t : read) {
    const auto it = got.find(t);
    if (it == got.end()) continue;
    QStringList parts;
    double conf_sum = 0;
    int words = 0;
    for (const Line* line : it->second) {
      parts << _line_text(*line);
      for (const Word& w : *line) {
        conf_sum += w.conf;
        ++words;
      }
    }
    const QString new_text = collapsed(parts.join(QLatin1Char(' ')));
    if (words == 0 || !_strip_text_accepted(*t, new_text, conf_sum / words, _dropped_in_cell(st, page, *t)))
      continue;
    const QString cleaned = _ocr_narr_clean(new_text);
    t->narration = cleaned;
    t->raw.set_text("narration", cleaned.toStdString());
    ++changed;
  }
  return changed;
}

}  // namespace

QStringList _dropped_in_cell(const models::Statement& st, int page, StatementTxn& t) {
  QStringList out;
  const auto dropped = st.ocr_dropped.find(page);
  if (dropped == st.ocr_dropped.end() || !t.bbox) return out;
  const std::optional<NarrationStrip> cell = _narration_strip(st, page, {&t});
  if (!cell) return out;
  for (const models::DroppedWord& word : dropped->second) {
    const double xc = (word.box.x0 + word.box.x1) / 2, yc = (word.box.top + word.box.bottom) / 2;
    if (cell->left <= xc && xc <= cell->right && cell->top <= yc && yc <= cell->bottom) out << word.text;
  }
  return out;
}

std::vector<std::vector<StatementTxn*>> _unsure_runs(const models::Statement& st, int page,
                                                     std::vector<StatementTxn*> lines) {
  std::stable_sort(lines.begin(), lines.end(),
                   [](const StatementTxn* a, const StatementTxn* b) { return a->bbox->top < b->bbox->top; });
  std::vector<std::vector<StatementTxn*>> runs;
  std::vector<bool> worth;  // of each run: whether the page's reading lost letters of it
  bool open = false;
  for (StatementTxn* t : lines) {
    const QStringList dropped = _dropped_in_cell(st, page, *t);
    const bool unsure = may_read_better(*t, dropped);
    if (unsure && !open) {
      runs.emplace_back();
      worth.push_back(false);
    }
    if (unsure) {
      runs.back().push_back(t);
      if (lost_letters(*t, dropped)) worth.back() = true;
    }
    open = unsure;
  }
  // A run is read whole or not at all: the engine reads a strip over fewer
  // rows otherwise, and so may read the unsure words of the rest otherwise.
  std::vector<std::vector<StatementTxn*>> kept;
  for (std::size_t i = 0; i < runs.size(); ++i)
    if (worth[i]) kept.push_back(std::move(runs[i]));
  return kept;
}

namespace {

// One strip over a run of a page's lines: where it lies, and what it read or
// why its reading failed.
struct StripRead {
  int page = 0;
  std::vector<StatementTxn*> lines;
  std::optional<NarrationStrip> strip;
  std::optional<std::vector<Line>> text_lines;
  std::exception_ptr error;
};

// The OCR lines of the statement's vector pages by page, and a strip over
// each run of neighbouring lines that may read better.
struct StripPlan {
  std::map<int, std::vector<StatementTxn*>> by_page;
  std::vector<StripRead> reads;
};

StripPlan strip_plan(const models::Statement& st) {
  StripPlan plan;
  for (const auto& t : st.txns) {
    if (t->source != u"ocr" || !t->bbox || !st.page_cols.count(t->page) || !st.vector_pages.count(t->page)) continue;
    plan.by_page[t->page].push_back(t.get());
  }
  for (const auto& [page, lines] : plan.by_page)
    for (std::vector<StatementTxn*>& run : _unsure_runs(st, page, lines))
      plan.reads.push_back(StripRead{page, std::move(run), std::nullopt, std::nullopt, nullptr});
  for (StripRead& read : plan.reads) read.strip = _narration_strip(st, read.page, read.lines);
  return plan;
}

// Reads the strips of reads that have one and hold no text lines yet, in at
// most as many engine runs at once as workers, their pages cleaned at dpi
// with median size med. counted: the reading's progress is told (strips read
// already count as done). Once stop is set no further engine run starts.
void read_strips(std::vector<StripRead>& reads, const QString& pdf_path, const std::optional<QString>& password,
                 int dpi, int med, StretchedPages* stretched, bool counted, const std::atomic<bool>* stop = nullptr,
                 int workers = cut_workers(), EnginesInWaiting* waiting = nullptr) {
  // The strips grouped by page: a page is made ready for its strips once.
  std::map<int, std::vector<std::size_t>> page_strips;
  int n = 0, done = 0;
  for (std::size_t i = 0; i < reads.size(); ++i) {
    if (!reads[i].strip) continue;
    ++n;
    if (reads[i].text_lines)
      ++done;
    else
      page_strips[reads[i].page].push_back(i);
  }
  const double k = dpi / 72.0;
  const auto area_of = [&](std::size_t i) {  // in pixels
    const NarrationStrip& s = *reads[i].strip;
    return (s.right - s.left) * (s.bottom - s.top) * k * k;
  };
  const int to_read = n - done;
  double total = 0;
  for (const auto& [page, strips] : page_strips)
    for (std::size_t i : strips) total += area_of(i);
  // Strips of less area than a run is worth share one: the engine's model
  // loading would otherwise outweigh the reading it shares out.
  workers = std::min(workers, int(std::max(1.0, std::ceil(total / LEAST_AREA_A_RUN))));
  // A page holding more strip area than a run's share would keep the other
  // runs waiting on it: its strips are shared out one by one instead.
  const double share = to_read > 0 ? total / std::min(to_read, std::max(workers, 1)) : 0;
  std::vector<std::pair<int, std::vector<std::size_t>>> parts;  // page -> strips read together
  std::vector<double> areas;
  for (const auto& [page, strips] : page_strips) {
    double area = 0;
    for (std::size_t i : strips) area += area_of(i);
    if (area <= share || strips.size() == 1) {
      parts.emplace_back(page, strips);
      areas.push_back(area);
      continue;
    }
    for (std::size_t i : strips) {
      parts.emplace_back(page, std::vector<std::size_t>{i});
      areas.push_back(area_of(i));
    }
  }
  const std::vector<std::vector<std::size_t>> runs = runs_of(areas, workers);
  // The step begins as any does; the strips read already count at once.
  if (counted && n > 0) _ev(QStringLiteral("count"), 0, n, NARRATIONS_LABEL);
  if (counted && n > 0 && done > 0) _ev(QStringLiteral("count"), done, n, NARRATIONS_LABEL);
  // The strips are cut from whole pages held in memory: no more pages at a
  // time than the page workers' allowance holds, while more engine runs read.
  std::counting_semaphore<> cutting(std::max(ocr_workers(), 1));
  _on_cut_workers(
      runs.size(),
      [&](std::size_t r) {
        if (stop && *stop) return;
        std::vector<StripRead*> cut;
        std::vector<QImage> images;
        int page_ready = 0;  // the page of image: parts of one page side by side in a run share it
        QImage image;
        cutting.acquire();
        for (std::size_t j : runs[r]) {
          const auto& [page, strips] = parts[j];
          try {
            if (page != page_ready) {
              image = stretched ? stretched->cleaned(page - 1, dpi, false, med)
                                : preprocess(_render_page(pdf_path, page - 1, dpi, password), false, med);
              page_ready = page;
            }
            for (std::size_t i : strips) {
              QImage strip = strip_image(image, *reads[i].strip, k);
              if (strip.isNull()) continue;
              cut.push_back(&reads[i]);
              images.push_back(std::move(strip));
            }
          } catch (...) {
            for (std::size_t i : strips) reads[i].error = std::current_exception();
          }
        }
        image = QImage();  // let go before the engine runs: the other workers need the memory more
        cutting.release();
        if (images.empty() || (stop && *stop)) return;
        try {
          const std::unique_ptr<EngineInWaiting> engine = waiting ? waiting->take() : nullptr;
          const std::vector<std::vector<EngineItem>> items =
              _engine_words_each(images, ENGINE_LANG, ENGINE_OPTIONS, engine.get());
          for (std::size_t c = 0; c < cut.size(); ++c)
            cut[c]->text_lines = _group_lines(strip_words(items[c], *cut[c]->strip, k));
        } catch (...) {
          for (StripRead* read : cut) read->error = std::current_exception();
        }
      },
      [&](std::size_t r) {
        if (!counted) return;
        for (std::size_t j : runs[r]) done += int(parts[j].second.size());
        _ev(QStringLiteral("count"), done, n, NARRATIONS_LABEL);
      });
}

}  // namespace

// The strips asked for ahead, each batch read on a thread of its own from
// the moment it is asked for: a page's strips need not wait for another's.
struct NarrationStripsAhead::Reading {
  QString pdf_path;
  std::optional<QString> password;
  StretchedPages* stretched = nullptr;
  int dpi = 0;
  int med = 0;
  std::atomic<bool> stop{false};
  std::mutex mutex;
  std::list<std::vector<StripRead>> batches;  // a list: a batch stays in place while it is read
  std::list<std::thread> threads;
  std::vector<StripRead> held;  // asked for, to be read with the next batch
  bool closed = false;          // no batch is asked for any more
  // For the strips' engine runs to come.
  EnginesInWaiting waiting{[] { return _word_tables_engine(ENGINE_LANG, ENGINE_OPTIONS); }};

  // Whether a strip over the same rows of the same page was asked for before.
  bool asked(const StripRead& read) const {
    const auto same = [&](const StripRead& b) { return b.page == read.page && b.strip == read.strip; };
    return std::any_of(held.begin(), held.end(), same) ||
           std::any_of(batches.begin(), batches.end(),
                       [&](const auto& batch) { return std::any_of(batch.begin(), batch.end(), same); });
  }
  // Adds the strips st's lines ask for (on page alone, when given) that were not asked for before to held.
  void ask(const models::Statement& st, std::optional<int> page) {
    for (StripRead& read : strip_plan(st).reads) {
      if (!read.strip || (page && read.page != *page) || asked(read)) continue;
      // Only where a strip lies goes with the reading: the lines stay the statement's.
      read.lines.clear();
      held.push_back(std::move(read));
    }
  }
};

NarrationStripsAhead::NarrationStripsAhead(const QString& pdf_path, const std::optional<QString>& password,
                                           const std::optional<QString>& tesseract_cmd, int dpi, int median_size,
                                           StretchedPages* stretched)
    : reading_(std::make_unique<Reading>()) {
  reading_->pdf_path = pdf_path;
  reading_->password = password;
  reading_->stretched = stretched;
  reading_->dpi = dpi;
  reading_->med = median_size;
  if (const auto found = _find_tesseract(tesseract_cmd); found && !found->isEmpty()) set_engine_cmd(*found);
}

NarrationStripsAhead::~NarrationStripsAhead() {
  stop();
  wait();
}

void NarrationStripsAhead::hold(const models::Statement& st, int page) {
  std::lock_guard<std::mutex> lock(reading_->mutex);
  if (!reading_->closed && !reading_->stop) reading_->ask(st, page);
}

void NarrationStripsAhead::read(const models::Statement& st, std::optional<int> page, int free_workers) {
  Reading* r = reading_.get();
  std::lock_guard<std::mutex> lock(r->mutex);
  if (r->closed || r->stop) return;
  r->ask(st, page);
  if (r->held.empty()) return;
  std::set<int> pages;
  for (const StripRead& read : r->held) pages.insert(read.page);
  std::vector<StripRead>& reads = r->batches.emplace_back(std::exchange(r->held, {}));
  // One page's strips, asked for while other pages are read, go in no more
  // engine runs than the workers left idle: a run more loads the engine's
  // model once more, and pays only where it takes an idle worker's share of a
  // page's long strips, which would otherwise keep the reading waiting on
  // one run after the other pages are read.
  const int workers = pages.size() == 1 ? std::max(free_workers, 1) : cut_workers();
  try {
    r->threads.emplace_back([r, &reads, workers] {
      read_strips(reads, r->pdf_path, r->password, r->dpi, r->med, r->stretched, false, &r->stop, workers,
                  &r->waiting);
    });
  } catch (const std::system_error&) {
    r->batches.pop_back();  // without a thread to spare, the re-read reads these strips itself
  }
}

void NarrationStripsAhead::keep_waiting(std::size_t runs) {
  std::lock_guard<std::mutex> lock(reading_->mutex);
  if (!reading_->closed && !reading_->stop) reading_->waiting.keep(runs);
}

void NarrationStripsAhead::stop() {
  reading_->stop = true;
  reading_->waiting.dismiss();
}

void NarrationStripsAhead::wait() {
  std::lock_guard<std::mutex> lock(reading_->mutex);
  reading_->closed = true;
  for (std::thread& t : reading_->threads)
    if (t.joinable()) t.join();
  // No strip is read ahead any more.
  reading_->waiting.dismiss();
}

std::optional<std::vector<Line>> NarrationStripsAhead::taken(int page, const NarrationStrip& strip, int dpi,
                                                              int median_size) {
  wait();
  if (dpi != reading_->dpi || median_size != reading_->med) return std::nullopt;
  for (const std::vector<StripRead>& batch : reading_->batches)
    for (const StripRead& read : batch)
      if (read.page == page && read.strip == strip && read.text_lines && !read.error) return read.text_lines;
  return std::nullopt;
}

int _reread_narrations(models::Statement& st, const QString& pdf_path, const std::optional<QString>& password,
                       const std::optional<QString>& tesseract_cmd, int dpi, int med, StretchedPages* stretched,
                       NarrationStripsAhead* ahead) {
  StripPlan plan = strip_plan(st);
  if (plan.reads.empty()) return 0;
  if (const auto found = _find_tesseract(tesseract_cmd); found && !found->isEmpty()) set_engine_cmd(*found);
  // A strip read ahead over the same rows reads the same: it is taken as read.
  if (ahead)
    for (StripRead& read : plan.reads)
      if (read.strip) read.text_lines = ahead->taken(read.page, *read.strip, dpi, med);
  read_strips(plan.reads, pdf_path, password, dpi, med, stretched, true);

  int changed = 0;
  for (const StripRead& read : plan.reads) {
    // Strips before a failed read keep their replacements, as when the pages were read one by one.
    if (read.error) std::rethrow_exception(read.error);
    if (read.text_lines)
      changed += take_strip_text(st, read.page, plan.by_page.at(read.page), read.lines, *read.text_lines);
  }
  return changed;
}

}  // namespace zel::extractor
