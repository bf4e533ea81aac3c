#include "zel/extractor/images/page_images.h"

#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/render.h"
#include "zel/system/heap.h"

namespace zel::extractor {

SharedPageImages::SharedPageImages(const QString& pdf_path, const std::optional<QString>& password, int dpi, int med,
                                   const std::vector<int>& pages, StretchedPages* stretched)
    : pdf_path_(pdf_path), password_(password), dpi_(dpi), med_(med), stretched_(stretched) {
  for (int page : pages) ++entries_[page].reads_left;
}

std::shared_ptr<const QImage> SharedPageImages::take(int page) {
  Entry& e = entries_.at(page);
  std::lock_guard<std::mutex> lock(e.mutex);
  if (!e.made) {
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
  if (--e.reads_left == 0) e.image.reset();
}

StretchedPages::StretchedPages(const QString& pdf_path, const std::optional<QString>& password,
                               std::size_t budget_bytes)
    : pdf_path_(pdf_path), password_(password), budget_(budget_bytes) {}

StretchedPages::~StretchedPages() {
  kept_.clear();
  cleaned_.clear();
  if (drawn_) heap::hand_back_freed_memory();
}

QImage StretchedPages::get(int page_no, int dpi) {
  const std::pair<int, int> key{page_no, dpi};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = kept_.find(key);
    if (it != kept_.end()) return it->second;
  }
  std::optional<int> quarters;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = quarters_.find(page_no); it != quarters_.end()) quarters = it->second;
  }
  // Made outside the lock: the workers stretch their pages side by side.
  QImage made = _upright(_stretched(_render_grey_page(pdf_path_, page_no, dpi, password_)), quarters);
  const std::size_t bytes = std::size_t(made.sizeInBytes());
  std::lock_guard<std::mutex> lock(mutex_);
  drawn_ = true;
  quarters_.emplace(page_no, *quarters);
  if (!kept_.count(key) && used_ + bytes <= budget_) {
    // Rendering a page again costs more than cleaning it again: the cleaned
    // pages make room.
    if (used_ + cleaned_used_ + bytes > budget_) {
      cleaned_.clear();
      cleaned_used_ = 0;
    }
    kept_.emplace(key, made);
    used_ += bytes;
  }
  return made;
}

QImage StretchedPages::cleaned(int page_no, int dpi, bool strong, int median_size, double* turn_out) {
  const std::pair<int, int> setting{dpi, _median_size(median_size)};
  std::optional<PageTurn> turn;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const auto it = turns_.find(page_no); it != turns_.end()) turn = it->second;
    if (!strong && setting == cleaned_setting_) {
      const auto it = cleaned_.find(page_no);
      if (it != cleaned_.end()) {
        if (turn_out) *turn_out = turn_degrees(*turn);
        return it->second;
      }
    }
  }
  const QImage made = _cleaned(get(page_no, dpi), strong, setting.second, turn);
  std::lock_guard<std::mutex> lock(mutex_);
  turn->quarters = quarters_.at(page_no);
  if (turn_out) *turn_out = turn_degrees(*turn);
  turns_.emplace(page_no, *turn);
  if (strong) return made;
  if (setting != cleaned_setting_) {
    // Another attempt's clean-up: the last one's pages are not read again.
    cleaned_.clear();
    cleaned_used_ = 0;
    cleaned_setting_ = setting;
  }
  const std::size_t bytes = std::size_t(made.sizeInBytes());
  if (!cleaned_.count(page_no) && used_ + cleaned_used_ + bytes <= budget_) {
    cleaned_.emplace(page_no, made);
    cleaned_used_ += bytes;
  }
  return made;
}

}  // namespace zel::extractor
