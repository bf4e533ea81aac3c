// Scans with the faults of the scans users send — amounts in light grey, a
// page upside down — measured before they are read, and read end to end.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <set>

#include "tests/support/degraded_scans.h"
#include "tests/support/qt_print.h"
#include "zel/extractor/extract.h"
#include "zel/extractor/images/background.h"
#include "zel/extractor/images/contrast.h"
#include "zel/extractor/images/deskew.h"
#include "zel/extractor/images/median_filter.h"
#include "zel/extractor/images/page_measure.h"
#include "zel/extractor/images/page_images.h"
#include "zel/extractor/images/preprocess.h"
#include "zel/extractor/images/render.h"
#include "zel/extractor/reading/first_look.h"

namespace zel::extractor {
namespace {

using fixtures::Degradation;

// The reader's own resolution: the measures are made on the page as it is read.
constexpr int READ_DPI = 300;

// The pages of a small statement in the first bank layout, scanned with the fault.
struct Scan {
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::GeneratedStatement gen;

  Scan(Degradation d, int lines, int layout = 0) {
    fixtures::Layout l = fixtures::bank_layouts()[std::size_t(layout)];
    l.pages = 1;
    l.lines = lines;
    gen = fixtures::degraded_statement(l, d, 11);
    fixtures::write_degraded_scan(path, gen.pages, d, 11);
  }

  // The page as the clean-up measures it: flattened and stretched.
  QImage measured(int page) const {
    return _autocontrast(_flatten_background(_render_grey_page(path, page, READ_DPI, std::nullopt)), 1);
  }
};

TEST(DegradedScanMeasure, LightPrintIsFoundAndDarkenedOnlyWhereItIs) {
  const Scan grey(Degradation::GreyAmounts, 20), plain(Degradation::Dpi300, 20);
  const QImage light = grey.measured(0);
  EXPECT_TRUE(_has_grey_print(light)) << _grey_print_share(light);
  EXPECT_FALSE(_has_grey_print(plain.measured(0))) << _grey_print_share(plain.measured(0));

  // After the stretch the light amounts read as ink, and paper stays paper.
  const QImage darkened = _darkened_grey_print(light);
  EXPECT_FALSE(_has_grey_print(darkened));
  EXPECT_EQ(darkened.pixelColor(2, 2), QColor(Qt::white));
}

// A phone-quality colour scan of a ruled statement at 130 ppi: its rows
// tinted light cyan in turn and its grid ruled in a light blue-grey, as some
// banks print them, softened and through JPEG. Drawn up to the reading's
// resolution, the light rules come out several pixels wide and the print blurred.
struct TintedLowResScan {
  static constexpr int PPI = 130;
  QTemporaryDir dir;
  QString path = dir.filePath(QStringLiteral("scan.pdf"));
  fixtures::GeneratedStatement gen;

  TintedLowResScan(const QColor& amounts, int lines) {
    fixtures::Layout l = fixtures::bank_layouts()[0];
    l.pages = 1;
    l.lines = lines;
    l.ruled = true;
    l.wrap = 2;
    gen = fixtures::degraded_statement(l, Degradation::Dpi300, 11);
    const fixtures::Page& page = gen.pages.front();
    const double scale = PPI / 72.0;
    QImage scan(int(std::ceil(fixtures::A4_WIDTH * scale)), int(std::ceil(fixtures::A4_HEIGHT * scale)),
                QImage::Format_RGB32);
    // Painted in points: a point of type is a unit of the painter's before its scale.
    scan.setDotsPerMeterX(int(std::lround(72 / 0.0254)));
    scan.setDotsPerMeterY(int(std::lround(72 / 0.0254)));
    scan.fill(Qt::white);
    {
      QPainter p(&scan);
      p.setRenderHint(QPainter::Antialiasing);
      p.setRenderHint(QPainter::TextAntialiasing);
      p.scale(scale, scale);
      std::set<double> rows;
      for (const fixtures::Text& t : page.texts)
        if (t.mono) rows.insert(t.baseline);
      // Every other row's cells tinted, from a little above its print to a little below.
      bool tinted = true;
      for (const double baseline : rows) {
        if (tinted) p.fillRect(QRectF(34, baseline - 12, 536, 16), QColor(214, 240, 246));
        tinted = !tinted;
      }
      p.setPen(QPen(QColor(150, 172, 186), 0.8));
      for (const QLineF& line : page.lines) p.drawLine(line);
      for (const QRectF& r : page.rects) p.drawRect(r);
      for (const fixtures::Text& t : page.texts) {
        QFont f(t.mono ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans"));
        f.setPointSizeF(t.size);
        f.setBold(true);
        p.setFont(f);
        p.setPen(t.mono ? amounts : QColor(Qt::black));
        p.drawText(QPointF(t.x, t.baseline), t.text);
      }
    }
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    softened(scan).save(&buffer, "JPG", 60);
    QImage decoded;
    decoded.loadFromData(jpeg, "JPG");
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QSizeF(fixtures::A4_WIDTH, fixtures::A4_HEIGHT), QPageSize::Point));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter pdf(&writer);
    pdf.drawImage(QRectF(0, 0, fixtures::A4_WIDTH, fixtures::A4_HEIGHT), decoded);
  }

  QImage measured() const {
    return _autocontrast(_flatten_background(_render_grey_page(path, 0, READ_DPI, std::nullopt)), 1);
  }

  // As a phone's lens softens the page: each pixel the mean of the 3 x 3 around it.
  static QImage softened(const QImage& sharp) {
    QImage out = sharp.copy();
    for (int y = 1; y + 1 < sharp.height(); ++y)
      for (int x = 1; x + 1 < sharp.width(); ++x) {
        int r = 0, g = 0, b = 0;
        for (int dy = -1; dy <= 1; ++dy)
          for (int dx = -1; dx <= 1; ++dx) {
            const QRgb p = sharp.pixel(x + dx, y + dy);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
          }
        out.setPixel(x, y, qRgb(r / 9, g / 9, b / 9));
      }
    return out;
  }
};

// The light rules and tints of a low-resolution scan are no light print:
// darkening them would fatten the dark print beside them until its figures
// close up. Light amounts among them are light print still.
TEST(DegradedScanMeasure, ALightGridDrawnWideIsNoLightPrint) {
  struct Case {
    const char* name;
    QColor amounts;
    bool light_print;
  };
  for (const Case& c : {Case{"black print", Qt::black, false}, Case{"light grey amounts", QColor(155, 155, 155), true}}) {
    SCOPED_TRACE(c.name);
    const TintedLowResScan scan(c.amounts, 40);
    const QImage page = scan.measured();
    EXPECT_EQ(_has_grey_print(page), c.light_print) << _grey_print_share(page);
  }
}

// Light print is measured in pixels of the drawing: a page drawn coarser
// shows less of it than it carries. Found at the reading's resolution, it is
// darkened at a coarser one too, as it was at the finer one.
TEST(DegradedScanMeasure, LightPrintFoundFinerIsDarkenedCoarserToo) {
  const Scan grey(Degradation::GreyAmounts, 20);
  constexpr int COARSE_DPI = 100;
  const QImage coarse = _render_grey_page(grey.path, 0, COARSE_DPI, std::nullopt);
  const QImage measured = _autocontrast(_flatten_background(coarse), 1);
  ASSERT_TRUE(_has_grey_print(grey.measured(0)));
  ASSERT_FALSE(_has_grey_print(measured)) << _grey_print_share(measured);
  StretchedPages pages(grey.path, std::nullopt);
  EXPECT_EQ(pages.get(0, COARSE_DPI), _stretched(coarse));  // measured there first: as it is found there
  pages.get(0, READ_DPI);
  std::optional<bool> light_print = true;
  EXPECT_EQ(pages.get(0, COARSE_DPI), _stretched(coarse, light_print));
}

TEST(DegradedScanMeasure, OnlyThePageUpsideDownIsTurned) {
  const Scan scan(Degradation::UpsideDown, 24);
  ASSERT_EQ(scan.gen.pages.size(), 2u);
  const QImage upright = _deskew(_median(scan.measured(0), 3));
  const QImage turned = _deskew(_median(scan.measured(1), 3));
  EXPECT_FALSE(_upside_down(upright));
  EXPECT_TRUE(_upside_down(turned));
  EXPECT_FALSE(_upside_down(turned.mirrored(true, true)));
  // A blank page gives no evidence either way.
  QImage blank(upright.size(), QImage::Format_Grayscale8);
  blank.fill(255);
  EXPECT_FALSE(_upside_down(blank));
}

// A page that lay sideways is as likely turned one way as the other: most of
// its lines' votes tell which way up it lies. A page scanned upright is only
// turned over where they plainly say so.
TEST(DegradedScanMeasure, WhichWayUpASidewaysPageLiesIsToldByMostOfItsLines) {
  const Scan scan(Degradation::Dpi300, 24);
  QImage page = _deskew(_median(scan.measured(0), 3));
  // The top half of the page turned over, in place: most of its lines
  // vote for upside down, not three times as many as for upright.
  const int band = page.height() / 2;
  const QImage over = page.copy(0, 0, page.width(), band).mirrored(true, true);
  for (int y = 0; y < band; ++y)
    std::copy_n(over.constScanLine(y), page.width(), page.scanLine(y));
  const OrientationVotes votes = _orientation_votes(page);
  ASSERT_GT(votes.upside_down, votes.upright);
  ASSERT_LE(votes.upside_down, 3 * votes.upright);
  EXPECT_FALSE(_upside_down(page));
  EXPECT_TRUE(_upside_down(page, true));
  EXPECT_FALSE(_upside_down(page.mirrored(true, true), true));
}

TEST(DegradedScanMeasure, OnlyThePagesLyingSidewaysAreTurned) {
  const Scan sideways(Degradation::Sideways, 14), plain(Degradation::Dpi300, 20), grey(Degradation::GreyAmounts, 20);
  EXPECT_FALSE(_sideways(plain.measured(0)));
  // Light print darkened, as the clean-up does before it looks.
  EXPECT_FALSE(_sideways(_darkened_grey_print(grey.measured(0))));
  for (int page = 0; page < 2; ++page) {
    const QImage across = sideways.measured(page);
    EXPECT_GT(across.width(), across.height()) << page;
    EXPECT_TRUE(_sideways(across)) << page;
    // Either quarter turn sets it upright, or upside down: its lines then run across it.
    EXPECT_FALSE(_sideways(across.transformed(QTransform().rotate(90)))) << page;
    EXPECT_FALSE(_sideways(across.transformed(QTransform().rotate(-90)))) << page;
  }
  QImage blank(plain.measured(0).size(), QImage::Format_Grayscale8);
  blank.fill(255);
  EXPECT_FALSE(_sideways(blank));
}

// The look that refuses a form before its pages are read in full reads a
// ruled page with its rules whited out: a table boxed in thick rules is no
// picture to the engine, so ruled statements are read on, and a form framed
// in rules is still refused.
TEST(DegradedScanFirstLook, RuledPagesAreToldByTheirWordsNotTheirRules) {
  fixtures::Page form;
  const QStringList printed = {"Application for a new cheque book",      "Name of the account holder",
                               "Please tick the number of leaves needed", "Signature of the account holder",
                               "For office use only",                      "Checked by the branch officer"};
  // The form framed, each field with its line to write on.
  form.rects.push_back(QRectF(50, 80, 480, 400));
  for (qsizetype i = 0; i < printed.size(); ++i) {
    form.texts.push_back({printed[i], 60, 120.0 + 60 * double(i), 11});
    form.lines.push_back(QLineF(300, 122.0 + 60 * double(i), 520, 122.0 + 60 * double(i)));
  }
  struct Case {
    const char* name;
    Degradation fault;
    int layout;  // -1: the form
    bool refused;
  };
  for (const Case& c : {Case{"thick rules, amounts with Dr/Cr", Degradation::ThickRules, 4, false},
                        Case{"thick rules, split columns", Degradation::ThickRules, 0, false},
                        Case{"curled, amounts with Dr/Cr", Degradation::Curled, 4, false},
                        Case{"a form framed in thick rules", Degradation::ThickRules, -1, true}}) {
    SCOPED_TRACE(c.name);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scan.pdf"));
    std::vector<fixtures::Page> pages = {form};
    if (c.layout >= 0) {
      fixtures::Layout l = fixtures::bank_layouts()[std::size_t(c.layout)];
      l.pages = 2;
      l.lines = 40;
      pages = fixtures::degraded_statement(l, c.fault, 11).pages;
    }
    fixtures::write_degraded_scan(path, pages, c.fault, 11);
    StretchedPages stretched(path, std::nullopt);
    std::vector<int> indexes;
    for (int p = 0; p < int(pages.size()); ++p) indexes.push_back(p);
    EXPECT_EQ(_first_look_not_a_statement(stretched, READ_DPI, indexes, std::nullopt, QStringLiteral("eng")),
              c.refused);
  }
}

// A fault, the bank layout that showed it, and how far the reader must turn
// each page of the file (none listed: not at all).
struct FaultCase {
  const char* name;
  Degradation fault;
  int layout;
  std::vector<double> turns;
};

class DegradedScanReading : public testing::TestWithParam<FaultCase> {};

TEST_P(DegradedScanReading, EveryLineReadAndCheckingOut) {
  const Scan scan(GetParam().fault, 14, GetParam().layout);
  const models::Statement st = extract(scan.path, std::nullopt, QStringLiteral("auto"), READ_DPI);
  SCOPED_TRACE(std::string(GetParam().name) + "\nwarnings: " + st.warnings.join(QStringLiteral("\n")).toStdString());
  // The reading says how far it turned each page (a plain scan's slight
  // turn straightened, a page upside down or sideways turned upright): the
  // boxes of their lines stand on the pages so turned.
  for (int page = 1; page <= st.pages; ++page) {
    const double turn = st.page_turns.count(page) ? st.page_turns.at(page) : 0.0;
    const std::vector<double>& turns = GetParam().turns;
    const double expected = std::size_t(page) <= turns.size() ? turns[std::size_t(page) - 1] : 0.0;
    EXPECT_LE(std::abs(std::remainder(turn - expected, 360.0)), 1.0) << "page " << page << " turned " << turn;
  }
  // The lines come in the order the statement prints them, each on the page of the file that holds it.
  const std::vector<std::size_t> printed = fixtures::printed_pages(GetParam().fault, std::size_t(st.pages));
  for (std::size_t i = 1; i < st.txns.size(); ++i)
    EXPECT_LE(printed[std::size_t(st.txns[i - 1]->page) - 1], printed[std::size_t(st.txns[i]->page) - 1])
        << "line " << i + 1;
  ASSERT_EQ(st.txns.size(), scan.gen.truth.size());
  for (std::size_t i = 0; i < st.txns.size(); ++i) {
    const models::StatementTxn& t = *st.txns[i];
    const fixtures::TrueLine& truth = scan.gen.truth[i];
    EXPECT_EQ(t.balance_ok, true) << "line " << i + 1;
    EXPECT_EQ(t.debit, truth.debit) << "line " << i + 1;
    EXPECT_EQ(t.credit, truth.credit) << "line " << i + 1;
    EXPECT_EQ(t.balance, truth.balance) << "line " << i + 1;
  }
}

// Amounts in light grey beside a Dr/Cr column; a page upside down, whose
// lines were once lost without a gap to show for them; phone pictures of a
// statement placed sideways, one way and the other, the first page last; a
// second page without a heading pictured smaller, off the middle of the page
// (a table of split columns, and one of an amount beside its Dr/Cr).
INSTANTIATE_TEST_SUITE_P(Faults, DegradedScanReading,
                         testing::Values(FaultCase{"grey", Degradation::GreyAmounts, 3, {}},
                                         FaultCase{"upside", Degradation::UpsideDown, 0, {0, 180}},
                                         FaultCase{"sideways", Degradation::Sideways, 0, {90, 270, 90}},
                                         FaultCase{"rescaled", Degradation::Rescaled, 1, {}},
                                         FaultCase{"rescaled_drcr", Degradation::Rescaled, 3, {}}),
                         [](const testing::TestParamInfo<FaultCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel::extractor
