/*
 * Checks two small labelled-number frames, Card and Fig, through their public labels l, v and s.
 * Both go through the same replace-everything check, while separate tests cover what differs: the
 * order in the column and whether a long explanation wraps. The light theme is applied before each
 * test, because the colours and font metrics measured here come from the application's stylesheet.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QVBoxLayout>

#include "app/main/app_object.h"
#include "app/theme/theme.h"
#include "app/widgets/cards.h"

namespace theme = app::theme;
using app::widgets::Card;
using app::widgets::Fig;

namespace {

const QString EN_DASH = QString::fromUtf8("\u2013");

// A QApplication must already exist, since SetUp styles whichever instance is running.
struct Cards : ::testing::Test {
  void SetUp() override {
    theme::use("light");
    app::main::apply_theme(qobject_cast<QApplication*>(QCoreApplication::instance()));
  }
};

// The frame must be fresh: the first two checks expect the dash and the empty explanation it has
// before any set. A template serves both types because it needs just l, v, s and set.
template <typename Frame>
void check_set_replaces_everything(Frame& f) {
  EXPECT_EQ(f.v->text(), EN_DASH);
  EXPECT_EQ(f.s->text(), "");
  f.set("1,204", "all 3 already reconciled", theme::CREDIT);
  EXPECT_EQ(f.v->text(), "1,204");
  EXPECT_EQ(f.s->text(), "all 3 already reconciled");
  // Stylesheet colours reach the palette on polishing, so reading it earlier could give the old
  // colour.
  f.v->ensurePolished();
  EXPECT_EQ(f.v->palette().color(QPalette::WindowText), QColor(theme::CREDIT));
  // A value alone clears the explanation and the colour set before.
  f.set("7");
  EXPECT_EQ(f.v->text(), "7");
  EXPECT_EQ(f.s->text(), "");
  EXPECT_EQ(f.v->styleSheet(), "");
  EXPECT_EQ(f.v->palette().color(QPalette::WindowText), QColor(theme::TEXT));
  // A colour goes on first so that the next call shows an explicitly empty colour clears it, as
  // leaving the argument out does.
  f.set("8", "", theme::DEBIT);
  f.set("9", "", "");
  EXPECT_EQ(f.v->styleSheet(), "");
  EXPECT_EQ(f.l->text().isEmpty(), false) << "set never touches the caption";
}

TEST_F(Cards, CardStacksCaptionValueExplanation) {
  Card card("Vouchers posted");
  EXPECT_EQ(card.objectName(), "Card");
  EXPECT_EQ(card.l->objectName(), "CardLabel");
  EXPECT_EQ(card.v->objectName(), "CardValue");
  EXPECT_EQ(card.s->objectName(), "CardSub");
  EXPECT_EQ(card.l->text(), "Vouchers posted");
  auto* column = qobject_cast<QVBoxLayout*>(card.layout());
  ASSERT_NE(column, nullptr);
  // indexOf gives -1 for a widget outside the layout, so these checks prove membership as well as
  // order.
  EXPECT_EQ(column->indexOf(card.l), 0);
  EXPECT_EQ(column->indexOf(card.v), 1);
  EXPECT_EQ(column->indexOf(card.s), 2);
  check_set_replaces_everything(card);
  EXPECT_EQ(card.l->text(), "Vouchers posted");
}

TEST_F(Cards, FigPutsTheNumberFirst) {
  Fig fig("Ready to post");
  EXPECT_EQ(fig.objectName(), "Fig");
  EXPECT_EQ(fig.v->objectName(), "FigValue");
  EXPECT_EQ(fig.l->objectName(), "FigLabel");
  EXPECT_EQ(fig.s->objectName(), "FigSub");
  auto* column = qobject_cast<QVBoxLayout*>(fig.layout());
  ASSERT_NE(column, nullptr);
  EXPECT_EQ(column->indexOf(fig.v), 0);
  EXPECT_EQ(column->indexOf(fig.l), 1);
  EXPECT_EQ(column->indexOf(fig.s), 2);
  check_set_replaces_everything(fig);
  EXPECT_EQ(fig.l->text(), "Ready to post");
}

// Sizes come from the stylesheet, so these are measured after polishing.
TEST_F(Cards, ALongExplanationWrapsInAFigOnly) {
  const QString sub = "new vouchers worth \u20B912,34,56,789.05 across three ledgers and two voucher types";
  Fig fig("Ready to post");
  fig.set("1,204", sub);
  fig.setFixedWidth(220);
  fig.ensurePolished();
  fig.adjustSize();
  EXPECT_LE(fig.s->width(), 220);
  // More than two font heights at this width means the text really broke into lines.
  EXPECT_GT(fig.s->heightForWidth(fig.s->width()), 2 * fig.s->fontMetrics().height());

  Card card("Ready to post");
  card.set("1,204", sub);
  card.ensurePolished();
  EXPECT_FALSE(card.s->wordWrap());
  EXPECT_GE(card.minimumSizeHint().width(), card.s->fontMetrics().horizontalAdvance(sub));
}

// A long Indian amount must be shown whole, never clipped.
TEST_F(Cards, ALongIndianAmountKeepsItsWidth) {
  const QString amount = QString::fromUtf8("\u20B91,23,45,67,890.55");
  Fig fig("Difference");
  fig.set(amount);
  Card card("Bank closing balance");
  card.set(amount);
  for (QFrame* frame : {static_cast<QFrame*>(&fig), static_cast<QFrame*>(&card)}) {
    frame->ensurePolished();
    // The smallest size the frame claims to accept is the hardest case for the amount. Polishing
    // comes first because the hint depends on the stylesheet's font, and activate lays the labels
    // out at once, as the frame is not shown.
    frame->resize(frame->minimumSizeHint());
    frame->layout()->activate();
    QLabel* value = frame->findChild<QLabel*>(frame == &fig ? "FigValue" : "CardValue");
    value->ensurePolished();
    EXPECT_GE(value->width(), value->fontMetrics().horizontalAdvance(amount)) << frame->objectName().toStdString();
  }
}

TEST_F(Cards, OutsideTextIsShownAsTyped) {
  Fig fig("Lines read");
  fig.set("<b>3</b>", "<i>HDFC</i>");
  EXPECT_EQ(fig.v->textFormat(), Qt::PlainText);
  EXPECT_EQ(fig.s->textFormat(), Qt::PlainText);
}

}  // namespace
