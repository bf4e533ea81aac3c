#include "zel/extractor/images/render.h"

#include <QFile>
#include <QPdfDocument>
#include <algorithm>
#include <cmath>

#include "zel/errors.h"
#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/wide_loops.h"

namespace zel::extractor {

std::mutex RENDER_LOCK;

namespace {

QString open_failure(QPdfDocument::Error error) {
  switch (error) {
    case QPdfDocument::Error::FileNotFound:
      return QStringLiteral("file not found");
    case QPdfDocument::Error::InvalidFileFormat:
      return QStringLiteral("not a readable PDF");
    case QPdfDocument::Error::IncorrectPassword:
      return QStringLiteral("wrong or missing password");
    case QPdfDocument::Error::UnsupportedSecurityScheme:
      return QStringLiteral("unsupported security handler");
    default:
      return QStringLiteral("unknown error");
  }
}

// One colour channel of a pixel drawn with alpha a, put on white paper.
inline int on_white_channel(int c, int a) { return (c * a + 255 * (255 - a) + 127) / 255; }

// PDFium draws onto a transparent page; put it on white paper.
QImage on_white(const QImage& drawn) {
  const QImage argb = drawn.convertToFormat(QImage::Format_ARGB32);
  QImage out(argb.size(), QImage::Format_RGB888);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const int w = argb.width();
  for (int y = 0; y < argb.height(); ++y) {
    const QRgb* src = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
    uchar* dst = out.scanLine(y);
    for (int x = 0; x < w; ++x) {
      const QRgb p = src[x];
      const int a = qAlpha(p);
      dst[3 * x] = uchar(on_white_channel(qRed(p), a));
      dst[3 * x + 1] = uchar(on_white_channel(qGreen(p), a));
      dst[3 * x + 2] = uchar(on_white_channel(qBlue(p), a));
    }
  }
  return out;
}

// on_white_channel without its division, for loops the compiler does
// several pixels at a time: (v + 127) / 255 is (v + 127) * 0x8081 >> 23 for
// every v up to 255 * 255.
inline unsigned on_white_channel_fast(unsigned c, unsigned a) {
  return ((c * a + 255 * (255 - a) + 127) * 0x8081u) >> 23;
}

}  // namespace

// In plain loops the compiler does eight or more pixels at a time. Most rows
// of a scan are opaque, and an opaque pixel on white is itself; the empty
// rows of a drawn page are transparent, and white.
WIDE_LOOPS void _grey_row_on_white(const QRgb* src, uchar* dst, int w) {
  unsigned all = 0xffu, any = 0;
  for (int x = 0; x < w; ++x) {
    all &= src[x] >> 24;
    any |= src[x] >> 24;
  }
  if (all == 0xffu) {
    for (int x = 0; x < w; ++x) dst[x] = _luma(qRed(src[x]), qGreen(src[x]), qBlue(src[x]));
  } else if (any == 0) {
    std::fill_n(dst, w, uchar(255));
  } else {
    for (int x = 0; x < w; ++x) {
      const unsigned p = src[x], a = p >> 24;
      dst[x] = _luma(int(on_white_channel_fast((p >> 16) & 0xffu, a)), int(on_white_channel_fast((p >> 8) & 0xffu, a)),
                     int(on_white_channel_fast(p & 0xffu, a)));
    }
  }
}

namespace {

// The same on white, in grey, one row at a time: the page's colour copies
// (four times the grey page each) are never made whole.
QImage grey_on_white(const QImage& drawn) {
  QImage out(drawn.size(), QImage::Format_Grayscale8);
  if (out.isNull()) throw RuntimeError(QStringLiteral("not enough memory for the page image"));
  const bool unpremultiplied = drawn.format() == QImage::Format_ARGB32;
  for (int y = 0; y < drawn.height(); ++y) {
    QImage converted;
    if (!unpremultiplied)
      converted = QImage(drawn.constScanLine(y), drawn.width(), 1, drawn.bytesPerLine(), drawn.format())
                      .convertToFormat(QImage::Format_ARGB32);
    const uchar* bits = unpremultiplied ? drawn.constScanLine(y) : converted.constScanLine(0);
    _grey_row_on_white(reinterpret_cast<const QRgb*>(bits), out.scanLine(y), drawn.width());
  }
  return out;
}

// Loads the file into doc; throws when it cannot be opened.
void load(QPdfDocument& doc, const QString& pdf_path, const std::optional<QString>& password) {
  if (password && !password->isEmpty()) doc.setPassword(*password);
  const QPdfDocument::Error error = doc.load(pdf_path);
  if (error != QPdfDocument::Error::None)
    throw RuntimeError(QStringLiteral("cannot open PDF %1: %2").arg(pdf_path, open_failure(error)));
}

// The size the page (0-based) of doc is drawn at, at dpi; throws for a page
// that does not exist or is too large to draw.
QSize drawn_size(const QPdfDocument& doc, int page_no, int dpi) {
  if (page_no < 0 || page_no >= doc.pageCount())
    throw RuntimeError(QStringLiteral("page index %1 out of range (%2 pages)").arg(page_no).arg(doc.pageCount()));
  if (dpi <= 0) throw ValueError(QStringLiteral("resolution must be positive, got %1").arg(dpi));
  const QSizeF points = doc.pagePointSize(page_no);
  const double w = std::ceil(points.width() * dpi / 72.0);
  const double h = std::ceil(points.height() * dpi / 72.0);
  if (w < 1 || h < 1 || w * h > double(MAX_RENDER_PIXELS))
    throw RuntimeError(QStringLiteral("page %1 is too large to render at %2 dpi (%3 x %4 pixels)")
                           .arg(page_no + 1)
                           .arg(dpi)
                           .arg(qint64(w))
                           .arg(qint64(h)));
  return QSize(int(w), int(h));
}

// The page of the loaded doc as PDFium draws it, transparent where nothing is drawn.
QImage drawn_page(QPdfDocument& doc, const QString& pdf_path, int page_no, int dpi) {
  const QSize size = drawn_size(doc, page_no, dpi);
  QPdfDocumentRenderOptions options;
  options.setRenderFlags(QPdfDocumentRenderOptions::RenderFlag::Annotations);
  QImage drawn = doc.render(page_no, size, options);
  if (drawn.isNull()) throw RuntimeError(QStringLiteral("cannot draw page %1 of %2").arg(page_no + 1).arg(pdf_path));
  return drawn;
}

QImage drawn_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password) {
  QPdfDocument doc;
  load(doc, pdf_path, password);
  return drawn_page(doc, pdf_path, page_no, dpi);
}

}  // namespace

int _render_size(double points, int dpi) { return int(std::ceil(points * dpi / 72.0)); }

QSize _render_pixels(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password) {
  std::lock_guard<std::mutex> lock(RENDER_LOCK);
  QPdfDocument doc;
  load(doc, pdf_path, password);
  return drawn_size(doc, page_no, dpi);
}

QImage _render_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password) {
  QImage drawn;
  {
    // Only the drawing needs the lock; putting the page on white runs beside other renders.
    std::lock_guard<std::mutex> lock(RENDER_LOCK);
    drawn = drawn_page(pdf_path, page_no, dpi, password);
  }
  return on_white(drawn);
}

QImage _render_grey_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password) {
  // Made grey before the lock is let go, which takes a few milliseconds: the
  // colour page is freed then, and the next page drawn takes its memory, in
  // use already, instead of fresh memory that costs a page fault every 4 KiB.
  std::lock_guard<std::mutex> lock(RENDER_LOCK);
  return grey_on_white(drawn_page(pdf_path, page_no, dpi, password));
}

// The file of the size it had when it was opened.
class PageDrawer::SizedFile : public QFile {
 public:
  explicit SizedFile(const QString& path) : QFile(path) {}
  bool open_sized() {
    if (!open(QIODevice::ReadOnly | QIODevice::Unbuffered)) return false;
    size_ = QFile::size();
    return true;
  }
  qint64 size() const override { return size_; }

 private:
  qint64 size_ = 0;
};

PageDrawer::PageDrawer(const QString& pdf_path, const std::optional<QString>& password)
    : pdf_path_(pdf_path), file_(std::make_unique<SizedFile>(pdf_path)) {
  if (!file_->open_sized())
    throw RuntimeError(
        QStringLiteral("cannot open PDF %1: %2").arg(pdf_path, open_failure(QPdfDocument::Error::FileNotFound)));
  std::lock_guard<std::mutex> lock(RENDER_LOCK);
  doc_ = std::make_unique<QPdfDocument>();
  if (password && !password->isEmpty()) doc_->setPassword(*password);
  doc_->load(file_.get());
  if (doc_->error() != QPdfDocument::Error::None)
    throw RuntimeError(QStringLiteral("cannot open PDF %1: %2").arg(pdf_path, open_failure(doc_->error())));
}

PageDrawer::~PageDrawer() {
  std::lock_guard<std::mutex> lock(RENDER_LOCK);
  doc_.reset();
}

QImage PageDrawer::grey(int page_no, int dpi) {
  std::lock_guard<std::mutex> lock(RENDER_LOCK);
  return grey_on_white(drawn_page(*doc_, pdf_path_, page_no, dpi));
}

QImage _render_page_unlocked(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password) {
  return on_white(drawn_page(pdf_path, page_no, dpi, password));
}

}  // namespace zel::extractor
