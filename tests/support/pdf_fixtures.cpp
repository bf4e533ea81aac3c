/*
 * Turns page descriptions into PDF files for tests, and makes a simple statement to fill them.
 * `statement_rows` computes rows from their index alone, `statement_page` lays them out, and the
 * writers put pages into a file as real text, as a scanned picture or as glyph outlines. Text and
 * scanned pages share `draw_page`, which multiplies point coordinates by the scale of its target.
 * The writers throw when the file cannot be painted on.
 */
#include "tests/support/pdf_fixtures.h"

#include <QDir>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <random>
#include <stdexcept>

#include "tests/support/test_data.h"
#include "zel/pdf/textlayer.h"

namespace fixtures {

namespace {

const char* FONT_FAMILY = "DejaVu Sans";

std::unique_ptr<QPdfWriter> writer_for(const QString& path, QSizeF size = QSizeF(A4_WIDTH, A4_HEIGHT)) {
  auto writer = std::make_unique<QPdfWriter>(path);
  // At 72 dots per inch one device unit is one point, so page coordinates can be drawn at scale 1.
  writer->setResolution(72);
  writer->setPageSize(QPageSize(size, QPageSize::Point));
  writer->setPageMargins(QMarginsF(0, 0, 0, 0));
  return writer;
}

void draw_page(QPainter& painter, const Page& page, double scale) {
  // Drawn first so that the lines and text lie over it, and stretched to A4 whatever its own
  // shape.
  if (!page.picture.isNull()) painter.drawImage(QRectF(0, 0, A4_WIDTH * scale, A4_HEIGHT * scale), page.picture);
  painter.setPen(QPen(Qt::black, 0.8 * scale));
  for (const QLineF& l : page.lines) painter.drawLine(QLineF(l.p1() * scale, l.p2() * scale));
  for (const QRectF& r : page.rects) painter.drawRect(QRectF(r.topLeft() * scale, r.size() * scale));
  for (const Text& t : page.texts) {
    // Point sizes follow the device's resolution (72 for the PDF, 300 for scans).
    QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QString::fromLatin1(FONT_FAMILY));
    f.setPointSizeF(t.size);
    painter.setFont(f);
    painter.drawText(QPointF(t.x * scale, t.baseline * scale), t.text);
  }
}


}  // namespace

// Groups digits the Indian way, the last three and then pairs: 12345678 paise are 123456 rupees,
// split into 456, 23 and 1, which gives 1,23,456.78. Expects no negative value, because a minus
// sign would be grouped like a digit and appear again in the paise.
QString money(long long paise) {
  QString digits = QString::number(paise / 100);
  QString grouped = digits.right(3);
  digits.chop(std::min<qsizetype>(3, digits.size()));
  while (!digits.isEmpty()) {
    grouped.prepend(digits.right(2) + QLatin1Char(','));
    digits.chop(std::min<qsizetype>(2, digits.size()));
  }
  return grouped + QLatin1Char('.') + QStringLiteral("%1").arg(paise % 100, 2, 10, QLatin1Char('0'));
}

std::vector<StatementRow> statement_rows(int page_index, int rows) {
  static const QStringList narrations = {QStringLiteral("UPI/PAYTM/FUEL STATION"), QStringLiteral("NEFT-ACME TRADERS"),
                                         QStringLiteral("ATM CASH WITHDRAWAL"),    QStringLiteral("IMPS/RENT/JUNE"),
                                         QStringLiteral("CHQ DEP 004512"),         QStringLiteral("SALARY CREDIT")};
  std::vector<StatementRow> out;
  // Every page starts from a balance of its own, not from the previous page's last one: page index
  // 1 starts at 5001000 paise, or 50,010.00.
  long balance = 5000000 + page_index * 1000;
  for (int r = 0; r < rows; ++r) {
    // Numbers the rows through the whole file, and everything but the balance and baseline follows
    // from it. With 5 rows a page, the first row of page index 1 has n = 5: a withdrawal of 10000
    // + 39595 paise, printed as 495.95.
    const int n = page_index * rows + r;
    const long amount = 10000 + (n * 7919L) % 900000;
    const bool deposit = n % 3 == 0;
    balance += deposit ? amount : -amount;
    StatementRow row;
    // Days stop at 28 so that the date exists in every month, and the month moves on every 28
    // rows: n = 30 gives 03/02/2024.
    row.date = QStringLiteral("%1/%2/2024")
                   .arg(1 + n % 28, 2, 10, QLatin1Char('0'))
                   .arg(1 + (n / 28) % 12, 2, 10, QLatin1Char('0'));
    row.narration = narrations[n % narrations.size()];
    row.amount = money(amount);
    row.balance = money(balance);
    row.deposit = deposit;
    row.baseline = 130 + r * 22;
    out.push_back(row);
  }
  return out;
}

Page statement_page(int page_index, int rows, bool ruled) {
  Page page;
  page.texts.push_back({QStringLiteral("MARROW BANK LTD"), 40, 50, 14});
  page.texts.push_back({QStringLiteral("Statement of Account  Page %1").arg(page_index + 1), 40, 70, 9});
  const double head = 105;
  page.texts.push_back({QStringLiteral("Date"), COL_DATE, head});
  page.texts.push_back({QStringLiteral("Narration"), COL_NARRATION, head});
  page.texts.push_back({QStringLiteral("Withdrawal"), COL_WITHDRAWAL, head});
  page.texts.push_back({QStringLiteral("Deposit"), COL_DEPOSIT, head});
  page.texts.push_back({QStringLiteral("Balance"), COL_BALANCE, head});
  for (const StatementRow& row : statement_rows(page_index, rows)) {
    page.texts.push_back({row.date, COL_DATE, row.baseline});
    page.texts.push_back({row.narration, COL_NARRATION, row.baseline});
    page.texts.push_back({row.amount, row.deposit ? COL_DEPOSIT : COL_WITHDRAWAL, row.baseline});
    page.texts.push_back({row.balance, COL_BALANCE, row.baseline});
  }
  if (ruled) {
    // The bottom rule falls 10 points under the last baseline: with 10 rows that baseline is 328
    // and the rule is at 338. Only the columns and the outer edges are ruled, so rows are told
    // apart by spacing alone.
    const double top = 92, bottom = 130 + rows * 22 - 12;
    for (double x : {34.0, 104.0, 324.0, 414.0, 494.0, 570.0}) page.lines.push_back(QLineF(x, top, x, bottom));
    page.lines.push_back(QLineF(34, top, 570, top));
    page.lines.push_back(QLineF(34, bottom, 570, bottom));
  }
  return page;
}

void write_text_pdf(const QString& path, const std::vector<Page>& pages, QSizeF page_size) {
  auto writer = writer_for(path, page_size);
  QPainter painter(writer.get());
  // A painter that could not begin on the writer stays inactive, and drawing on it would only
  // print warnings, so the failure is raised here.
  if (!painter.isActive()) throw std::runtime_error("cannot write " + path.toStdString());
  for (size_t i = 0; i < pages.size(); ++i) {
    // The writer opens with its first page ready; a new page before that one would leave a blank
    // sheet in front.
    if (i) writer->newPage();
    draw_page(painter, pages[i], 1.0);
  }
  painter.end();
}

void write_statement_pdf(const QString& path, int page_count, int rows, bool ruled) {
  std::vector<Page> pages;
  for (int i = 0; i < page_count; ++i) pages.push_back(statement_page(i, rows, ruled));
  write_text_pdf(path, pages);
}

void write_scanned_pdf(const QString& path, const std::vector<Page>& pages, double angle_degrees, unsigned noise_seed,
                       int dpi) {
  const double scale = dpi / 72.0;
  auto writer = writer_for(path);
  QPainter pdf(writer.get());
  if (!pdf.isActive()) throw std::runtime_error("cannot write " + path.toStdString());
  for (size_t i = 0; i < pages.size(); ++i) {
    QImage scan(int(std::ceil(A4_WIDTH * scale)), int(std::ceil(A4_HEIGHT * scale)), QImage::Format_RGB32);
    // Fonts are set in points, and the painter sizes them by the image's resolution. At 300 dpi
    // this is 11811 dots a metre; without it the text would not match the coordinates scaled by
    // 300 / 72.
    scan.setDotsPerMeterX(int(std::lround(dpi / 0.0254)));
    scan.setDotsPerMeterY(int(std::lround(dpi / 0.0254)));
    scan.fill(Qt::white);
    {
      // The inner scope ends this painter before the image's pixels are changed and converted
      // below.
      QPainter p(&scan);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      if (angle_degrees != 0.0) {
        // Moves the origin to the centre and back, so the page turns about its middle and not its
        // top left corner. Corners the turned page leaves bare stay white.
        p.translate(scan.width() / 2.0, scan.height() / 2.0);
        p.rotate(angle_degrees);
        p.translate(-scan.width() / 2.0, -scan.height() / 2.0);
      }
      draw_page(p, pages[i], scale);
    }
    // A seed of 0 leaves the scan without specks. Otherwise the page index is added to the seed,
    // so the 3000 dark dots fall differently on each page.
    if (noise_seed) {
      std::mt19937 rng(noise_seed + unsigned(i));
      std::uniform_int_distribution<int> xs(0, scan.width() - 1), ys(0, scan.height() - 1), grey(0, 120);
      for (int k = 0; k < 3000; ++k) {
        const int g = grey(rng);
        scan.setPixel(xs(rng), ys(rng), qRgb(g, g, g));
      }
    }
    if (i) writer->newPage();
    // The page goes in as one grey picture, so the file holds no text to extract and its words can
    // only be read from the image.
    pdf.drawImage(QRectF(0, 0, A4_WIDTH, A4_HEIGHT), scan.convertToFormat(QImage::Format_Grayscale8));
  }
  pdf.end();
}

void write_vector_text_pdf(const QString& path, const Page& page) {
  auto writer = writer_for(path);
  QPainter painter(writer.get());
  if (!painter.isActive()) throw std::runtime_error("cannot write " + path.toStdString());
  for (const Text& t : page.texts) {
    QFont f(QString::fromLatin1(FONT_FAMILY));
    f.setPointSizeF(t.size);
    QPainterPath outline;
    // Letters become filled shapes, so the page looks printed but holds no text to extract. Only
    // the page's texts are drawn, all in the proportional font; its lines, boxes and picture are
    // left out.
    outline.addText(QPointF(t.x, t.baseline), f, t.text);
    painter.fillPath(outline, Qt::black);
  }
  painter.end();
}

void write_encrypted_copy(const QString& src, const QString& dst, const QString& password) {
  zel::textlayer::write_encrypted_copy(src, dst, password, password + QStringLiteral("-owner"));
}

QString fake_tesseract() { return test_data(QStringLiteral("../support/fake_tesseract")); }

}  // namespace fixtures
