// The flowing row: items share a line while their minimum widths fit, give
// up width in proportion to what they can spare, and run on to another line
// when they do not fit; a stretch pushes the item after it to the right end
// and moves down with it.
#include <gtest/gtest.h>

#include <QWidget>

#include "app/widgets/flow_layout.h"

namespace {

// A box that would like `wish` pixels and can do with `least`; 20 high.
class Box : public QWidget {
 public:
  Box(int wish, int least) : wish_(wish) { setMinimumWidth(least); }
  QSize sizeHint() const override { return {wish_, 20}; }

 private:
  int wish_;
};

}  // namespace

TEST(FlowLayout, ItemsShrinkThenRunOnAndTheStretchKeepsItsItemAtTheRight) {
  QWidget row;
  auto* flow = new app::widgets::FlowLayout(&row, 10, 5);
  flow->setContentsMargins(0, 0, 0, 0);
  auto* a = new Box(100, 60);
  auto* b = new Box(100, 60);
  auto* c = new Box(50, 50);
  flow->addWidget(a);
  flow->addWidget(b);
  flow->addStretch();
  flow->addWidget(c);
  EXPECT_EQ(flow->sizeHint(), QSize(270, 20));

  struct Case {
    int room;
    QRect a, b, c;
    int height;
  };
  const Case cases[] = {
      // Room to spare: the stretch takes it, C ends the line.
      {300, {0, 0, 100, 20}, {110, 0, 100, 20}, {250, 0, 50, 20}, 20},
      // A and B give up width to keep C on their line.
      {200, {0, 0, 65, 20}, {75, 0, 65, 20}, {150, 0, 50, 20}, 20},
      // C does not fit even then: it moves down, still at the right end.
      {150, {0, 0, 70, 20}, {80, 0, 70, 20}, {100, 25, 50, 20}, 45},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.room);
    EXPECT_EQ(flow->heightForWidth(k.room), k.height);
    flow->setGeometry(QRect(0, 0, k.room, k.height));
    EXPECT_EQ(a->geometry(), k.a);
    EXPECT_EQ(b->geometry(), k.b);
    EXPECT_EQ(c->geometry(), k.c);
  }

  // A hidden item takes no place.
  b->hide();
  flow->setGeometry(QRect(0, 0, 150, 20));
  EXPECT_EQ(flow->heightForWidth(150), 20);
  EXPECT_EQ(c->geometry(), QRect(100, 0, 50, 20));
}
