#include "app/review/page_images.h"

#include <QDateTime>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

#include "zel/extractor/image_ocr.h"
#include "zel/extractor/ocr_engine.h"
#include "zel/extractor/render.h"
#include "zel/textlayer.h"

namespace app::review {

namespace {

constexpr std::size_t PAGES_KEPT = 4;
constexpr std::size_t WORD_PAGES_KEPT = 4;
// How the text layer's characters join into words here (the reader's own
// tolerances serve its line finding, not word picking).
constexpr double WORD_XTOL = 3;
constexpr double WORD_YTOL = 3;

struct PageKey {
  QString pdf;
  int page = 0;
  bool turned = false;
  bool operator==(const PageKey&) const = default;
};

// A file is known by its path, size and modification time, so that a new
// statement saved under an old name is never answered with the old words.
struct WordKey {
  QString path;
  qint64 size = -1;
  qint64 modified_ms = 0;
  int page = 0;
  bool turned = false;
  bool operator==(const WordKey&) const = default;
};

WordKey word_key(const QString& pdf, int page, bool turned) {
  const QFileInfo info(pdf);
  return {pdf, info.exists() ? info.size() : -1, info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0, page,
          turned};
}

// Recency order: the newest at the back.
std::list<std::pair<PageKey, PagePicture>> pages;
// Insertion order: the oldest at the front.
std::list<std::pair<WordKey, std::vector<PageWord>>> words;

std::optional<QString> given(const std::optional<QString>& password) {
  if (!password || password->isEmpty()) return std::nullopt;
  return password;
}

// The text-layer words, or none when the layer cannot be read.
std::optional<std::vector<PageWord>> text_layer_words(const QString& pdf, int page,
                                                      const std::optional<QString>& password, bool turned) {
  try {
    auto doc = zel::textlayer::Document::open(pdf, given(password).value_or(QString()));
    if (page < 1 || page > doc->page_count()) return std::nullopt;
    const auto [width, height] = doc->page_size(page - 1);
    std::vector<PageWord> out;
    for (const auto& w : zel::textlayer::words(doc->chars(page - 1), WORD_XTOL, WORD_YTOL)) {
      zel::textlayer::Box b = w.box;
      if (turned) b = {.x0 = width - b.x1, .x1 = width - b.x0, .top = height - b.bottom, .bottom = height - b.top};
      out.push_back({b.x0 * POINTS_TO_PIXELS, b.top * POINTS_TO_PIXELS, b.x1 * POINTS_TO_PIXELS,
                     b.bottom * POINTS_TO_PIXELS, w.text});
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

// The OCR words of the page picture, or none when OCR could not run.
std::optional<std::vector<PageWord>> ocr_words(const std::function<PagePicture()>& page_picture) {
  try {
    // The engine is the one the reader ran when it read this statement (the
    // configured one or the one it found); searching again here would replace it.
    const PagePicture picture = page_picture();
    std::vector<PageWord> out;
    for (const auto& item : zel::extractor::_engine_words(*picture, QString(), QStringLiteral("--psm 6"))) {
      const QString text = item.text.trimmed();
      if (text.isEmpty()) continue;
      out.push_back({double(item.left), double(item.top), double(item.left + item.width),
                     double(item.top + item.height), text});
    }
    return out;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

int whole(double v) { return static_cast<int>(std::trunc(v)); }

}  // namespace

PagePicture page_image(const QString& pdf, int page, const std::optional<QString>& password, bool turned) {
  if (PagePicture kept = cached_page(pdf, page, turned)) return kept;
  PagePicture picture = render_page(pdf, page, password, turned);
  keep_page(pdf, page, picture, turned);
  return picture;
}

PagePicture render_page(const QString& pdf, int page, const std::optional<QString>& password, bool turned) {
  QImage rendered = zel::extractor::_render_page(pdf, page - 1, CROP_DPI, given(password));
  if (turned) rendered = rendered.mirrored(true, true);
  return std::make_shared<const QImage>(rendered.convertToFormat(QImage::Format_RGB888));
}

PagePicture cached_page(const QString& pdf, int page, bool turned) {
  const PageKey key{pdf, page, turned};
  for (auto it = pages.begin(); it != pages.end(); ++it)
    if (it->first == key) {
      pages.splice(pages.end(), pages, it);
      return pages.back().second;
    }
  return nullptr;
}

void keep_page(const QString& pdf, int page, PagePicture picture, bool turned) {
  if (!picture || cached_page(pdf, page, turned)) return;
  pages.emplace_back(PageKey{pdf, page, turned}, std::move(picture));
  while (pages.size() > PAGES_KEPT) pages.pop_front();
}

void clear_cache() { pages.clear(); }

std::optional<QPixmap> source_pixmap(const QString& pdf, const zel::models::StatementTxn& txn,
                                     const std::optional<QString>& password, int width, bool turned) {
  if (pdf.isEmpty() || txn.page == 0 || !txn.bbox) return std::nullopt;
  PagePicture picture;
  try {
    picture = page_image(pdf, txn.page, password, turned);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  const double s = POINTS_TO_PIXELS;
  const auto& b = *txn.bbox;
  const int w = picture->width(), h = picture->height();
  const int left = std::max(0, whole((std::min(b.x0, 18.0) - 6) * s));
  const int upper = std::max(0, whole((b.top - 5) * s));
  const int right = std::min(w, whole((std::max(b.x1, w / s - 18) + 6) * s));
  const int lower = std::min(h, whole((b.bottom + 5) * s));
  if (right <= left || lower <= upper) return std::nullopt;
  // copy() takes only the crop and owns its pixels.
  QPixmap pixmap = QPixmap::fromImage(picture->copy(left, upper, right - left, lower - upper));
  if (width != 0 && (pixmap.width() > width || 2 * pixmap.width() >= width))
    pixmap = pixmap.scaledToWidth(width, Qt::SmoothTransformation);
  return pixmap;
}

std::vector<PageWord> page_words(const QString& pdf, int page, const std::optional<QString>& password,
                                 bool turned) {
  const WordKey key = word_key(pdf, page, turned);
  for (const auto& [k, list] : words)
    if (k == key) return list;
  std::optional<std::vector<PageWord>> found =
      read_page_words(pdf, page, password, [&] { return page_image(pdf, page, password, turned); }, turned);
  // Only a reading that worked is kept: a wrong password or a missing engine must not stick.
  if (!found) return {};
  keep_page_words(pdf, page, *found, turned);
  return *found;
}

std::optional<std::vector<PageWord>> read_page_words(const QString& pdf, int page,
                                                     const std::optional<QString>& password,
                                                     const std::function<PagePicture()>& picture, bool turned) {
  std::optional<std::vector<PageWord>> found = text_layer_words(pdf, page, password, turned);
  // A page without text-layer words is read by OCR.
  if (!found || found->empty()) return ocr_words(picture);
  return found;
}

bool has_page_words(const QString& pdf, int page, bool turned) {
  const WordKey key = word_key(pdf, page, turned);
  return std::any_of(words.begin(), words.end(), [&](const auto& entry) { return entry.first == key; });
}

void keep_page_words(const QString& pdf, int page, std::vector<PageWord> found, bool turned) {
  if (has_page_words(pdf, page, turned)) return;
  words.emplace_back(word_key(pdf, page, turned), std::move(found));
  while (words.size() > WORD_PAGES_KEPT) words.pop_front();
}

}  // namespace app::review
