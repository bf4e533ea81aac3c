#include "zel/extractor/amount_cell_ocr.h"

#include <QPainter>

#include "zel/extractor/image_ocr.h"
#include "zel/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr int MIN_WIDTH = 8;
constexpr int MIN_HEIGHT = 6;
// The engine reads a line better with white space around it than with ink at the edge.
constexpr int MARGIN = 12;
const QString CELL_OPTIONS = QStringLiteral("--psm 7 -c tessedit_char_whitelist=0123456789,.-");

}  // namespace

std::optional<Decimal> _ocr_amount_cell(const QImage& img, const PixelBox& box_px) {
  if (box_px.right - box_px.left < MIN_WIDTH || box_px.bottom - box_px.top < MIN_HEIGHT) return std::nullopt;
  const QImage cut = _white_crop(img, box_px.left, box_px.top, box_px.right, box_px.bottom);
  QImage padded(cut.width() + 2 * MARGIN, cut.height() + 2 * MARGIN, QImage::Format_Grayscale8);
  padded.fill(255);
  {
    QPainter painter(&padded);
    painter.drawImage(QPoint(MARGIN, MARGIN), cut);
  }
  const QString text = _engine_text(padded, QString(), CELL_OPTIONS).trimmed();
  return parse_utils::parse_amount(text, /*ocr=*/true).first;
}

}  // namespace zel::extractor
