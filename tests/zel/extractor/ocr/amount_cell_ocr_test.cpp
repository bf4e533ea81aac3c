#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "tests/support/pdf_fixtures.h"
#include "tests/support/qt_print.h"
#include "zel/errors.h"
#include "zel/extractor/ocr/amount_cell_ocr.h"
#include "zel/extractor/ocr/cache_folder.h"
#include "zel/extractor/ocr/image_ocr.h"
#include "zel/extractor/ocr/ocr_engine.h"
#include "zel/system/winproc.h"

using namespace zel::extractor;
using zel::Decimal;
namespace winproc = zel::winproc;

namespace {

// A grey page strip with one amount printed in the box (60, 40) .. (560, 120).
QImage cell_image(const QString& text) {
  QImage img(640, 160, QImage::Format_RGB32);
  img.fill(Qt::white);
  QPainter painter(&img);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(44);
  painter.setFont(font);
  painter.setPen(Qt::black);
  painter.drawText(QRect(60, 40, 500, 80), Qt::AlignRight | Qt::AlignVCenter, text);
  // Ended before the image is converted, so that no painter is still active on it.
  painter.end();
  return img.convertToFormat(QImage::Format_Grayscale8);
}

// Left, top, right and bottom, a little wider than the printed box on each side so that no digit
// is cut.
const PixelBox CELL{50, 36, 580, 124};

class FakeCell : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
  // Replaces earlier answers. The assertion leaves only this helper, not the test that called it.
  void answer(const QByteArray& lines) {
    QFile f(path("answers"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(lines);
  }
  // A log that was never written reads as empty, which is how a test sees that the engine did not
  // run.
  QString log() {
    QFile f(path("log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
  }
  // The engine runs as a child process and gets these paths through its environment, so they must
  // be set before the first read.
  void SetUp() override {
    winproc::set_env("FAKE_TESS_TXT", path("answers").toLocal8Bit());
    winproc::set_env("FAKE_TESS_LOG", path("log").toLocal8Bit());
    set_engine_cmd(fixtures::fake_tesseract());
  }
  // Command, environment and cache folder are shared by the whole process. The failure switch is
  // cleared here too, in case a test ended before clearing it.
  void TearDown() override {
    qunsetenv("FAKE_TESS_TXT");
    qunsetenv("FAKE_TESS_LOG");
    qunsetenv("FAKE_TESS_FAIL");
    set_engine_cmd(QStringLiteral("tesseract"));
    OCR_CACHE::set_dir(std::nullopt);
  }
};

TEST_F(FakeCell, EngineTextReadAsAnAmount) {
  // One line for each of the seven runs below, in the order of the expected values. A minus is
  // dropped, so -1,234.50 gives 1234.50. The blank line, the lone "-" and "abc" give no value,
  // while "0" and "0.00" are real zeros.
  answer("1,23,456.78\n  -1,234.50 \n\n-\n0.00\nabc\n0\n");
  const struct {
    std::optional<Decimal> value;
  } expected[] = {{Decimal::from_text(u"123456.78")},
                  {Decimal::from_text(u"1234.50")},
                  {std::nullopt},
                  {std::nullopt},
                  {Decimal::from_text(u"0.00")},
                  {std::nullopt},
                  {Decimal::from_text(u"0.00")}};
  const QImage img = cell_image(QStringLiteral("1,23,456.78"));
  for (const auto& e : expected) {
    const std::optional<Decimal> v = _ocr_amount_cell(img, CELL);
    ASSERT_EQ(v.has_value(), e.value.has_value());
    if (v) {
      EXPECT_EQ(*v, *e.value);
      // Equal values could still differ in how they print, so the two-decimal text is compared as
      // well.
      EXPECT_EQ(v->fixed(2), e.value->fixed(2));
    }
  }
  // One line, digits and amount marks only, no language.
  const QStringList runs = log().split('\n').filter(QStringLiteral("args:"));
  // The same cut is read seven times and no cache folder is set here, so each read must reach the
  // engine.
  ASSERT_EQ(runs.size(), 7);
  EXPECT_TRUE(runs[0].endsWith(" --psm 7 -c tessedit_char_whitelist=0123456789,.-")) << runs[0];
  EXPECT_FALSE(runs[0].contains(QStringLiteral(" -l ")));
}

TEST_F(FakeCell, TooSmallACutIsNotRead) {
  answer("100.00\n100.00\n");
  const QImage img = cell_image(QStringLiteral("100.00"));
  EXPECT_EQ(_ocr_amount_cell(img, PixelBox{10, 10, 17, 30}), std::nullopt);  // 7 wide
  EXPECT_EQ(_ocr_amount_cell(img, PixelBox{10, 10, 40, 15}), std::nullopt);  // 5 high
  EXPECT_EQ(_ocr_amount_cell(img, PixelBox{40, 10, 10, 30}), std::nullopt);  // inverted
  // None of the three boxes may cost an engine run. This must be checked before the next line,
  // which does run it.
  EXPECT_TRUE(log().isEmpty());
  EXPECT_EQ(_ocr_amount_cell(img, PixelBox{10, 10, 18, 16}), Decimal::from_text(u"100.00"));  // 8 x 6 is enough
}

TEST_F(FakeCell, EngineErrorsReachTheCaller) {
  const QImage img = cell_image(QStringLiteral("100.00"));
  // A failing engine must raise an error and not return an empty result, or an unread cell would
  // look like a blank one.
  winproc::set_env("FAKE_TESS_FAIL", "1");
  EXPECT_THROW(_ocr_amount_cell(img, CELL), zel::Error);
  qunsetenv("FAKE_TESS_FAIL");
  // A command that does not exist is reported in the same way as one that fails.
  set_engine_cmd(path("no-engine"));
  EXPECT_THROW(_ocr_amount_cell(img, CELL), zel::Error);
}

TEST_F(FakeCell, ACutReadBeforeIsAnsweredFromTheCache) {
  OCR_CACHE::set_dir(path("cache"));
  answer("100.00\n200.00\n");
  const QImage img = cell_image(QStringLiteral("100.00"));
  EXPECT_EQ(_ocr_amount_cell(img, CELL), Decimal::from_text(u"100.00"));
  // The same cut again: no engine run, the first answer.
  EXPECT_EQ(_ocr_amount_cell(img, CELL), Decimal::from_text(u"100.00"));
  EXPECT_EQ(log().split('\n').filter(QStringLiteral("args:")).size(), 1);
  // Another cut, one pixel changed: read by the engine.
  QImage other = img;
  // The changed pixel lies inside CELL, so the cut itself differs and the first entry must not
  // answer for it.
  other.setPixel(300, 80, qRgb(0, 0, 0));
  EXPECT_EQ(_ocr_amount_cell(other, CELL), Decimal::from_text(u"200.00"));
  // A damaged entry is read again.
  for (const QFileInfo& f : QDir(path("cache")).entryInfoList(QDir::Files)) {
    // Opening for writing empties the entry first, so nothing of the stored answer remains.
    QFile file(f.filePath());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{not json");
  }
  answer("400.00\n");
  // Clears the record kept beside the answers, so that the single new line is the one given next.
  QFile::remove(path("answers.runs"));
  EXPECT_EQ(_ocr_amount_cell(img, CELL), Decimal::from_text(u"400.00"));
}

TEST(WhiteCrop, OutsideTheImageIsWhite) {
  QImage img(10, 10, QImage::Format_Grayscale8);
  img.fill(0);
  // The box runs from x -5 to 5 and y 8 to 14, hence 10 by 6. Pixel (5, 1) of the cut is (0, 9) of
  // the image, its last row, and (5, 2) already falls below it.
  const QImage cut = _white_crop(img, -5, 8, 5, 14);
  ASSERT_EQ(cut.size(), QSize(10, 6));
  EXPECT_EQ(qGray(cut.pixel(0, 0)), 255);  // left of the image
  EXPECT_EQ(qGray(cut.pixel(5, 0)), 0);    // inside
  EXPECT_EQ(qGray(cut.pixel(5, 1)), 0);
  EXPECT_EQ(qGray(cut.pixel(5, 2)), 255);  // below the image
  // A box without width gives a null image.
  EXPECT_TRUE(_white_crop(img, 5, 5, 5, 9).isNull());
}

TEST(BandCellCut, TheCellIsTheBandBetweenRulesThatHoldsTheRow) {
  // A white cell 40 wide crossed by rules at rows 20 and 50, with the row's
  // band between them, the rows printed under it below.
  QImage img(40, 80, QImage::Format_Grayscale8);
  img.fill(255);
  for (const int rule : {20, 50})
    for (int x = 0; x < img.width(); ++x) img.setPixel(x, rule, 0);
  const PixelBox box{0, 0, 40, 80};
  // The rules themselves are left out: rows 21 to 49 and 51 to 79 make 29 each, and rows 0 to 19
  // make 20. A position on a rule belongs to no band, so the whole cut of 80 comes back.
  const struct {
    const char* name;
    int at_y;
    int height;
  } cases[] = {
      {"the row's band", 35, 29}, {"the band under it", 60, 29}, {"the band above it", 10, 20}, {"on a rule", 20, 80}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(_band_cell_cut(img, box, c.at_y).height(), c.height);
  }
  QImage plain(40, 80, QImage::Format_Grayscale8);
  plain.fill(255);
  EXPECT_EQ(_band_cell_cut(plain, box, 35).height(), 80) << "no rule: the whole cut";
}

// A cut with rules drawn along some of its edges, and ink inside it.
QImage ruled_cut(bool top, bool left, bool right) {
  QImage img(160, 40, QImage::Format_Grayscale8);
  img.fill(255);
  QPainter painter(&img);
  painter.fillRect(QRect(60, 14, 40, 14), Qt::black);  // the digits
  // It ends at column 157, right against the rule drawn at 158, so clearing that rule must not
  // take the digit along.
  painter.fillRect(QRect(150, 16, 8, 14), Qt::black);  // a digit near the right edge, not a rule
  if (top) painter.fillRect(QRect(0, 0, 160, 2), Qt::black);
  if (left) painter.fillRect(QRect(0, 0, 2, 40), Qt::black);
  if (right) painter.fillRect(QRect(158, 0, 2, 40), Qt::black);
  painter.end();
  return img;
}

TEST(EdgeRulesCleared, RulesAlongTheEdgesGoAndInkInsideStays) {
  const QImage plain = ruled_cut(false, false, false);
  const struct {
    const char* name;
    bool top, left, right;
  } cases[] = {
      {"no rule", false, false, false},
      {"a rule across the top", true, false, false},
      {"rules left and right", false, true, true},
      {"a border on three sides", true, true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Compared with the whole image drawn without rules, so a leftover of a rule and a lost pixel
    // of ink both fail.
    EXPECT_EQ(_edge_rules_cleared(ruled_cut(c.top, c.left, c.right)), plain);
  }
  EXPECT_TRUE(_edge_rules_cleared(QImage()).isNull());
}

// The real engine on printed cells: Indian grouping, a minus sign dropped,
// an empty cell, and a zero that is not "nothing".
TEST(RealEngineCell, ReadsPrintedAmounts) {
  if (QStandardPaths::findExecutable(QStringLiteral("tesseract")).isEmpty()) GTEST_SKIP() << "no tesseract";
  set_engine_cmd(QStringLiteral("tesseract"));
  const std::pair<QString, std::optional<Decimal>> cases[] = {
      {QStringLiteral("1,23,456.78"), Decimal::from_text(u"123456.78")},
      {QStringLiteral("-1,234.50"), Decimal::from_text(u"1234.50")},
      {QString(), std::nullopt},
      {QStringLiteral("0.00"), Decimal::from_text(u"0.00")},
  };
  for (const auto& [text, value] : cases) {
    // The empty text gives a blank cell, which must read as no value, unlike the printed 0.00.
    const std::optional<Decimal> v = _ocr_amount_cell(cell_image(text), CELL);
    EXPECT_EQ(v, value) << text.toStdString();
  }
}

}  // namespace
