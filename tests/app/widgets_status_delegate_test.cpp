/*
 * Paints one cell through a delegate onto an image of a colour foreign to the themes, then reads
 * pixels back to tell dot, word and background apart. paint() feeds the delegate a status and a
 * progress value through two model roles, dot() samples the dot and ink() counts text pixels.
 * Expected colours come from the theme in force, which is global.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include "app/theme/theme.h"
#include "app/widgets/status_delegate.h"

namespace theme = app::theme;
using app::widgets::StatusDelegate;

namespace {

const QColor PAPER_UNDER(250, 0, 250);  // a colour no theme uses, to see what the painter left alone
const QSize CELL(130, 38);

// A default QVariant is invalid, so a field that a test leaves out reaches the delegate as missing
// data.
struct Cell {
  QVariant status;    // Qt::UserRole
  QVariant progress;  // Qt::UserRole + 2
  bool selected = false;
  int width = CELL.width();
};

QImage paint(const Cell& cell) {
  QStandardItemModel model(1, 1);
  const QModelIndex idx = model.index(0, 0);
  model.setData(idx, cell.status, Qt::UserRole);
  model.setData(idx, cell.progress, Qt::UserRole + 2);
  QImage image(cell.width, CELL.height(), QImage::Format_ARGB32);
  image.fill(PAPER_UNDER);
  QStyleOptionViewItem opt;
  opt.rect = image.rect();
  opt.font = QFont(theme::UI_FONT);
  opt.font.setPixelSize(13);
  opt.state = QStyle::State_Enabled | (cell.selected ? QStyle::State_Selected : QStyle::State_None);
  StatusDelegate delegate;
  QPainter p(&image);
  delegate.paint(&p, opt, idx);
  EXPECT_EQ(p.pen().style(), Qt::SolidLine);  // the caller's painter is left as it was
  EXPECT_EQ(p.brush().style(), Qt::NoBrush);
  return image;
}

// The dot's centre: 14 px in, one below the cell's middle row (18 of 38).
QColor dot(const QImage& image) { return image.pixelColor(14, 19); }

// Pixels drawn in `colour` (the text's own colour, or its blend) right of x.
int ink(const QImage& image, const QColor& colour, int from_x, const QColor& under) {
  int n = 0;
  for (int x = from_x; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) {
      const QColor c = image.pixelColor(x, y);
      // The background has a hue of its own and is skipped before it can be taken for ink.
      if (c == under) continue;
      // Antialiased text blends from the background towards the text colour.
      n += c == colour || (std::abs(c.hue() - colour.hue()) < 20 && c.saturation() > 30);
    }
  return n;
}

TEST(StatusDelegate, EveryStatusShowsItsDotAndWordInItsColour) {
  for (const char* mode : {"light", "dark"}) {
    theme::use(mode);
    // Walking the theme's own table covers a status added later without a change here.
    for (const auto& [key, look] : theme::STATUS) {
      const QImage image = paint({.status = key});
      const QColor fg(look.fg);
      if (key == "posted")
        EXPECT_EQ(dot(image), PAPER_UNDER) << mode << " posted has no dot";
      else
        EXPECT_EQ(dot(image), fg) << mode << ' ' << key.toStdString();
      // The word is looked for from x = 24, clear of the dot centred at 14.
      EXPECT_GT(ink(image, fg, 24, PAPER_UNDER), 20) << mode << ' ' << key.toStdString();
      EXPECT_EQ(image.pixelColor(2, 2), PAPER_UNDER) << "no background under an unselected cell";
    }
  }
  // The theme outlives the test, so light goes back for the tests that follow.
  theme::use("light");
}

TEST(StatusDelegate, APostedLineIsPaintedAsPostedWhateverItsStatus) {
  // The progress role outranks the status: matched with posted gives the same image as posted
  // alone, without a dot.
  const QImage posted = paint({.status = "matched", .progress = "posted"});
  const QImage plain_posted = paint({.status = "posted"});
  EXPECT_EQ(posted, plain_posted);
  EXPECT_EQ(dot(posted), PAPER_UNDER);
  const QImage needs = paint({.status = "needs"});
  EXPECT_EQ(dot(needs), QColor(theme::AMBER));
}

TEST(StatusDelegate, UnknownOrMissingKeyShowsAMutedDotAndNoWord) {
  for (const Cell& cell : {Cell{}, Cell{.status = "no-such-status"}}) {
    const QImage image = paint(cell);
    EXPECT_EQ(dot(image), QColor(theme::MUTED));
    for (int x = 24; x < image.width(); ++x)
      for (int y = 0; y < image.height(); ++y) ASSERT_EQ(image.pixelColor(x, y), PAPER_UNDER) << x << ',' << y;
  }
}

TEST(StatusDelegate, ASelectedRowIsFilledUnderTheStatusColours) {
  const QImage image = paint({.status = "review", .selected = true});
  // A selected cell is filled from corner to corner, so ink() gets this colour as its background
  // in place of PAPER_UNDER.
  const QColor soft(theme::LEDGER_SOFT);
  EXPECT_EQ(image.pixelColor(2, 2), soft);
  EXPECT_EQ(image.pixelColor(image.width() - 1, image.height() - 1), soft);
  EXPECT_EQ(dot(image), QColor(theme::DEBIT));
  EXPECT_GT(ink(image, QColor(theme::DEBIT), 24, soft), 20);
}

TEST(StatusDelegate, ALongWordIsCutTwoPixelsInsideTheCell) {
  // At 60 px wide, columns 58 and 59 must stay bare while ink is still found from column 40 on.
  const QImage image = paint({.status = "probable", .width = 60});
  for (int x = image.width() - 2; x < image.width(); ++x)
    for (int y = 0; y < image.height(); ++y) ASSERT_EQ(image.pixelColor(x, y), PAPER_UNDER) << x << ',' << y;
  EXPECT_GT(ink(image, QColor(theme::INFO), 40, PAPER_UNDER), 10) << "the word runs up to the cut";
}

TEST(StatusDelegate, AlwaysAsksFor130By38) {
  StatusDelegate delegate;
  QStyleOptionViewItem opt;
  // Neither this larger rect nor the invalid index affects the hint.
  opt.rect = QRect(0, 0, 500, 90);
  EXPECT_EQ(delegate.sizeHint(opt, QModelIndex()), CELL);
}

}  // namespace
