#pragma once
// Statement-like PDFs with exact coordinates for tests and benchmarks.
#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QStringList>
#include <vector>

namespace fixtures {

constexpr double A4_WIDTH = 595;
constexpr double A4_HEIGHT = 842;

// A text placed with its left edge at x and its baseline at baseline, in
// points from the page's top-left corner.
struct Text {
  QString text;
  double x = 0;
  double baseline = 0;
  double size = 9;
  bool mono = false;  // DejaVu Sans Mono instead of DejaVu Sans
};

struct Page {
  std::vector<Text> texts;
  std::vector<QLineF> lines;  // drawn straight lines, 0.8 pt wide
  std::vector<QRectF> rects;  // stroked rectangles
  QImage picture;             // drawn over the whole page under the print when set (a watermark, a tint)
};

// The rows of a generated statement page: heading, then transaction lines
// "dd/mm/yyyy", narration, withdrawal or deposit, balance.
struct StatementRow {
  QString date, narration, amount, balance;
  double baseline = 0;
  bool deposit = false;
};

// Paise as Indian-grouped rupees: the last three digits, then pairs ("1,00,000.00").
QString money(long long paise);

std::vector<StatementRow> statement_rows(int page_index, int rows);
// Column lefts of the generated statement (date, narration, withdrawal, deposit, balance).
constexpr double COL_DATE = 40, COL_NARRATION = 110, COL_WITHDRAWAL = 330, COL_DEPOSIT = 420, COL_BALANCE = 500;
Page statement_page(int page_index, int rows = 30, bool ruled = false);

// Writes text pages with QPdfWriter at 72 units per inch (painter units are points).
void write_text_pdf(const QString& path, const std::vector<Page>& pages,
                    QSizeF page_size = QSizeF(A4_WIDTH, A4_HEIGHT));
// A text statement of page_count pages.
void write_statement_pdf(const QString& path, int page_count, int rows = 30, bool ruled = false);
// The same pages drawn into images of dpi resolution (rotated by
// angle_degrees, with seeded speckle noise when noise_seed is not 0) that fill
// image-only PDF pages.
void write_scanned_pdf(const QString& path, const std::vector<Page>& pages, double angle_degrees = 0.0,
                       unsigned noise_seed = 0, int dpi = 300);
// Text drawn as filled outlines: the page shows words but has no text layer.
void write_vector_text_pdf(const QString& path, const Page& page);
// A protected copy (AES-256) with the user password.
void write_encrypted_copy(const QString& src, const QString& dst, const QString& password);
// The fake OCR engine script of the tests.
QString fake_tesseract();

}  // namespace fixtures
