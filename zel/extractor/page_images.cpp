/*
 * Makes page images on demand and shares them between threads. SharedPageImages holds one locked
 * entry per page, so work on one page does not block another, and each read pairs a take with a
 * later release. StretchedPages caches grey renders by page and resolution, and feeds the first
 * class when given to it.
 */
#include "zel/extractor/page_images.h"

#include "zel/extractor/preprocess.h"
#include "zel/extractor/render.h"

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
    // Set before the work, so a page that fails is not rendered again: later takes rethrow the
    // stored exception.
    e.made = true;
    try {
      e.image = std::make_shared<const QImage>(
          stretched_ ? _cleaned(stretched_->get(page - 1, dpi_), false, med_)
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
  // A caller still holding the pointer keeps its image. As made stays true, a take after the last
  // release returns null.
  if (--e.reads_left == 0) e.image.reset();
}

StretchedPages::StretchedPages(const QString& pdf_path, const std::optional<QString>& password,
                               std::size_t budget_bytes)
    : pdf_path_(pdf_path), password_(password), budget_(budget_bytes) {}

QImage StretchedPages::get(int page_no, int dpi) {
  const std::pair<int, int> key{page_no, dpi};
  {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto it = kept_.find(key);
    if (it != kept_.end()) return it->second;
  }
  // Made outside the lock: the workers stretch their pages side by side.
  QImage made = _stretched(_render_grey_page(pdf_path_, page_no, dpi, password_));
  const std::size_t bytes = std::size_t(made.sizeInBytes());
  std::lock_guard<std::mutex> lock(mutex_);
  // Another thread may have stored this key meanwhile, so it is checked again and its bytes count
  // once. With 80 of 100 bytes used, a 30-byte page is returned but not kept.
  if (!kept_.count(key) && used_ + bytes <= budget_) {
    kept_.emplace(key, made);
    used_ += bytes;
  }
  return made;
}

}  // namespace zel::extractor
