#include "zel/extractor/page_images.h"

#include "zel/extractor/preprocess.h"
#include "zel/extractor/render.h"

namespace zel::extractor {

SharedPageImages::SharedPageImages(const QString& pdf_path, const std::optional<QString>& password, int dpi, int med,
                                   const std::vector<int>& pages)
    : pdf_path_(pdf_path), password_(password), dpi_(dpi), med_(med) {
  for (int page : pages) ++entries_[page].reads_left;
}

std::shared_ptr<const QImage> SharedPageImages::take(int page) {
  Entry& e = entries_.at(page);
  std::lock_guard<std::mutex> lock(e.mutex);
  if (!e.made) {
    e.made = true;
    try {
      e.image = std::make_shared<const QImage>(preprocess(_render_page(pdf_path_, page - 1, dpi_, password_), false, med_));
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

}  // namespace zel::extractor
