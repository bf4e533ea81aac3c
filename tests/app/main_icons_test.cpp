/*
 * Renders the window's icons and badges to images and reads single pixels back, so size, colour
 * and transparency are checked without stored reference pictures. The table tests walk TOOLS and
 * NAV_ITEMS and look the icon names up in ICONS, so an entry added there needs a drawing under the
 * same name. Sizes and labels are pinned exactly, which means a change to a table has to be made
 * here as well.
 */
#include <gtest/gtest.h>

#include <QImage>

#include "app/main/window_tables.h"
#include "app/posting/posting_texts.h"
#include "app/theme/icons.h"
#include "app/theme/theme.h"

using namespace app::main;
using app::posting::texts::is_bill_hold;
using app::theme::_nav_icon;
using app::theme::dot_icon;
using app::theme::ICONS;

TEST(Icons, DotIsAFilledCircleWithATransparentRing) {
  const QImage dot = dot_icon("#16845B").pixmap(10, 10).toImage();
  ASSERT_EQ(dot.size(), QSize(10, 10));
  // Reads the top row and the left column; one pixel of the dot touching either edge would fail.
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(qAlpha(dot.pixel(i, 0)), 0);
    EXPECT_EQ(qAlpha(dot.pixel(0, i)), 0);
  }
  EXPECT_EQ(dot.pixelColor(5, 5), QColor("#16845B"));
}

TEST(Icons, LineIconsAreDrawnAtTwiceTheirSizeInTheGivenColour) {
  const QIcon pin = _nav_icon("pin", "#DCE6F0");
  // No size is passed, so 32 shows a default of 16; below, 44 gives 88.
  ASSERT_EQ(pin.availableSizes(), QList<QSize>{QSize(32, 32)});
  const QImage image = pin.pixmap(32, 32).toImage();
  EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0);
  // Edge pixels may be blended, so one fully opaque pixel of the exact colour is enough, and both
  // loops stop there.
  bool stroked = false;
  for (int y = 0; y < 32 && !stroked; ++y)
    for (int x = 0; x < 32 && !stroked; ++x)
      stroked = qAlpha(image.pixel(x, y)) == 255 && image.pixelColor(x, y).rgb() == QColor("#DCE6F0").rgb();
  EXPECT_TRUE(stroked);
  EXPECT_EQ(_nav_icon("upload", "#087F70", 44).availableSizes(), QList<QSize>{QSize(88, 88)});
}

TEST(Icons, EveryIconTheWindowNamesIsDrawn) {
  EXPECT_EQ(ICONS.size(), 18u);
  // The side bar's Clients has its own picture, not the Statement page's.
  EXPECT_TRUE(ICONS.count(QStringLiteral("people")));
  for (const NavItem& item : NAV_ITEMS) EXPECT_NE(item.icon, QStringLiteral("people"));
  for (const Tool& tool : TOOLS) {
    if (!tool.separator()) {
      EXPECT_TRUE(ICONS.count(tool.icon)) << tool.key.toStdString();
    }
  }
  for (const NavItem& item : NAV_ITEMS) EXPECT_TRUE(ICONS.count(item.icon));
}

// Message boxes carry the window's badges in the theme's colours.
TEST(Icons, MessageBoxesHaveTheirOwnBadges) {
  const std::pair<QMessageBox::Icon, QString> kinds[] = {{QMessageBox::Warning, app::theme::AMBER},
                                                          {QMessageBox::Critical, app::theme::DEBIT},
                                                          {QMessageBox::Question, app::theme::LEDGER},
                                                          {QMessageBox::Information, app::theme::INFO}};
  for (const auto& [kind, colour] : kinds) {
    const QPixmap badge = app::theme::message_icon(kind, 36);
    ASSERT_FALSE(badge.isNull());
    // Badges are doubled too: 36 becomes 72. The pixel at (8, 36) lies at mid-height near the left
    // edge.
    EXPECT_EQ(badge.width(), 72);
    EXPECT_EQ(badge.toImage().pixelColor(8, 36), QColor(colour)) << colour.toStdString();
  }
  EXPECT_TRUE(app::theme::message_icon(QMessageBox::NoIcon).isNull());
}

TEST(WindowTables, ToolsAndHolds) {
  QStringList bar, menu;
  for (const Tool& tool : TOOLS)
    if (!tool.separator()) (RARE_TOOLS.contains(tool.key) ? menu : bar) << tool.label;
  EXPECT_EQ(bar, (QStringList{"Select all", "Delete selected", "Map ledger", "Reset auto-fill", "Export Excel"}));
  EXPECT_EQ(menu.size(), 6);
  // 5 labels on the bar and 6 in the menu leave 4 separators among the 15.
  EXPECT_EQ(TOOLS.size(), 15u);
  EXPECT_EQ(TOOLS[0].button_tooltip(), "Select all - Tick every line shown (Ctrl+A)");
  EXPECT_TRUE(is_bill_hold("bills changed - party X"));
  EXPECT_FALSE(is_bill_hold("already posted; bill allocation"));
}
