#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTransform>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "app/review/page_images.h"
#include "app/review/source_strip.h"
#include "app/review/source_view.h"
#include "app/theme/theme.h"
#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/extractor/images/unbend.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/system/winproc.h"

using namespace app::review;

namespace {

constexpr double S = 220.0 / 72.0;

// A line of the generated statement: page 1, row r, box in points.
zel::models::StatementTxn row_line(int r, int page = 1) {
  const auto rows = fixtures::statement_rows(page - 1, 30);
  zel::models::StatementTxn t;
  t.idx = r + 1;
  t.page = page;
  t.narration = rows[r].narration;
  t.bbox = zel::models::Box{fixtures::COL_DATE, rows[r].baseline - 8, 560, rows[r].baseline + 2};
  return t;
}

int count_runs(const QString& log) {
  QFile f(log);
  if (!f.open(QIODevice::ReadOnly)) return 0;
  return static_cast<int>(f.readAll().count("args:"));
}

class ReviewPages : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  void SetUp() override {
    clear_cache();
    // A window made by an earlier test in this process leaves its OCR cache
    // folder set, and a kept answer would hide the engine's failure.
    zel::extractor::OCR_CACHE::set_dir(std::nullopt);
    fixtures::write_statement_pdf(path("text.pdf"), 2);
    zel::extractor::set_engine_cmd(fixtures::fake_tesseract());
    zel::winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
    write_tsv("words.tsv",
              "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n"
              "1\t1\t0\t0\t0\t0\t0\t0\t1819\t2573\t-1\t\n"
              "5\t1\t1\t1\t1\t1\t100\t200\t50\t20\t91\t HELLO \n"
              "5\t1\t1\t1\t1\t2\t160\t200\t40\t20\t88\tWORLD\n");
    zel::winproc::set_env("FAKE_TESS_TSV", path("words.tsv").toLocal8Bit());
  }
  void TearDown() override {
    qunsetenv("FAKE_TESS_FAIL");
    qunsetenv("FAKE_TESS_LOG");
    zel::extractor::set_engine_cmd(QStringLiteral("tesseract"));
    clear_cache();
  }
  void write_tsv(const char* name, const QByteArray& body) {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(body);
  }
};

// A page the reader turned upside down (it was scanned that way): its lines'
// boxes stand on the page turned.
class TurnedPageView : public ReviewPages {
 protected:
  // The line at row r as the reader of the page turned upside down gives it.
  static zel::models::StatementTxn turned_line(int r, double page_height) {
    zel::models::StatementTxn t = row_line(r);
    const zel::models::Box b = *t.bbox;
    t.bbox = zel::models::Box{b.x0, page_height - b.bottom, b.x1, page_height - b.top};
    return t;
  }
  // The words under the middle of the view's highlight, as a click there
  // picks them, put back in printed order: this page's print, turned, stands
  // upside down, so its words come right to left.
  static QString words_under_band(SourceView& view) {
    const QRectF band = view.row();
    QStringList words = view.words_in(QRectF(band.left(), band.center().y() - 1, band.width(), 2)).split(u' ');
    std::reverse(words.begin(), words.end());
    return words.join(u' ');
  }
};

}  // namespace

TEST_F(ReviewPages, PagePicturesAreCachedByRecency) {
  const PagePicture one = page_image(path("text.pdf"), 1, std::nullopt);
  EXPECT_EQ(one->format(), QImage::Format_RGB888);
  EXPECT_EQ(one->width(), 1819);  // 595 points at 220 dpi, rounded up
  EXPECT_EQ(page_image(path("text.pdf"), 1, QStringLiteral("other")).get(), one.get());
  EXPECT_THROW(page_image(path("text.pdf"), 3, std::nullopt), std::exception);

  // Recency: after touching page 1, three more pages push out the oldest other.
  fixtures::write_statement_pdf(path("four.pdf"), 4);
  const PagePicture f1 = page_image(path("four.pdf"), 1, std::nullopt);
  const PagePicture f2 = page_image(path("four.pdf"), 2, std::nullopt);
  page_image(path("four.pdf"), 3, std::nullopt);
  page_image(path("four.pdf"), 1, std::nullopt);  // text.pdf page 1 is now the oldest
  page_image(path("four.pdf"), 4, std::nullopt);
  EXPECT_EQ(page_image(path("four.pdf"), 1, std::nullopt).get(), f1.get());
  EXPECT_NE(page_image(path("text.pdf"), 1, std::nullopt).get(), one.get());
  EXPECT_NE(page_image(path("four.pdf"), 2, std::nullopt).get(), f2.get()) << "page 2 was least recently used";

  clear_cache();
  EXPECT_NE(page_image(path("four.pdf"), 1, std::nullopt).get(), f1.get());
}

TEST_F(ReviewPages, RowCropAndItsScaling) {
  auto t = row_line(0);
  t.bbox = zel::models::Box{40, 300, 500, 312};
  const auto crop = source_pixmap(path("text.pdf"), t, std::nullopt);
  ASSERT_TRUE(crop);
  const int w = 1819;
  const int right = static_cast<int>((w / S - 18 + 6) * S);
  EXPECT_EQ(crop->width(), right - 36);
  EXPECT_EQ(crop->height(), 968 - 901);

  t.bbox = zel::models::Box{4, 2, 590, 20};
  EXPECT_EQ(source_pixmap(path("text.pdf"), t, std::nullopt)->size(), QSize(w, 76));

  t.bbox = zel::models::Box{40, 300, 500, 312};
  const int cw = crop->width();
  struct Case {
    int width, expected;
  };
  for (const Case c : {Case{900, 900}, Case{2 * cw, 2 * cw}, Case{2 * cw + 1, cw}, Case{0, cw}})
    EXPECT_EQ(source_pixmap(path("text.pdf"), t, std::nullopt, c.width)->width(), c.expected) << c.width;

  auto none = t;
  none.page = 0;
  EXPECT_FALSE(source_pixmap(path("text.pdf"), none, std::nullopt));
  none = t;
  none.bbox.reset();
  EXPECT_FALSE(source_pixmap(path("text.pdf"), none, std::nullopt));
  EXPECT_FALSE(source_pixmap(QString(), t, std::nullopt));
  none = t;
  none.bbox = zel::models::Box{40, 900, 500, 912};  // below the page
  EXPECT_FALSE(source_pixmap(path("text.pdf"), none, std::nullopt));
  EXPECT_FALSE(source_pixmap(path("missing.pdf"), t, std::nullopt));
}

TEST_F(ReviewPages, TextLayerWordsInPicturePixels) {
  const auto words = page_words(path("text.pdf"), 1, QString());
  const auto rows = fixtures::statement_rows(0, 30);
  const auto hit = std::find_if(words.begin(), words.end(), [&](const PageWord& w) { return w.text == rows[0].date; });
  ASSERT_NE(hit, words.end());
  EXPECT_NEAR(hit->x0, fixtures::COL_DATE * S, 1.0);
  EXPECT_LT(hit->top, rows[0].baseline * S);
  EXPECT_GT(hit->bottom, rows[0].baseline * S - 3);
  EXPECT_EQ(count_runs(path("log")), 0) << "a page with a text layer is never OCR'd";
}

TEST_F(ReviewPages, ScannedPageWordsComeFromOcrOnce) {
  fixtures::write_scanned_pdf(path("scan.pdf"), {fixtures::statement_page(0)}, 0.0, 0, 150);
  const std::vector<PageWord> expected = {{100, 200, 150, 220, "HELLO"}, {160, 200, 200, 220, "WORLD"}};
  EXPECT_EQ(page_words(path("scan.pdf"), 1, std::nullopt), expected);
  EXPECT_EQ(page_words(path("scan.pdf"), 1, std::nullopt), expected);
  EXPECT_EQ(count_runs(path("log")), 1);
  EXPECT_TRUE(QFile(path("log")).exists());
}

TEST_F(ReviewPages, FailedReadsAreNotKeptButEmptyPagesAre) {
  // Wrong password first: nothing can be read, and nothing sticks.
  fixtures::write_encrypted_copy(path("text.pdf"), path("locked.pdf"), QStringLiteral("secret"));
  EXPECT_TRUE(page_words(path("locked.pdf"), 1, QStringLiteral("wrong")).empty());
  EXPECT_FALSE(page_words(path("locked.pdf"), 1, QStringLiteral("secret")).empty());
  EXPECT_TRUE(page_words(path("text.pdf"), 9, std::nullopt).empty());

  // A missing engine is a failure: tried again next time.
  fixtures::write_scanned_pdf(path("scan.pdf"), {fixtures::statement_page(0)}, 0.0, 0, 150);
  zel::winproc::set_env("FAKE_TESS_FAIL", "1");
  EXPECT_TRUE(page_words(path("scan.pdf"), 1, std::nullopt).empty());
  qunsetenv("FAKE_TESS_FAIL");
  EXPECT_EQ(page_words(path("scan.pdf"), 1, std::nullopt).size(), 2u);

  // A blank page read by a working engine is a real empty page: kept.
  fixtures::write_text_pdf(path("blank.pdf"), {fixtures::Page{}});
  write_tsv("empty.tsv", "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n");
  zel::winproc::set_env("FAKE_TESS_TSV", path("empty.tsv").toLocal8Bit());
  const int before = count_runs(path("log"));
  EXPECT_TRUE(page_words(path("blank.pdf"), 1, std::nullopt).empty());
  EXPECT_TRUE(page_words(path("blank.pdf"), 1, std::nullopt).empty());
  EXPECT_EQ(count_runs(path("log")), before + 1);
}

TEST_F(ReviewPages, ANewFileUnderTheSameNameIsReadAgain) {
  const QString p = path("statement.pdf");
  fixtures::write_statement_pdf(p, 1);
  const auto old_words = page_words(p, 1, std::nullopt);
  ASSERT_FALSE(old_words.empty());

  QFile::remove(p);
  fixtures::write_text_pdf(p, {fixtures::Page{{{QStringLiteral("FRESH"), 50, 100}}}});
  QFile f(p);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime);
  f.close();
  const auto fresh = page_words(p, 1, std::nullopt);
  ASSERT_EQ(fresh.size(), 1u);
  EXPECT_EQ(fresh[0].text, "FRESH");
}

// The page view.

TEST_F(ReviewPages, ViewShowsTheLinesPageWithItsBandHighlighted) {
  app::theme::use(QStringLiteral("light"));
  fixtures::write_scanned_pdf(path("scan.pdf"), {fixtures::statement_page(0)}, 0.0, 0, 150);
  for (const char* file : {"text.pdf", "scan.pdf"}) {
    SourceView view;
    view.resize(700, 300);
    const auto t = row_line(10);
    ASSERT_TRUE(view.show_txn(path(file), t, std::nullopt)) << file;
    ASSERT_EQ(view.scene()->items().size(), 2);
    const QRectF band = view.row();
    EXPECT_DOUBLE_EQ(band.top(), (t.bbox->top - 2) * S);
    EXPECT_DOUBLE_EQ(band.bottom(), (t.bbox->bottom + 2) * S);
    EXPECT_DOUBLE_EQ(band.width(), 1819);
    EXPECT_NEAR(view.transform().m11(), (view.viewport()->width() - 4) / 1819.0, 1e-9);
    EXPECT_NEAR(view.mapFromScene(band.center()).y(), view.viewport()->height() / 2.0, 2);

    // On the picture: blank paper in the band is tinted amber, above it white.
    QImage shot(view.viewport()->size(), QImage::Format_RGB32);
    shot.fill(Qt::black);
    QPainter painter(&shot);
    view.render(&painter, QRectF(), view.viewport()->rect());
    painter.end();
    const int x = view.mapFromScene(QPointF(20, 0)).x();  // left margin: no print there
    const QColor in_band = shot.pixelColor(x, view.mapFromScene(band.center()).y());
    const QColor above = shot.pixelColor(x, view.mapFromScene(QPointF(0, band.top() - 40)).y());
    EXPECT_GT(in_band.red(), in_band.blue() + 20) << file;
    EXPECT_LT(in_band.blue(), 235) << file;
    EXPECT_GT(above.blue(), 245) << file;
    EXPECT_GT(above.red(), 245) << file;
  }
}

TEST_F(ReviewPages, ViewWithNothingToShowIsEmpty) {
  SourceView view;
  view.resize(600, 300);
  ASSERT_TRUE(view.show_txn(path("text.pdf"), row_line(3), std::nullopt));
  const QRectF band = view.row();
  auto t = row_line(5);
  struct Case {
    const char* name;
    QString pdf;
    int page;
    bool box;
  };
  for (const Case& c : {Case{"no file", QString(), 1, true}, Case{"page 0", path("text.pdf"), 0, true},
                        Case{"no box", path("text.pdf"), 1, false}, Case{"bad page", path("text.pdf"), 7, true},
                        Case{"missing", path("nothing.pdf"), 1, true}}) {
    t.page = c.page;
    t.bbox = c.box ? row_line(5).bbox : std::nullopt;
    EXPECT_FALSE(view.show_txn(c.pdf, t, std::nullopt)) << c.name;
    EXPECT_TRUE(view.scene()->items().isEmpty()) << c.name;
    EXPECT_TRUE(view.transform().isIdentity()) << c.name;
    EXPECT_EQ(view.row(), band) << c.name;
    EXPECT_EQ(view.page(), 1) << c.name;
  }
}

TEST_F(ReviewPages, ZoomStaysWithinItsLimits) {
  SourceView view;
  struct Case {
    double at, by, after;
  };
  for (const Case c : {Case{5, 1.25, 5}, Case{0.06, 0.8, 0.06}, Case{0.07, 0.8, 0.056}, Case{1, 1.15, 1.15}}) {
    view.resetTransform();
    view.scale(c.at, c.at);
    view.zoom(c.by);
    EXPECT_NEAR(view.transform().m11(), c.after, 1e-12) << c.at << " by " << c.by;
  }
}

TEST_F(ReviewPages, WordsInAreaInReadingOrder) {
  SourceView view(nullptr, true);
  view.resize(700, 300);
  ASSERT_TRUE(view.show_txn(path("text.pdf"), row_line(2), std::nullopt));
  const auto rows = fixtures::statement_rows(0, 30);
  const double y = (rows[2].baseline - 3) * S;
  EXPECT_EQ(view.words_in(QRectF(0, y - 1, 1819, 2)),
            rows[2].date + " " + rows[2].narration + " " + rows[2].amount + " " + rows[2].balance);
  EXPECT_EQ(view.words_in(QRectF(5, 5, 2, 2)), QString());
}

TEST_F(ReviewPages, ClicksPickWordsOnlyInPickMode) {
  const auto rows = fixtures::statement_rows(0, 30);
  for (const bool pick : {true, false}) {
    SourceView view(nullptr, pick);
    view.resize(700, 300);
    view.show();
    ASSERT_TRUE(view.show_txn(path("text.pdf"), row_line(4), std::nullopt));
    QSignalSpy spy(&view, &SourceView::wordPicked);
    const QPoint at = view.mapFromScene(QPointF((fixtures::COL_DATE + 10) * S, (rows[4].baseline - 3) * S));
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at + QPoint(4, 0));
    if (!pick) {
      EXPECT_EQ(spy.count(), 0);
      continue;
    }
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy[0][0].toString(), rows[4].date);
    // Moving 5 pixels is a pan, not a click.
    QTest::mousePress(view.viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at + QPoint(3, 2));
    EXPECT_EQ(spy.count(), 1);
  }
}

// The picture and the text-layer words of a turned page are those of the
// page turned, kept apart from the page as the file holds it.
TEST_F(TurnedPageView, PictureAndWordsAreThoseOfThePageTurned) {
  const QString pdf = path("text.pdf");
  const PagePicture upright = page_image(pdf, 1, std::nullopt);
  const PagePicture turned = page_image(pdf, 1, std::nullopt, 180);
  EXPECT_EQ(*turned, upright->mirrored(true, true));
  EXPECT_EQ(cached_page(pdf, 1, 180).get(), turned.get());
  EXPECT_EQ(cached_page(pdf, 1).get(), upright.get());

  const auto as_printed = page_words(pdf, 1, std::nullopt);
  ASSERT_FALSE(as_printed.empty());
  const double w = upright->width(), h = upright->height();
  // Where each side of a word's box goes on the page turned by half a turn
  // and by a quarter either way (its width becoming its height).
  const std::vector<std::pair<double, std::function<PageWord(const PageWord&)>>> turns = {
      {180, [&](const PageWord& p) { return PageWord{w - p.x1, h - p.bottom, w - p.x0, h - p.top, p.text}; }},
      {90, [&](const PageWord& p) { return PageWord{p.top, w - p.x1, p.bottom, w - p.x0, p.text}; }},
      {270, [&](const PageWord& p) { return PageWord{h - p.bottom, p.x0, h - p.top, p.x1, p.text}; }},
  };
  for (const auto& [turn, moved] : turns) {
    SCOPED_TRACE(turn);
    const auto on_turned = page_words(pdf, 1, std::nullopt, turn);
    ASSERT_EQ(on_turned.size(), as_printed.size());
    for (std::size_t i = 0; i < as_printed.size(); ++i) {
      const PageWord expected = moved(as_printed[i]);
      EXPECT_EQ(on_turned[i].text, expected.text);
      EXPECT_NEAR(on_turned[i].x0, expected.x0, 1.5) << expected.text;
      EXPECT_NEAR(on_turned[i].x1, expected.x1, 1.5) << expected.text;
      EXPECT_NEAR(on_turned[i].top, expected.top, 1.5) << expected.text;
      EXPECT_NEAR(on_turned[i].bottom, expected.bottom, 1.5) << expected.text;
    }
    EXPECT_TRUE(has_page_words(pdf, 1, turn));
  }
  EXPECT_EQ(*page_image(pdf, 1, std::nullopt, 90), upright->transformed(QTransform().rotate(-90)));
  EXPECT_EQ(page_image(pdf, 1, std::nullopt, 270)->size(), upright->size().transposed());

  // What is left of a turn beyond the half turn is painted: a page straightened
  // by 2 degrees shows the picture turned so, its size kept.
  const PagePicture straightened = page_image(pdf, 1, std::nullopt, 182);
  EXPECT_EQ(straightened->size(), upright->size());
  EXPECT_NE(*straightened, *turned);
}

// The picture of a page the reader flattened (a photograph whose rows bend)
// is the page flattened as the reader flattened it, the bend measured in
// points and drawn at the picture's resolution, kept apart from the page as
// drawn; a statement gives each page its turn and its bend.
TEST_F(ReviewPages, AFlattenedPagesPictureIsThePageFlattened) {
  const QString pdf = path("text.pdf");
  const PagePicture drawn = page_image(pdf, 1, std::nullopt);
  const double width = drawn->width() / S;
  zel::models::PageBend bend{width, {}};
  for (double level : {200.0, 420.0}) bend.rules.push_back({level + 4, 0, width, {level, 0, 12, 0}});

  const PageShape shape(0, bend);
  const PagePicture flattened = page_image(pdf, 1, std::nullopt, shape);
  EXPECT_EQ(*flattened, zel::extractor::_unbent_by(*drawn, zel::extractor::_bend_scaled(bend, S)));
  EXPECT_NE(*flattened, *drawn);
  EXPECT_EQ(cached_page(pdf, 1, shape).get(), flattened.get());
  EXPECT_EQ(cached_page(pdf, 1).get(), drawn.get());

  zel::models::Statement st;
  st.page_turns[1] = 180;
  st.page_bends[1] = bend;
  EXPECT_EQ(page_shape(st, 1), PageShape(180, bend));
  EXPECT_EQ(page_shape(st, 2), PageShape());
  SourceView view;
  ASSERT_TRUE(view.show_txn(pdf, row_line(6), std::nullopt, shape));
  EXPECT_EQ(view.shape(), shape);
}

// The highlight of a line on a turned page falls on that line, in the page
// view and in the source strip, and the words picked there are its own.
TEST_F(TurnedPageView, TheHighlightFallsOnTheLineAndPicksItsWords) {
  app::theme::use(QStringLiteral("light"));
  const QString pdf = path("text.pdf");
  const double page_height = page_image(pdf, 1, std::nullopt)->height() / S;
  const auto rows = fixtures::statement_rows(0, 30);
  const QString printed = rows[6].date + " " + rows[6].narration + " " + rows[6].amount + " " + rows[6].balance;
  const auto t = turned_line(6, page_height);

  SourceView view(nullptr, true);
  view.resize(700, 300);
  ASSERT_TRUE(view.show_txn(pdf, t, std::nullopt, 180));
  EXPECT_EQ(view.turn(), 180);
  EXPECT_EQ(words_under_band(view), printed);
  // Shown as the file holds it, the same box falls on another row.
  ASSERT_TRUE(view.show_txn(pdf, t, std::nullopt, 0));
  EXPECT_NE(words_under_band(view), printed);

  SourceStrip strip;
  strip.resize(900, 260);
  strip.show_txn(std::make_shared<zel::models::StatementTxn>(t), pdf, std::nullopt, 180);
  ASSERT_FALSE(strip.view()->isHidden());
  EXPECT_EQ(strip.view()->turn(), 180);
  EXPECT_EQ(words_under_band(*strip.view()), printed);
}
