// Texts the window shows whole at every scale: the checked chip's count, the
// Rules page's count line and a long ledger name in an editable ledger box.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>

#include "app/pages/rules_page.h"
#include "app/statement_page/line_table.h"
#include "app/widgets/buttons.h"
#include "app/widgets/name_box.h"
#include "tests/app/statement_page_fixture.h"
#include "tests/support/window_fixture.h"

namespace {


using ClippedTexts = WindowTest;

// The room the button's words take as it draws them, checked words bolder.
int words_width(const QPushButton* b) {
  QFont font = b->font();
  if (b->isChecked()) font.setWeight(std::max(font.weight(), QFont::DemiBold));
  return QFontMetrics(font).horizontalAdvance(b->text());
}

}  // namespace

TEST_F(ClippedTexts, AcheckedChipKeepsRoomForItsBolderCount) {
  open_window();
  window->frame().st_stack->setCurrentIndex(1);
  window->show();
  statement_page_fixture::load(*window);
  QPushButton* attention = window->line_table().chip_btns().at(QStringLiteral("attention"));
  attention->setText(QStringLiteral("Needs attention  9"));
  const int unchecked = attention->sizeHint().width();
  attention->click();
  EXPECT_GT(words_width(attention), QFontMetrics(attention->font()).horizontalAdvance(attention->text()));
  EXPECT_EQ(attention->sizeHint().width() - unchecked,
            words_width(attention) - QFontMetrics(attention->font()).horizontalAdvance(attention->text()));
  for (const int percent : {100, 125, 150}) {
    SCOPED_TRACE(percent);
    on_laptop(percent);
    EXPECT_GE(attention->width(), attention->sizeHint().width());
  }
}

TEST_F(ClippedTexts, TheRulesPagesCountLineIsWholeAtEachScale) {
  open_window();
  auto* page = qobject_cast<app::pages::RulesPage*>(window->frame().page_rules);
  ASSERT_TRUE(page);
  window->frame().stack->setCurrentWidget(page);
  window->show();
  page->count->setText(QStringLiteral("12 saved rule(s) · 40 built-in in config.yaml · 3 need checking"));
  for (const int percent : {100, 125, 150}) {
    SCOPED_TRACE(percent);
    on_laptop(percent);
    page->resize(page->size());  // the count line is arranged again for the text just set
    for (int turn = 0; turn < 2; ++turn) QApplication::processEvents();
    EXPECT_GE(page->count->contentsRect().width(), page->count->fontMetrics().horizontalAdvance(page->count->text()));
    EXPECT_LE(page->count->mapTo(page, QPoint(page->count->width(), 0)).x(), page->width());
  }
}

// Taken in whole as the box gets the keys, a name wider than the box shows
// its start; left alone, its start and end.
TEST(LedgerBoxes, ALongNameShowsItsStart) {
  QWidget holder;
  auto* first = new QLineEdit(&holder);
  QComboBox* box = app::widgets::ledger_combo(&holder, {QStringLiteral("Mahalaxmi Steel Traders Private Limited")});
  box->move(0, 40);
  box->setFixedWidth(200);
  box->setEditText(QStringLiteral("Mahalaxmi Steel Traders Private Limited"));
  holder.show();
  QApplication::setActiveWindow(&holder);
  first->setFocus();
  QApplication::processEvents();
  auto* edit = static_cast<app::widgets::NameEdit*>(box->lineEdit());
  ASSERT_FALSE(edit->hasFocus());
  EXPECT_TRUE(edit->shown_text().startsWith(QStringLiteral("Maha"))) << edit->shown_text().toStdString();
  EXPECT_TRUE(edit->shown_text().endsWith(QStringLiteral("ited")));
  EXPECT_TRUE(edit->shown_text().contains(QChar(0x2026)));
  edit->selectAll();
  edit->setFocus(Qt::TabFocusReason);
  QApplication::processEvents();
  ASSERT_TRUE(edit->hasFocus());
  EXPECT_EQ(edit->selectedText(), edit->text());
  EXPECT_EQ(edit->cursorPosition(), 0);
  EXPECT_EQ(edit->shown_text(), edit->text());
}
