#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTableView>

#include "app/theme/theme.h"
#include "app/widgets/check_painter.h"
#include "app/widgets/register_grid.h"

namespace w = app::widgets;
namespace theme = app::theme;

namespace {

bool near(QColor got, const QString& want, int tolerance = 6) {
  const QColor c(want);
  return std::abs(got.red() - c.red()) <= tolerance && std::abs(got.green() - c.green()) <= tolerance &&
         std::abs(got.blue() - c.blue()) <= tolerance;
}

// A 40 × 30 tick cell painted on a transparent image; its box spans 11..27 × 6..22.
QImage cell(bool selected) {
  QImage image(40, 30, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QStyleOptionViewItem opt;
  opt.rect = QRect(0, 0, 40, 30);
  opt.state = QStyle::State_Enabled;
  if (selected) opt.state |= QStyle::State_Selected;
  w::CheckDelegate().paint(&p, opt, {});
  return image;
}

TEST(CheckDelegate, SelectedRowShowsAFilledTickedBox) {
  for (const char* mode : {"light", "dark"}) {
    theme::use(mode);
    const QImage image = cell(true);
    EXPECT_TRUE(near(image.pixelColor(1, 1), theme::LEDGER_SOFT)) << mode;
    EXPECT_TRUE(near(image.pixelColor(39, 29), theme::LEDGER_SOFT)) << mode;
    EXPECT_TRUE(near(image.pixelColor(11 + 12, 6 + 12), theme::BLUE)) << mode;  // box, off the tick
    EXPECT_TRUE(near(image.pixelColor(11 + 6, 6 + 11), "#FFFFFF", 20)) << mode;  // the tick's elbow
    EXPECT_TRUE(near(image.pixelColor(11 + 11, 6 + 6), "#FFFFFF", 40)) << mode;  // its long stroke
  }
  theme::use("light");
}

TEST(CheckDelegate, UnselectedRowShowsAnEmptyOutlinedBoxOnTheViewsBackground) {
  for (const char* mode : {"light", "dark"}) {
    theme::use(mode);
    const QImage image = cell(false);
    EXPECT_EQ(image.pixelColor(1, 1).alpha(), 0) << mode;
    EXPECT_EQ(image.pixelColor(9, 14).alpha(), 0) << mode;   // left of the box
    EXPECT_EQ(image.pixelColor(29, 14).alpha(), 0) << mode;  // right of the box
    for (QPoint inside : {QPoint(19, 14), QPoint(11 + 6, 6 + 11), QPoint(11 + 12, 6 + 12)})
      EXPECT_TRUE(near(image.pixelColor(inside), theme::SHEET)) << mode;
    // The outline's half-pixel outside the box edge is the outline colour.
    const QColor edge = image.pixelColor(10, 14);
    EXPECT_GT(edge.alpha(), 0) << mode;
    EXPECT_TRUE(near(edge, theme::FIELD_HOVER, 10)) << mode;
  }
  theme::use("light");
}

TEST(CheckDelegate, BoxKeepsItsSizeInANarrowCell) {
  QImage image(12, 30, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  QStyleOptionViewItem opt;
  opt.rect = QRect(0, 0, 12, 30);
  opt.state = QStyle::State_Selected;
  w::CheckDelegate().paint(&p, opt, {});
  p.end();
  // Centre x = 5: the box starts at -3 and runs past the cell's right edge.
  EXPECT_TRUE(near(image.pixelColor(0, 6 + 12), theme::BLUE));
  EXPECT_TRUE(near(image.pixelColor(11, 6 + 12), theme::BLUE));
}

TEST(CheckDelegate, PointsStayFractional) {
  EXPECT_EQ(w::_pt(3.5, 8.5), QPointF(3.5, 8.5));
}

// The header's select-all box, photographed from a shown register.
class HeaderBox : public ::testing::Test {
 protected:
  void SetUp() override {
    model.setColumnCount(10);
    model.setRowCount(3);
    view.setHorizontalHeader(header);
    view.setModel(&model);
    view.setColumnWidth(0, 40);
    view.resize(600, 200);
  }
  QImage shot() { return header->grab().toImage(); }
  // The box's top-left in the header's own pixels.
  QPoint box() const {
    const QRect section(header->sectionViewportPosition(0), 0, header->sectionSize(0), header->height());
    return section.center() - QPoint(8, 8);
  }
  QStandardItemModel model;
  QTableView view;
  w::CheckHeader* header = new w::CheckHeader;
};

TEST_F(HeaderBox, EachStateDrawsItsOwnMark) {
  const QPoint at = box();
  const QPoint centre = at + QPoint(8, 8);
  const QPoint dash_only = at + QPoint(11, 8);  // on the dash, clear of the tick
  const QPoint tick_only = at + QPoint(6, 11);  // on the tick's elbow, clear of the dash

  header->set_state(0);
  QImage image = shot();
  EXPECT_TRUE(near(image.pixelColor(centre), theme::SHEET));
  EXPECT_TRUE(near(image.pixelColor(tick_only), theme::SHEET));

  header->set_state(1);
  image = shot();
  EXPECT_TRUE(near(image.pixelColor(dash_only), "#FFFFFF", 20));
  EXPECT_TRUE(near(image.pixelColor(tick_only), theme::BLUE));

  header->set_state(2);
  image = shot();
  EXPECT_TRUE(near(image.pixelColor(tick_only), "#FFFFFF", 20));
  EXPECT_TRUE(near(image.pixelColor(dash_only), theme::BLUE));
}

TEST_F(HeaderBox, FollowsAThemeSwitchAtTheNextPaint) {
  header->set_state(2);
  const QPoint off_tick = box() + QPoint(11, 8);
  theme::use("dark");
  EXPECT_TRUE(near(shot().pixelColor(off_tick), theme::BLUE));
  theme::use("light");
  EXPECT_TRUE(near(shot().pixelColor(off_tick), theme::BLUE));
}

}  // namespace
