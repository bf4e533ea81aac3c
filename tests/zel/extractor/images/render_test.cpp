/*
 * Checks PDF page rendering on small files each test writes into its own temporary directory. The
 * colour render is the reference: the grey render and the render of an encrypted copy must match
 * it pixel for pixel, and a drawer that keeps its file open must match the grey render. The
 * conversion of single pixel rows is checked without a PDF, against plain arithmetic. Renders
 * share RENDER_LOCK, so one that fails or waits must not block the next.
 */
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <chrono>
#include <future>
#include <thread>

#include "tests/support/pdf_fixtures.h"
#include "zel/errors.h"
#include "zel/extractor/images/grey_image.h"
#include "zel/extractor/images/render.h"

using namespace zel::extractor;

namespace {

class Render : public ::testing::Test {
 protected:
  // A new fixture, and so a new directory, is made for each test, which lets the tests reuse names
  // such as st.pdf.
  QTemporaryDir dir;
  QString path(const char* name) { return dir.filePath(QString::fromLatin1(name)); }
};

TEST_F(Render, SizeIsPointsTimesDpiOver72RoundedUp) {
  // 595 * 300 / 72 is 2479.17, which becomes 2480; at 72 dpi the result is already whole and stays
  // 595.
  EXPECT_EQ(_render_size(595, 300), 2480);
  EXPECT_EQ(_render_size(842, 300), 3509);
  EXPECT_EQ(_render_size(595, 72), 595);
  fixtures::write_statement_pdf(path("st.pdf"), 2, 5);
  // Pages count from 0, so this is the second of two.
  const QImage img = _render_page(path("st.pdf"), 1, 100, std::nullopt);
  EXPECT_EQ(img.format(), QImage::Format_RGB888);
  EXPECT_EQ(img.size(), QSize(827, 1170));
  // White paper, black text.
  EXPECT_EQ(img.pixel(5, 5), qRgb(255, 255, 255));
  int dark = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) dark += qGray(img.pixel(x, y)) < 100;
  EXPECT_GT(dark, 500);
}

TEST_F(Render, GreyPageEqualsTheColourPageTurnedGrey) {
  // Text edges are drawn half transparent: the grey page must put them on
  // white exactly as the colour page does.
  fixtures::write_statement_pdf(path("st.pdf"), 2, 5);
  for (const int dpi : {72, 150}) {
    const QImage grey = _render_grey_page(path("st.pdf"), 1, dpi, std::nullopt);
    EXPECT_EQ(grey.format(), QImage::Format_Grayscale8);
    EXPECT_EQ(grey, _to_grey(_render_page(path("st.pdf"), 1, dpi, std::nullopt))) << dpi;
  }
  EXPECT_THROW(_render_grey_page(path("st.pdf"), 2, 50, std::nullopt), zel::Error);
}

TEST(GreyOnWhite, EveryLevelAtEveryAlpha) {
  // A row of each kind: opaque, transparent, and every channel level at every
  // alpha (channels apart, so that each one's share of the grey counts).
  auto expected = [](QRgb p) {
    // Adding 127 before the division rounds to the nearest level: c = 10 at alpha 100 gives 40525
    // / 255 = 158.92, hence 159, where plain division would give 158. Each channel is blended and
    // rounded before the grey is taken.
    auto on_white = [&](int c) { return (c * qAlpha(p) + 255 * (255 - qAlpha(p)) + 127) / 255; };
    return _luma(on_white(qRed(p)), on_white(qGreen(p)), on_white(qBlue(p)));
  };
  // Zero alpha must give white whatever colour the pixel still carries, as in the last one here.
  std::vector<std::vector<QRgb>> rows{{qRgba(10, 200, 30, 255), qRgba(255, 0, 128, 255)},
                                      {qRgba(0, 0, 0, 0), qRgba(90, 60, 30, 0)}};
  for (int a = 0; a < 256; ++a) {
    std::vector<QRgb> row;
    for (int c = 0; c < 256; ++c)
      for (const QRgb p : {qRgba(c, 0, 0, a), qRgba(0, c, 0, a), qRgba(0, 0, c, a), qRgba(c, 255 - c, c / 2, a)})
        row.push_back(p);
    rows.push_back(row);
  }
  for (const std::vector<QRgb>& row : rows) {
    std::vector<uchar> grey(row.size());
    _grey_row_on_white(row.data(), grey.data(), int(row.size()));
    for (std::size_t x = 0; x < row.size(); ++x)
      ASSERT_EQ(grey[x], expected(row[x])) << qAlpha(row[x]) << " " << qRed(row[x]) << " " << qGreen(row[x]);
  }
}

TEST_F(Render, PasswordsAndPageRange) {
  fixtures::write_statement_pdf(path("st.pdf"), 2, 5);
  fixtures::write_encrypted_copy(path("st.pdf"), path("locked.pdf"), QStringLiteral("pw"));
  // An empty password on an unlocked file must act as no password.
  const QImage plain = _render_page(path("st.pdf"), 0, 50, QString());
  EXPECT_EQ(plain, _render_page(path("st.pdf"), 0, 50, std::nullopt));
  EXPECT_EQ(plain, _render_page(path("locked.pdf"), 0, 50, QStringLiteral("pw")));
  EXPECT_THROW(_render_page(path("locked.pdf"), 0, 50, std::nullopt), zel::Error);
  EXPECT_THROW(_render_page(path("locked.pdf"), 0, 50, QStringLiteral("nope")), zel::Error);
  // A failed render leaves the lock free for the next one.
  EXPECT_FALSE(_render_page(path("st.pdf"), 1, 50, std::nullopt).isNull());
  EXPECT_THROW(_render_page(path("st.pdf"), 2, 50, std::nullopt), zel::Error);
  EXPECT_THROW(_render_page(path("st.pdf"), -1, 50, std::nullopt), zel::Error);
  EXPECT_THROW(_render_page(path("missing.pdf"), 0, 50, std::nullopt), zel::Error);
}

TEST_F(Render, ADrawerOpenedOnceDrawsEachPageAsARenderOfItsOwn) {
  fixtures::write_statement_pdf(path("st.pdf"), 2, 5);
  fixtures::write_encrypted_copy(path("st.pdf"), path("locked.pdf"), QStringLiteral("pw"));
  PageDrawer drawer(path("locked.pdf"), QStringLiteral("pw"));
  // Going back and repeating a page shows whether anything is left over from the page drawn
  // before.
  for (const int page : {1, 0, 1})
    EXPECT_EQ(drawer.grey(page, 72), _render_grey_page(path("st.pdf"), page, 72, std::nullopt)) << page;
  EXPECT_THROW(drawer.grey(2, 72), zel::Error);
  EXPECT_FALSE(drawer.grey(0, 40).isNull());  // a failed page leaves the file open for the next
  EXPECT_THROW(PageDrawer(path("locked.pdf"), QStringLiteral("nope")), zel::Error);
  EXPECT_THROW(PageDrawer(path("missing.pdf"), std::nullopt), zel::Error);
}

TEST_F(Render, HugePagesFailCleanly) {
  // 14400 x 14400 points is the largest page PDF allows; at 300 dpi it would
  // need 60000 x 60000 pixels.
  fixtures::Page page;
  page.texts.push_back({QStringLiteral("x"), 10, 10});
  fixtures::write_text_pdf(path("big.pdf"), {page}, QSizeF(14400, 14400));
  // The message is checked too, so the error is caught by hand; FAIL returns from the test and is
  // not caught below.
  try {
    _render_page(path("big.pdf"), 0, 300, std::nullopt);
    FAIL() << "rendered a page past the pixel cap";
  } catch (const zel::Error& e) {
    EXPECT_TRUE(e.message().contains("too large")) << e.message().toStdString();
  }
}

TEST_F(Render, OneRenderAtATime) {
  fixtures::write_statement_pdf(path("st.pdf"), 1, 5);
  // Taken before the other thread starts, or its render could finish first.
  std::unique_lock<std::mutex> held(RENDER_LOCK);
  auto other = std::async(std::launch::async, [&] { return _render_page(path("st.pdf"), 0, 30, std::nullopt); });
  // An ASSERT here could hang: returning destroys the future first, which waits for a render that
  // needs the lock still held.
  EXPECT_EQ(other.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
  // Must come before get(), which would otherwise wait forever.
  held.unlock();
  EXPECT_FALSE(other.get().isNull());
}

}  // namespace
