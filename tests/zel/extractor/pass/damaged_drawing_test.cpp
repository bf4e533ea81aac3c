// A damaged page's drawing against what its layer gave: only print the layer
// lacks is worth an OCR run, not the rules, bars and shapes a drawing holds.
#include <gtest/gtest.h>

#include <QFontMetricsF>
#include <QPainter>
#include <functional>

#include "zel/extractor/pass/damaged_drawing.h"

namespace zel::extractor {
namespace {

constexpr int DPI = 72;
const QString LINE = QStringLiteral("12/04/2024 NEFT TRANSFER SALARY APRIL 45,210.00 1,02,334.15");
const QPointF AT(20, 60);

// The line's box in points on a page drawn at a point a pixel, as a layer's word would give it.
Word line_word() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(9);
  const QRectF box = QFontMetricsF(font).boundingRect(LINE).translated(AT);
  return Word{LINE, box.left(), box.right(), box.top(), box.bottom(), 100};
}

struct Drawing {
  const char* name;
  std::function<void(QPainter&)> draw;
  std::vector<Word> words;
  std::vector<textlayer::Edge> edges;
  std::vector<textlayer::Box> pictures;
  bool print_beyond;  // the drawing shows print the layer lacks
};

TEST(DamagedDrawing, OnlyPrintTheLayerLacksCounts) {
  const auto print = [](QPainter& p) {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(9);
    p.setFont(font);
    p.drawText(AT, LINE);
  };
  const Word word = line_word();
  const textlayer::Box over_the_line{word.x0 - 4, word.x1 + 4, word.top - 4, word.bottom + 4};
  const std::vector<Drawing> drawings = {
      {"blank", [](QPainter&) {}, {}, {}, {}, false},
      {"print its layer holds", print, {word}, {}, {}, false},
      {"print its layer lost", print, {}, {}, {}, true},
      {"print under a picture", print, {}, {}, {over_the_line}, false},
      {"a shape the damage filled", [](QPainter& p) { p.fillRect(QRectF(30, 40, 200, 80), Qt::black); }, {}, {}, {},
       false},
      {"rules the layer lost",
       [](QPainter& p) {
         p.drawLine(QPointF(100, 10), QPointF(100, 190));
         p.drawLine(QPointF(10, 150), QPointF(390, 150));
       },
       {}, {}, {}, false},
      {"print beside a rule it holds",
       [&](QPainter& p) {
         print(p);
         p.drawLine(QPointF(10, 150), QPointF(390, 150));
       },
       {word}, {textlayer::Edge{'h', {10, 390, 150, 150}}}, {}, false},
  };
  for (const Drawing& d : drawings) {
    QImage page(400, 200, QImage::Format_Grayscale8);
    page.fill(255);
    {
      QPainter p(&page);
      p.setPen(Qt::black);
      d.draw(p);
    }
    const int ink = _ink_beyond_layer(page, DPI, d.words, d.edges, d.pictures);
    if (d.print_beyond)
      EXPECT_GT(ink, 100) << d.name;
    else
      EXPECT_LT(ink, 10) << d.name;
  }
}

}  // namespace
}  // namespace zel::extractor
