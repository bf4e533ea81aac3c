/*
 * Turns each letter shape into a painter path, fills the paths black on a white colour canvas,
 * then copies one channel of it into the 8-bit grey image that is returned. Shapes are in points,
 * and the painter's transform alone brings them to pixels.
 */
#include "zel/extractor/images/letters_image.h"

#include <QPainter>
#include <QPainterPath>

#include "zel/errors.h"

namespace zel::extractor {

namespace {

// The points are a flat list of x, y pairs measured from the box's corner, and each step takes its
// share: a curve three, a close none, a move or line one. Where the points run out early, the
// outline built so far is returned.
QPainterPath outline_of(const textlayer::Shape& shape) {
  QPainterPath path;
  path.setFillRule(shape.even_odd ? Qt::OddEvenFill : Qt::WindingFill);
  const auto at = [&](std::size_t i) {
    return QPointF(shape.box.x0 + shape.points[2 * i], shape.box.top + shape.points[2 * i + 1]);
  };
  std::size_t point = 0;
  const std::size_t points = shape.points.size() / 2;
  for (const char step : shape.steps) {
    if (step == 'h') {
      path.closeSubpath();
    } else if (step == 'c') {
      if (point + 3 > points) break;
      path.cubicTo(at(point), at(point + 1), at(point + 2));
      point += 3;
    } else {
      if (point + 1 > points) break;
      step == 'm' ? path.moveTo(at(point)) : path.lineTo(at(point));
      ++point;
    }
  }
  return path;
}

}  // namespace

QImage _letters_image(const std::vector<textlayer::Shape>& letters, QSize size, int dpi, QPoint origin) {
  QImage canvas(size, QImage::Format_RGB32);
  if (canvas.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  // A new QImage holds undefined pixels until it is filled.
  canvas.fill(Qt::white);
  {
    QPainter painter(&canvas);
    painter.setRenderHint(QPainter::Antialiasing);
    // The painter applies the later scale first, so origin counts in pixels: at 144 dpi a point at
    // 100 lands on 200, and an origin of 50 brings it to 150.
    painter.translate(-origin);
    painter.scale(dpi / 72.0, dpi / 72.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (const textlayer::Shape& letter : letters) painter.drawPath(outline_of(letter));
  }
  // Black on white leaves every pixel's three channels alike: any one of them
  // is its grey, taken at a fraction of the cost of a conversion that weighs
  // the three.
  QImage grey(size, QImage::Format_Grayscale8);
  if (grey.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const int w = size.width();
  for (int y = 0; y < size.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(canvas.constScanLine(y));
    uchar* dst = grey.scanLine(y);
    for (int x = 0; x < w; ++x) dst[x] = uchar(qBlue(src[x]));
  }
  return grey;
}

}  // namespace zel::extractor
