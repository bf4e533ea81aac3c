#pragma once
// Drawing PDF pages into images, one drawing at a time in the whole process.
#include <QImage>
#include <QString>
#include <memory>
#include <mutex>
#include <optional>

class QPdfDocument;

namespace zel::extractor {

// Held while PDFium draws one page (and, for a grey page, while it is made grey).
extern std::mutex RENDER_LOCK;

// A page larger than this many pixels at the asked resolution is refused (A3
// at 400 dpi is about 31 million), so
// that a hostile page size cannot exhaust memory.
constexpr qint64 MAX_RENDER_PIXELS = 64'000'000;

// The page (0-based) as an RGB888 image of ceil(points * dpi / 72) pixels in
// each direction, annotations drawn, white background. Throws on any failure.
QImage _render_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password);
// The same page as 8-bit grey, equal to _to_grey of _render_page, made
// without the full-page colour images.
QImage _render_grey_page(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password);
// One row of w unpremultiplied ARGB32 pixels put on white paper, in grey.
void _grey_row_on_white(const QRgb* src, uchar* dst, int w);
// One file opened once to draw several of its pages: PDFium reads the
// file's structure and loads its fonts again with each opening, which for a
// page of a few lines costs more than drawing it. PDFium reads the file an
// object at a time, asking its size before each read: the file is read
// unbuffered, its size taken once.
class PageDrawer {
 public:
  // Throws when the file cannot be opened.
  PageDrawer(const QString& pdf_path, const std::optional<QString>& password);
  ~PageDrawer();
  PageDrawer(const PageDrawer&) = delete;
  PageDrawer& operator=(const PageDrawer&) = delete;
  // The page as _render_grey_page draws it.
  QImage grey(int page_no, int dpi);

 private:
  class SizedFile;
  QString pdf_path_;
  std::unique_ptr<SizedFile> file_;
  std::unique_ptr<QPdfDocument> doc_;
};

QImage _render_page_unlocked(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password);

// ceil(points * dpi / 72), the rendered size of a page side.
int _render_size(double points, int dpi);
// The size of the page (0-based) rendered at dpi, without drawing it. Throws
// as _render_page does.
QSize _render_pixels(const QString& pdf_path, int page_no, int dpi, const std::optional<QString>& password);

}  // namespace zel::extractor
