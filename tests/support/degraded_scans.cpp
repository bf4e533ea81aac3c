#include "tests/support/degraded_scans.h"

#include <QBuffer>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <random>
#include <stdexcept>

namespace fixtures {

namespace {

constexpr double PLAIN_SKEW = 0.3;
constexpr int PLAIN_SPECKS = 2000;
constexpr int HEAVY_SPECKS = 40000;
constexpr double THICK_RULE = 2.6;  // points
constexpr double THIN_RULE = 0.8;
// A photograph taken from further away pictures a page smaller, and seldom in
// the middle of the picture: here at its left edge, a little way down.
constexpr double RESCALED = 0.85, RESCALED_DOWN = 0.05;
// A phone held over a page pictures its foot wider than its head, so no
// border runs straight down the picture, and the paper curling up at the head
// bends the rows there: down to the right, most at the top, none from the
// middle of the page on.
constexpr double CURL_WIDENING = 0.05;           // the foot's width over the head's, less one
constexpr double CURL_DROP = 14, CURL_BOW = 6;    // points, at the top of the page: across it and at its ends
constexpr double CURL_REACH = 0.5;               // share of the page's height the curl bends

int dpi_of(Degradation d) {
  switch (d) {
    case Degradation::Dpi150: return 150;
    case Degradation::Dpi200: return 200;
    default: return 300;
  }
}

// The ink of the amounts and balances (the layouts print them monospaced).
QColor amount_ink(Degradation d, std::mt19937& rng) {
  if (d == Degradation::GreyAmounts) return QColor::fromHsv(0, 0, std::uniform_int_distribution<int>(145, 165)(rng));
  if (d == Degradation::ColouredAmounts) {
    static const QColor inks[] = {QColor(60, 110, 220), QColor(210, 60, 60), QColor(40, 150, 90)};
    return inks[std::uniform_int_distribution<int>(0, 2)(rng)];
  }
  return Qt::black;
}

void draw_texts(QPainter& p, const Page& page, double scale, const QColor& amounts) {
  for (const Text& t : page.texts) {
    QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
    f.setPointSizeF(t.size);
    p.setFont(f);
    p.setPen(t.mono ? amounts : QColor(Qt::black));
    p.drawText(QPointF(t.x * scale, t.baseline * scale), t.text);
  }
}

// A round bank stamp over the balances of the page's middle rows and a
// signature over its amounts, both in translucent ink as a stamp pad and pen
// leave them.
void draw_stamp(QPainter& p, const Page& page, double scale, std::mt19937& rng) {
  std::vector<const Text*> amounts;
  for (const Text& t : page.texts)
    if (t.mono) amounts.push_back(&t);
  if (amounts.empty()) return;
  double right = 0;
  for (const Text* t : amounts) right = std::max(right, t->x + t->text.size() * t->size * 0.602);
  const Text& middle = *amounts[amounts.size() / 2];
  const QPointF centre((right - 38) * scale, (middle.baseline - 3) * scale);
  const double radius = 34 * scale;
  p.save();
  p.setPen(QPen(QColor(110, 50, 170, 120), 2.2 * scale));
  p.setBrush(Qt::NoBrush);
  p.drawEllipse(centre, radius, radius);
  p.drawEllipse(centre, radius * 0.72, radius * 0.72);
  QFont f(QStringLiteral("DejaVu Sans"));
  f.setPointSizeF(9);
  f.setBold(true);
  p.setFont(f);
  p.translate(centre);
  p.rotate(std::uniform_real_distribution<double>(-25, 25)(rng));
  p.drawText(QRectF(-radius, -8 * scale, 2 * radius, 16 * scale), Qt::AlignCenter, QStringLiteral("VERIFIED"));
  p.restore();

  // The signature: a few loops across the amount column left of the balances.
  const double x0 = (right - 240) * scale, y0 = (middle.baseline + 14) * scale;
  QPainterPath sign(QPointF(x0, y0));
  std::uniform_real_distribution<double> wobble(-10, 10);
  for (int k = 0; k < 5; ++k) {
    const double x = x0 + (k + 1) * 22 * scale;
    sign.cubicTo(QPointF(x - 14 * scale, y0 - (14 + wobble(rng)) * scale),
                 QPointF(x - 4 * scale, y0 + (10 + wobble(rng)) * scale), QPointF(x, y0 + wobble(rng) * scale / 3));
  }
  p.setPen(QPen(QColor(20, 40, 140, 170), 1.2 * scale, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  p.drawPath(sign);
}

// The page as the phone pictures it (see CURL_WIDENING): each pixel taken
// from where the flat page holds it.
QImage curled(const QImage& flat, double scale) {
  QImage out(flat.size(), flat.format());
  out.setDotsPerMeterX(flat.dotsPerMeterX());
  out.setDotsPerMeterY(flat.dotsPerMeterY());
  out.fill(Qt::white);
  const double w = flat.width(), h = flat.height(), middle = w / 2;
  for (int y = 0; y < flat.height(); ++y) {
    const double widen = 1 + CURL_WIDENING * (y / h - 0.5);
    const double bend = std::pow(std::max(0.0, 1 - y / (CURL_REACH * h)), 2);
    auto* dst = reinterpret_cast<QRgb*>(out.scanLine(y));
    for (int x = 0; x < flat.width(); ++x) {
      const double across = 2 * x / w - 1;
      const int sx = int(std::lround(middle + (x - middle) / widen));
      const int sy = int(std::lround(y - bend * (CURL_DROP * across + CURL_BOW * across * across) * scale));
      if (sx >= 0 && sx < flat.width() && sy >= 0 && sy < flat.height()) dst[x] = flat.pixel(sx, sy);
    }
  }
  return out;
}

void speckle(QImage& scan, std::mt19937& rng, int specks) {
  std::uniform_int_distribution<int> xs(0, scan.width() - 1), ys(0, scan.height() - 1), grey(0, 120);
  for (int k = 0; k < specks; ++k) {
    const int g = grey(rng);
    scan.setPixel(xs(rng), ys(rng), qRgb(g, g, g));
  }
}

// A 3 x 3 box blur of a grey image, the edges kept.
QImage blurred(const QImage& grey) {
  QImage out = grey;
  for (int y = 1; y + 1 < grey.height(); ++y) {
    const uchar* a = grey.constScanLine(y - 1);
    const uchar* b = grey.constScanLine(y);
    const uchar* c = grey.constScanLine(y + 1);
    uchar* dst = out.scanLine(y);
    for (int x = 1; x + 1 < grey.width(); ++x)
      dst[x] = uchar((a[x - 1] + a[x] + a[x + 1] + b[x - 1] + b[x] + b[x + 1] + c[x - 1] + c[x] + c[x + 1] + 4) / 9);
  }
  return out;
}

QImage through_jpeg(const QImage& img, int quality) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  if (!img.save(&buffer, "JPG", quality)) throw std::runtime_error("cannot encode a JPEG scan");
  QImage back;
  if (!back.loadFromData(bytes, "JPG")) throw std::runtime_error("cannot decode a JPEG scan");
  return back;
}

QImage scan_of(const Page& page, std::size_t index, Degradation d, std::mt19937& rng) {
  const int dpi = dpi_of(d);
  const double scale = dpi / 72.0;
  QImage scan(int(std::ceil(A4_WIDTH * scale)), int(std::ceil(A4_HEIGHT * scale)), QImage::Format_RGB32);
  // Point sizes follow the image's resolution.
  scan.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
  scan.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
  scan.fill(Qt::white);
  const bool flipped = d == Degradation::UpsideDown && index == 1;
  double angle = std::uniform_real_distribution<double>(-PLAIN_SKEW, PLAIN_SKEW)(rng);
  if (d == Degradation::Skew) {
    const double size = std::uniform_real_distribution<double>(1.5, 3.0)(rng);
    angle = std::uniform_int_distribution<int>(0, 1)(rng) ? size : -size;
  }
  const QColor ink = amount_ink(d, rng);
  {
    QPainter p(&scan);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.translate(scan.width() / 2.0, scan.height() / 2.0);
    p.rotate(angle + (flipped ? 180.0 : 0.0));
    p.translate(-scan.width() / 2.0, -scan.height() / 2.0);
    if (d == Degradation::Rescaled && index == 1) {
      p.translate(0, RESCALED_DOWN * scan.height());
      p.scale(RESCALED, RESCALED);
    }
    p.setPen(QPen(Qt::black, (d == Degradation::ThickRules ? THICK_RULE : THIN_RULE) * scale));
    for (const QLineF& l : page.lines) p.drawLine(QLineF(l.p1() * scale, l.p2() * scale));
    p.setPen(QPen(Qt::black, THIN_RULE * scale));
    for (const QRectF& r : page.rects) p.drawRect(QRectF(r.topLeft() * scale, r.size() * scale));
    draw_texts(p, page, scale, ink);
    if (d == Degradation::Stamp && index == 0) draw_stamp(p, page, scale, rng);
  }
  if (d == Degradation::Curled && index == 1) scan = curled(scan, scale);
  speckle(scan, rng, d == Degradation::SpeckleBlur ? HEAVY_SPECKS : PLAIN_SPECKS);
  if (d == Degradation::ColouredAmounts) return scan;
  QImage grey = scan.convertToFormat(QImage::Format_Grayscale8);
  if (d == Degradation::SpeckleBlur) grey = blurred(grey);
  if (d == Degradation::Jpeg) grey = through_jpeg(grey, std::uniform_int_distribution<int>(30, 60)(rng));
  return grey;
}

}  // namespace

std::vector<Degradation> all_degradations() {
  return {Degradation::Dpi150,     Degradation::Dpi200, Degradation::Dpi300,      Degradation::Jpeg,
          Degradation::GreyAmounts, Degradation::ColouredAmounts, Degradation::Skew, Degradation::SpeckleBlur,
          Degradation::ThickRules, Degradation::Stamp,  Degradation::UpsideDown,  Degradation::Sideways,
          Degradation::Rescaled, Degradation::Curled};
}

QString degradation_name(Degradation d) {
  switch (d) {
    case Degradation::Dpi150: return QStringLiteral("dpi150");
    case Degradation::Dpi200: return QStringLiteral("dpi200");
    case Degradation::Dpi300: return QStringLiteral("dpi300");
    case Degradation::Jpeg: return QStringLiteral("jpeg");
    case Degradation::GreyAmounts: return QStringLiteral("grey");
    case Degradation::ColouredAmounts: return QStringLiteral("colour");
    case Degradation::Skew: return QStringLiteral("skew");
    case Degradation::SpeckleBlur: return QStringLiteral("speckle-blur");
    case Degradation::ThickRules: return QStringLiteral("thick-rules");
    case Degradation::Stamp: return QStringLiteral("stamp");
    case Degradation::UpsideDown: return QStringLiteral("upside-down");
    case Degradation::Sideways: return QStringLiteral("sideways");
    case Degradation::Rescaled: return QStringLiteral("rescaled");
    case Degradation::Curled: return QStringLiteral("curled");
  }
  return {};
}

GeneratedStatement degraded_statement(Layout layout, Degradation d, unsigned seed) {
  if (d == Degradation::ThickRules || d == Degradation::Curled) layout.ruled = true;
  if (d == Degradation::UpsideDown || d == Degradation::Curled) layout.pages = std::max(layout.pages, 2);
  if (d == Degradation::Sideways) layout.pages = std::max(layout.pages, 3);
  if (d == Degradation::Rescaled) {
    layout.pages = std::max(layout.pages, 2);
    layout.repeat_heading = false;
  }
  // Rows drawn under the page's foot or off the paper are lost to any reader.
  const int rows = layout.lines + int(!layout.opening_row.isEmpty() && !layout.newest_first);
  layout.pages = std::max(layout.pages, (rows + rows_per_page(layout) - 1) / rows_per_page(layout));
  return make_statement(layout, seed);
}

void write_degraded_scan(const QString& path, const std::vector<Page>& pages, Degradation d, unsigned seed) {
  // A page turned a quarter lies across its PDF page.
  const QSizeF upright(A4_WIDTH, A4_HEIGHT), across(A4_HEIGHT, A4_WIDTH);
  const QSizeF size = d == Degradation::Sideways ? across : upright;
  QPdfWriter writer(path);
  writer.setResolution(72);
  writer.setPageSize(QPageSize(size, QPageSize::Point));
  writer.setPageMargins(QMarginsF(0, 0, 0, 0));
  QPainter pdf(&writer);
  if (!pdf.isActive()) throw std::runtime_error("cannot write " + path.toStdString());
  std::mt19937 rng(seed);
  const std::vector<std::size_t> order = printed_pages(d, pages.size());
  for (std::size_t i = 0; i < pages.size(); ++i) {
    if (i) writer.newPage();
    QImage scan = scan_of(pages[order[i]], order[i], d, rng);
    // Clockwise on the file's odd pages, the other way on its even ones.
    if (d == Degradation::Sideways) scan = scan.transformed(QTransform().rotate(i % 2 ? -90 : 90));
    pdf.drawImage(QRectF(QPointF(0, 0), size), scan);
  }
  pdf.end();
}

std::vector<std::size_t> printed_pages(Degradation d, std::size_t pages) {
  std::vector<std::size_t> order(pages);
  for (std::size_t i = 0; i < pages; ++i) order[i] = d == Degradation::Sideways ? (i + 1) % pages : i;
  return order;
}

}  // namespace fixtures
