/*
 * Gives out cleaned page images at two levels. SharedPageImages makes each page's image at most
 * once and counts its reads down to free it. StretchedPages draws a page, sets it upright, cleans
 * it and keeps the plain result on disk, remembering in maps under mutex_ what it found, so that
 * later calls reuse it. Drawing and cleaning run outside that lock: a method copies what is known,
 * works, then locks again to record.
 */
#include "zel/extractor/images/page_images.h"

#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/images/unbend.h"
#include "zel/system/heap.h"

namespace zel::extractor {

// Repeats in pages are counted: 3, 3, 5 gives page 3 two reads and page 5 one. A page not listed
// has no entry, and take and release throw for it.
SharedPageImages::SharedPageImages(const QString& pdf_path, const std::optional<QString>& password, int dpi, int med,
                                   const std::vector<int>& pages, StretchedPages* stretched)
    : pdf_path_(pdf_path), password_(password), dpi_(dpi), med_(med), stretched_(stretched) {
  for (int page : pages) ++entries_[page].reads_left;
}

std::shared_ptr<const QImage> SharedPageImages::take(int page) {
  Entry& e = entries_.at(page);
  // Held through the rendering, so other reads of this page wait for its image while other pages
  // go on under their own locks.
  std::lock_guard<std::mutex> lock(e.mutex);
  if (!e.made) {
    // Set before the attempt, so a failure is remembered and thrown again rather than tried again.
    e.made = true;
    try {
      e.image = std::make_shared<const QImage>(
          stretched_ ? stretched_->cleaned(page - 1, dpi_, false, med_)
                     : preprocess(_render_page(pdf_path_, page - 1, dpi_, password_), false, med_));
    } catch (...) {
      e.error = std::current_exception();
    }
  }
  if (e.error) std::rethrow_exception(e.error);
  return e.image;
}

void SharedPageImages::release(int page) {
  Entry& e = entries_.at(page);
  std::lock_guard<std::mutex> lock(e.mutex);
  // Only the entry's share is dropped; a reader still holding the pointer keeps the image alive.
  // As made stays true, a take after the last release gets a null pointer, so each read must take
  // before it releases.
  if (--e.reads_left == 0) e.image.reset();
}

StretchedPages::StretchedPages(const QString& pdf_path, const std::optional<QString>& password)
    : pdf_path_(pdf_path), password_(password) {}

StretchedPages::~StretchedPages() {
  // The drawer goes first, so that the memory it frees is among what is handed back.
  drawer_.reset();
  if (drawn_) heap::hand_back_freed_memory();
}

QImage StretchedPages::get(int page_no, int dpi) {
  std::optional<int> quarters;
  std::optional<bool> light_print;
  bool as_drawn = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = quarters_.find(page_no); it != quarters_.end()) quarters = it->second;
    // A finding at 300 dpi serves a call at 150, but one at 150 does not serve a call at 300,
    // which measures again.
    if (const auto it = light_print_.find(page_no); it != light_print_.end() && it->second.first >= dpi)
      light_print = it->second.second;
    as_drawn = as_drawn_.count(page_no) > 0;
  }
  QImage drawn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (auto ahead = drawn_ahead_.extract({page_no, dpi}); !ahead.empty()) drawn = std::move(ahead.mapped());
  }
  if (drawn.isNull()) drawn = drawn_grey(page_no, dpi);
  if (!quarters && as_drawn) quarters = _drawn_sideways(drawn) ? 1 : 0;
  // Must be noted before the next line, which fills light_print in when it is empty.
  const bool measured = !light_print;
  QImage made_now = _upright(_stretched(std::move(drawn), light_print), quarters);
  std::lock_guard<std::mutex> lock(mutex_);
  drawn_ = true;
  // emplace leaves an earlier finding in place, so the first one recorded stands when two threads
  // draw the same page.
  quarters_.emplace(page_no, *quarters);
  if (measured) {
    auto [it, fresh] = light_print_.try_emplace(page_no, dpi, *light_print);
    if (!fresh && it->second.first < dpi) it->second = {dpi, *light_print};
  }
  rows_[{page_no, dpi}] = made_now.height();
  return made_now;
}

namespace {

// Page 4 at 300 dpi with median 3 gives "4-300-3". Nothing in the key tells a strong clean-up from
// a plain one, which is why cleaned never keeps a strong image.
QString cleaned_key(int page_no, int dpi, int median_size) {
  return QStringLiteral("%1-%2-%3").arg(page_no).arg(dpi).arg(median_size);
}

}  // namespace

QImage StretchedPages::drawn_grey(int page_no, int dpi) {
  PageDrawer* drawer = nullptr;
  {
    // A lock of its own, so that opening the file does not hold up lookups under mutex_. The
    // pointer may be used after the lock is let go because only the destructor resets the drawer.
    std::lock_guard<std::mutex> lock(drawer_mutex_);
    if (!drawer_) drawer_ = std::make_unique<PageDrawer>(pdf_path_, password_);
    drawer = drawer_.get();
  }
  return drawer->grey(page_no, dpi);
}

std::optional<PageTurn> StretchedPages::known_turn(int page_no) {
  std::lock_guard<std::mutex> lock(mutex_);
  // A recorded turn comes before the as-drawn default, since it also carries the quarters found
  // when the page was drawn.
  const auto it = turns_.find(page_no);
  if (it != turns_.end()) return it->second;
  // A page drawn as the file draws it is not straightened, nor turned over.
  if (as_drawn_.count(page_no)) return PageTurn{};
  return std::nullopt;
}

void StretchedPages::take_as_drawn(int page_no) {
  std::lock_guard<std::mutex> lock(mutex_);
  as_drawn_.insert(page_no);
}

namespace {

// What kept holds for the page, else what tell tells, kept. Told outside the
// lock: the other pages' readings go on meanwhile, and two that ask at once
// tell the same.
template <typename T>
T told_once(std::mutex& mutex, std::map<int, T>& kept, int page_no, const std::function<T()>& tell) {
  {
    std::lock_guard<std::mutex> lock(mutex);
    const auto it = kept.find(page_no);
    if (it != kept.end()) return it->second;
  }
  // If tell throws, nothing is kept and the next caller asks again.
  const T told = tell();
  std::lock_guard<std::mutex> lock(mutex);
  kept.emplace(page_no, told);
  return told;
}

}  // namespace

bool StretchedPages::drawn_as_shapes(int page_no, const std::function<bool()>& judge) {
  return told_once(mutex_, drawn_as_shapes_, page_no, judge);
}

double StretchedPages::picture_share(int page_no, const std::function<double()>& measure) {
  return told_once(mutex_, picture_shares_, page_no, measure);
}

void StretchedPages::keep_letters(int page_no, std::vector<textlayer::Shape> letters) {
  std::lock_guard<std::mutex> lock(mutex_);
  // On an optional, emplace replaces what is held, so the letters of an earlier page are dropped
  // here.
  letters_.emplace(page_no, std::move(letters));
}

std::optional<std::vector<textlayer::Shape>> StretchedPages::take_letters(int page_no) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Letters of another page are left in place for whoever asks for that page.
  if (!letters_ || letters_->first != page_no) return std::nullopt;
  std::optional<std::vector<textlayer::Shape>> out = std::move(letters_->second);
  letters_.reset();
  return out;
}

QImage StretchedPages::made(int page_no, int dpi, bool strong, int med, std::optional<PageTurn>& turn,
                            models::PageBend& bend, int& quarters) {
  // The page drawn goes as soon as it is cleaned.
  const QImage upright = get(page_no, dpi);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quarters = quarters_.at(page_no);
  }
  return _cleaned(upright, strong, med, turn, &bend, quarters != 0);
}

// A plain request whose turn is known is first looked for on disk; everything else is made now,
// with a known turn reused.
QImage StretchedPages::cleaned(int page_no, int dpi, bool strong, int median_size, double* turn_out, bool* to_keep) {
  if (to_keep) *to_keep = false;
  std::optional<PageTurn> turn = known_turn(page_no);
  if (!strong && turn) {
    QImage kept = cleaned_.get(cleaned_key(page_no, dpi, median_size));
    if (!kept.isNull()) {
      if (turn_out) *turn_out = turn_degrees(*turn);
      std::lock_guard<std::mutex> lock(mutex_);
      // A bend found by clean_ahead becomes visible to bend only here, when the reading takes the
      // page.
      if (auto ahead = bends_ahead_.extract({page_no, dpi, median_size}); !ahead.empty())
        bends_.emplace(page_no, std::move(ahead.mapped()));
      return kept;
    }
  }
  models::PageBend bend;
  int quarters = 0;
  const QImage made_now = made(page_no, dpi, strong, median_size, turn, bend, quarters);
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The turn may be the as-drawn default, which has no quarters of its own, so they are filled
    // in before the degrees are worked out.
    turn->quarters = quarters;
    if (turn_out) *turn_out = turn_degrees(*turn);
    turns_.emplace(page_no, *turn);
    // From pixels to points: at 300 dpi the factor is 0.24.
    if (!bend.rules.empty()) bends_.emplace(page_no, _bend_scaled(bend, 72.0 / dpi));
  }
  if (strong) return made_now;
  if (to_keep)
    *to_keep = true;
  else
    keep(page_no, dpi, median_size, made_now);
  return made_now;
}

void StretchedPages::clean_ahead(int page_no, int dpi, int median_size) {
  std::optional<PageTurn> turn = known_turn(page_no);
  // Without a known turn nothing is done, since cleaned would not look for the kept image either.
  if (!turn || cleaned_.holds(cleaned_key(page_no, dpi, median_size))) return;
  models::PageBend bend;
  int quarters = 0;
  keep(page_no, dpi, median_size, made(page_no, dpi, false, median_size, turn, bend, quarters));
  if (bend.rules.empty()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  bends_ahead_.emplace(std::tuple{page_no, dpi, median_size}, _bend_scaled(bend, 72.0 / dpi));
}

void StretchedPages::draw_ahead(int page_no, int dpi, int median_size) {
  // Both conditions are needed: cleaned passes over a kept image whose turn is unknown and draws
  // the page again.
  if (known_turn(page_no) && cleaned_.holds(cleaned_key(page_no, dpi, median_size))) return;
  QImage drawn = drawn_grey(page_no, dpi);
  std::lock_guard<std::mutex> lock(mutex_);
  drawn_ahead_.insert_or_assign({page_no, dpi}, std::move(drawn));
}

std::optional<models::PageBend> StretchedPages::bend(int page_no) {
  std::lock_guard<std::mutex> lock(mutex_);
  const auto it = bends_.find(page_no);
  return it == bends_.end() ? std::nullopt : std::optional<models::PageBend>(it->second);
}

void StretchedPages::keep(int page_no, int dpi, int median_size, const QImage& cleaned) {
  cleaned_.put(cleaned_key(page_no, dpi, median_size), cleaned);
}

// Only the image under this dpi and median size is removed, while the findings go for every
// resolution. What callers told of the page, in as_drawn_, drawn_as_shapes_ and picture_shares_,
// stays.
void StretchedPages::forget(int page_no, int dpi, int median_size) {
  cleaned_.remove(cleaned_key(page_no, dpi, median_size));
  std::lock_guard<std::mutex> lock(mutex_);
  turns_.erase(page_no);
  bends_.erase(page_no);
  std::erase_if(bends_ahead_, [page_no](const auto& entry) { return std::get<0>(entry.first) == page_no; });
  quarters_.erase(page_no);
  light_print_.erase(page_no);
  for (auto it = rows_.begin(); it != rows_.end();) it = it->first.first == page_no ? rows_.erase(it) : std::next(it);
}

// Uses the rows of the page as made where it was drawn at this dpi, otherwise the size it would be
// drawn at. Drawn 3300 by 2550 pixels at 300 dpi with one quarter turn, it is 3300 * 72 / 300 =
// 792 points high; quarters not yet known count as none.
double StretchedPages::height_points(int page_no, int dpi) {
  std::optional<int> quarters;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = rows_.find({page_no, dpi}); it != rows_.end()) return it->second * 72.0 / dpi;
    if (const auto it = quarters_.find(page_no); it != quarters_.end()) quarters = it->second;
  }
  // A page set upright from lying sideways is as high as it is drawn wide.
  const QSize drawn = _render_pixels(pdf_path_, page_no, dpi, password_);
  return (quarters.value_or(0) % 2 ? drawn.width() : drawn.height()) * 72.0 / dpi;
}

}  // namespace zel::extractor
