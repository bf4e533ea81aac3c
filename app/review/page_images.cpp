#include "app/review/page_images.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <list>
#include <utility>

#include "zel/extractor/images/render.h"
#include "zel/extractor/images/unbend.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/pdf/textlayer.h"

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
  PageShape shape;
  bool operator==(const PageKey&) const = default;
};

// A file is known by its path, size and modification time, so that a new
// statement saved under an old name is never answered with the old words.
struct WordKey {
  QString path;
  qint64 size = -1;
  qint64 modified_ms = 0;
  int page = 0;
  PageShape shape;
  bool operator==(const WordKey&) const = default;
};

WordKey word_key(const QString& pdf, int page, const PageShape& shape) {
  const QFileInfo info(pdf);
  return {pdf, info.exists() ? info.size() : -1, info.exists() ? info.lastModified().toMSecsSinceEpoch() : 0, page,
          shape};
}

// Recency order: the newest at the back.
std::list<std::pair<PageKey, PagePicture>> pages;
// Insertion order: the oldest at the front.
std::list<std::pair<WordKey, std::vector<PageWord>>> words;

std::optional<QString> given(const std::optional<QString>& password) {
  if (!password || password->isEmpty()) return std::nullopt;
  return password;
}

// The whole quarter turns in `turn` degrees (0 to 3) and what is left of it.
std::pair<int, double> quarters_of(double turn) {
  const long quarters = std::lround(turn / 90.0);
  return {int((quarters % 4 + 4) % 4), turn - 90.0 * double(quarters)};
}

// A turn by `degrees` counter-clockwise about the centre of a page of this size.
QTransform about_centre(const QSizeF& size, double degrees) {
  QTransform t;
  t.translate(size.width() / 2, size.height() / 2);
  t.rotate(-degrees);
  t.translate(-size.width() / 2, -size.height() / 2);
  return t;
}

// The reader's turn of a page of this size by `turn` degrees
// counter-clockwise: its whole quarters with the turned page's top-left
// corner at the origin (a quarter turn makes the page's width its height),
// then the rest about the turned page's centre.
QTransform turning(const QSizeF& size, double turn) {
  const auto [quarters, rest] = quarters_of(turn);
  const QTransform quarter = QTransform().rotate(-90.0 * quarters);
  const QRectF bounds = quarter.mapRect(QRectF(QPointF(0, 0), size));
  return quarter * QTransform::fromTranslate(-bounds.left(), -bounds.top()) * about_centre(bounds.size(), rest);
}

// The picture turned by `turn` as the reader turned the page, white where
// nothing of the page comes in. Whole quarter turns are made exactly, what
// is left of the turn by painting.
QImage turned_picture(QImage picture, double turn) {
  const auto [quarters, rest] = quarters_of(turn);
  if (quarters == 2)
    picture = picture.mirrored(true, true);
  else if (quarters != 0)
    picture = picture.transformed(QTransform().rotate(-90.0 * quarters));
  if (rest == 0) return picture;
  QImage out(picture.size(), picture.format());
  out.fill(Qt::white);
  QPainter painter(&out);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  painter.setTransform(about_centre(QSizeF(picture.size()), rest));
  painter.drawImage(0, 0, picture);
  return out;
}

// The text-layer words, or none when the layer cannot be read.
std::optional<std::vector<PageWord>> text_layer_words(const QString& pdf, int page,
                                                      const std::optional<QString>& password, double turn) {
  try {
    auto doc = zel::textlayer::Document::open(pdf, given(password).value_or(QString()));
    if (page < 1 || page > doc->page_count()) return std::nullopt;
    const auto [width, height] = doc->page_size(page - 1);
    const QTransform turned = turning(QSizeF(width, height), turn);
    const bool across = quarters_of(turn).first % 2 == 1;
    std::vector<PageWord> out;
    for (const auto& w : zel::textlayer::words(doc->chars(page - 1), WORD_XTOL, WORD_YTOL)) {
      // A word's box keeps its size (its sides changing places with a quarter
      // turn) and goes where its centre is turned to.
      const QPointF half((w.box.x1 - w.box.x0) / 2, (w.box.bottom - w.box.top) / 2);
      const QPointF centre = turned.map(QPointF(w.box.x0, w.box.top) + half);
      const QPointF reach = across ? QPointF(half.y(), half.x()) : half;
      out.push_back({(centre.x() - reach.x()) * POINTS_TO_PIXELS, (centre.y() - reach.y()) * POINTS_TO_PIXELS,
                     (centre.x() + reach.x()) * POINTS_TO_PIXELS, (centre.y() + reach.y()) * POINTS_TO_PIXELS, w.text});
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

double page_turn(const zel::models::Statement& st, int page) {
  const auto it = st.page_turns.find(page);
  return it == st.page_turns.end() ? 0.0 : it->second;
}

PageShape page_shape(const zel::models::Statement& st, int page) {
  const auto bend = st.page_bends.find(page);
  return PageShape(page_turn(st, page),
                   bend == st.page_bends.end() ? std::nullopt : std::optional<zel::models::PageBend>(bend->second));
}

PagePicture page_image(const QString& pdf, int page, const std::optional<QString>& password,
                       const PageShape& shape) {
  if (PagePicture kept = cached_page(pdf, page, shape)) return kept;
  PagePicture picture = render_page(pdf, page, password, shape);
  keep_page(pdf, page, picture, shape);
  return picture;
}

PagePicture render_page(const QString& pdf, int page, const std::optional<QString>& password,
                        const PageShape& shape) {
  QImage rendered = zel::extractor::_render_page(pdf, page - 1, CROP_DPI, given(password));
  QImage picture = turned_picture(rendered.convertToFormat(QImage::Format_RGB888), shape.turn);
  if (shape.bend)
    picture = zel::extractor::_unbent_by(picture, zel::extractor::_bend_scaled(*shape.bend, POINTS_TO_PIXELS));
  return std::make_shared<const QImage>(std::move(picture));
}

PagePicture cached_page(const QString& pdf, int page, const PageShape& shape) {
  const PageKey key{pdf, page, shape};
  for (auto it = pages.begin(); it != pages.end(); ++it)
    if (it->first == key) {
      pages.splice(pages.end(), pages, it);
      return pages.back().second;
    }
  return nullptr;
}

void keep_page(const QString& pdf, int page, PagePicture picture, const PageShape& shape) {
  if (!picture || cached_page(pdf, page, shape)) return;
  pages.emplace_back(PageKey{pdf, page, shape}, std::move(picture));
  while (pages.size() > PAGES_KEPT) pages.pop_front();
}

void clear_cache() { pages.clear(); }

std::optional<QPixmap> source_pixmap(const QString& pdf, const zel::models::StatementTxn& txn,
                                     const std::optional<QString>& password, int width,
                                     const PageShape& shape) {
  if (pdf.isEmpty() || txn.page == 0 || !txn.bbox) return std::nullopt;
  PagePicture picture;
  try {
    picture = page_image(pdf, txn.page, password, shape);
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
                                 const PageShape& shape) {
  const WordKey key = word_key(pdf, page, shape);
  for (const auto& [k, list] : words)
    if (k == key) return list;
  std::optional<std::vector<PageWord>> found =
      read_page_words(pdf, page, password, [&] { return page_image(pdf, page, password, shape); }, shape);
  // Only a reading that worked is kept: a wrong password or a missing engine must not stick.
  if (!found) return {};
  keep_page_words(pdf, page, *found, shape);
  return *found;
}

std::optional<std::vector<PageWord>> read_page_words(const QString& pdf, int page,
                                                     const std::optional<QString>& password,
                                                     const std::function<PagePicture()>& picture,
                                                     const PageShape& shape) {
  std::optional<std::vector<PageWord>> found = text_layer_words(pdf, page, password, shape.turn);
  // A page without text-layer words is read by OCR.
  if (!found || found->empty()) return ocr_words(picture);
  return found;
}

bool has_page_words(const QString& pdf, int page, const PageShape& shape) {
  const WordKey key = word_key(pdf, page, shape);
  return std::any_of(words.begin(), words.end(), [&](const auto& entry) { return entry.first == key; });
}

void keep_page_words(const QString& pdf, int page, std::vector<PageWord> found, const PageShape& shape) {
  if (has_page_words(pdf, page, shape)) return;
  words.emplace_back(word_key(pdf, page, shape), std::move(found));
  while (words.size() > WORD_PAGES_KEPT) words.pop_front();
}

}  // namespace app::review
