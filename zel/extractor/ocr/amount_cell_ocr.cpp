#include "zel/extractor/ocr/amount_cell_ocr.h"

#include <QPainter>
#include <algorithm>

#include "zel/extractor/ocr/image_ocr.h"
#include "zel/statement/parse_utils.h"

namespace zel::extractor {

namespace {

constexpr int MIN_WIDTH = 8;
constexpr int MIN_HEIGHT = 6;
// The engine reads a line better with white space around it than with ink at the edge.
constexpr int MARGIN = 12;
// A row this share dark across the cut is a printed rule, not digits.
constexpr double RULE_SHARE = 0.8;
constexpr int DARK = 140;
const QString CELL_OPTIONS = QStringLiteral("--psm 7 -c tessedit_char_whitelist=0123456789,.-");
const QString STACK_OPTIONS = QStringLiteral("--psm 6 -c tessedit_char_whitelist=0123456789,.-");

int dark_in_row(const QImage& grey, int y) {
  const uchar* row = grey.constScanLine(y);
  int dark = 0;
  for (int x = 0; x < grey.width(); ++x) dark += row[x] < DARK;
  return dark;
}

bool is_rule(const QImage& grey, int y) { return dark_in_row(grey, y) >= RULE_SHARE * grey.width(); }

// A line's box can reach over the table's rule into the next row, and the
// engine reads a cut with a rule through it as nothing: the band between
// rules that holds the most ink is the cell.
QImage inkiest_band(const QImage& grey) {
  int best_top = 0, best_bottom = grey.height(), best_ink = -1;
  bool ruled = false;
  for (int top = 0; top < grey.height();) {
    if (is_rule(grey, top)) {
      ruled = true;
      ++top;
      continue;
    }
    int bottom = top, ink = 0;
    for (; bottom < grey.height() && !is_rule(grey, bottom); ++bottom) ink += dark_in_row(grey, bottom);
    if (ink > best_ink) best_top = top, best_bottom = bottom, best_ink = ink;
    top = bottom;
  }
  if (!ruled || best_bottom - best_top < MIN_HEIGHT) return grey;
  return grey.copy(0, best_top, grey.width(), best_bottom - best_top);
}

// The band between rules of the cut that holds its pixel row y; the whole cut
// where no rule crosses it or y stands on a rule.
QImage band_at(const QImage& grey, int y) {
  if (y < 0 || y >= grey.height() || is_rule(grey, y)) return grey;
  int top = y, bottom = y + 1;
  while (top > 0 && !is_rule(grey, top - 1)) --top;
  while (bottom < grey.height() && !is_rule(grey, bottom)) ++bottom;
  if ((top == 0 && bottom == grey.height()) || bottom - top < MIN_HEIGHT) return grey;
  return grey.copy(0, top, grey.width(), bottom - top);
}

// A column this share dark down the cut is a printed rule: digits never are.
constexpr double EDGE_RULE_SHARE = 0.6;
// Rules stand this near the edge of a cut: within this share of its side.
constexpr double EDGE_BAND = 0.1;

int dark_in_column(const QImage& grey, int x) {
  int dark = 0;
  for (int y = 0; y < grey.height(); ++y) dark += grey.constScanLine(y)[x] < DARK;
  return dark;
}

}  // namespace

QImage _edge_rules_cleared(const QImage& cut) {
  if (cut.isNull()) return cut;
  QImage out = cut.convertToFormat(QImage::Format_Grayscale8);
  const int w = out.width(), h = out.height();
  const int band_x = std::max(1, int(w * EDGE_BAND)), band_y = std::max(1, int(h * EDGE_BAND));
  const auto whiten_column = [&](int x) {
    for (int y = 0; y < h; ++y) out.scanLine(y)[x] = 255;
  };
  const auto whiten_row = [&](int y) { std::fill_n(out.scanLine(y), w, uchar(255)); };
  // Rows first: a rule across the top darkens every column's first pixels,
  // not a column's whole height, so the columns are judged without it.
  for (int y = 0; y < band_y && is_rule(out, y); ++y) whiten_row(y);
  for (int y = h - 1; y >= h - band_y && is_rule(out, y); --y) whiten_row(y);
  for (int x = 0; x < band_x; ++x)
    if (dark_in_column(out, x) >= EDGE_RULE_SHARE * h) whiten_column(x);
  for (int x = w - 1; x >= w - band_x; --x)
    if (dark_in_column(out, x) >= EDGE_RULE_SHARE * h) whiten_column(x);
  return out;
}

QImage _amount_cell_cut(const QImage& img, const PixelBox& box_px) {
  if (box_px.right - box_px.left < MIN_WIDTH || box_px.bottom - box_px.top < MIN_HEIGHT) return {};
  return _white_crop(img, box_px.left, box_px.top, box_px.right, box_px.bottom);
}

QImage _ruled_cell_cut(const QImage& img, const PixelBox& box_px) {
  const QImage cut = _amount_cell_cut(img, box_px);
  return cut.isNull() ? cut : inkiest_band(cut);
}

QImage _band_cell_cut(const QImage& img, const PixelBox& box_px, int at_y) {
  const QImage cut = _amount_cell_cut(img, box_px);
  return cut.isNull() ? cut : band_at(cut, at_y - box_px.top);
}

std::vector<std::optional<Decimal>> _ocr_amount_cells(const std::vector<QImage>& cuts) {
  std::vector<std::optional<Decimal>> out(cuts.size());
  int width = 0, height = MARGIN;
  std::vector<int> tops(cuts.size(), -1);
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (cuts[i].isNull()) continue;
    width = std::max(width, cuts[i].width());
    tops[i] = height;
    // Twice the margin between cuts keeps each cut a line of its own.
    height += cuts[i].height() + 2 * MARGIN;
  }
  if (width == 0) return out;
  QImage stack(width + 2 * MARGIN, height, QImage::Format_Grayscale8);
  stack.fill(255);
  {
    QPainter painter(&stack);
    for (std::size_t i = 0; i < cuts.size(); ++i)
      if (tops[i] >= 0) painter.drawImage(QPoint(MARGIN, tops[i]), cuts[i]);
  }
  std::vector<std::vector<EngineItem>> words(cuts.size());
  for (const EngineItem& item : _engine_words(stack, QString(), STACK_OPTIONS)) {
    if (item.text.trimmed().isEmpty() || item.conf < 0) continue;
    const int middle = item.top + item.height / 2;
    for (std::size_t i = 0; i < cuts.size(); ++i)
      if (tops[i] >= 0 && middle >= tops[i] - MARGIN && middle < tops[i] + cuts[i].height() + MARGIN) {
        words[i].push_back(item);
        break;
      }
  }
  for (std::size_t i = 0; i < cuts.size(); ++i) {
    if (words[i].empty()) continue;
    std::sort(words[i].begin(), words[i].end(), [](const EngineItem& a, const EngineItem& b) { return a.left < b.left; });
    QString text;
    for (const EngineItem& w : words[i]) text += w.text.trimmed();
    out[i] = parse_utils::parse_amount(text, /*ocr=*/true).first;
  }
  return out;
}

std::optional<Decimal> _ocr_amount_cell(const QImage& img, const PixelBox& box_px) {
  return _ocr_amount_cut(_amount_cell_cut(img, box_px));
}

std::optional<Decimal> _ocr_amount_cut(const QImage& cut) {
  if (cut.isNull()) return std::nullopt;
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
