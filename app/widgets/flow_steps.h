#pragma once
#include <QStringList>
#include <QWidget>

// The busy overlay's step tracker: a circle per step on one line, done steps
// ticked, the running one turning, later ones numbered. It only draws what
// its fields say; window thread only.
namespace app::widgets {

class FlowSteps : public QWidget {
 public:
  FlowSteps();

  // A copy of the labels; `current` and `phase` stay.
  void set_steps(const QStringList& labels);
  // One animation step of the overlay's tick.
  void advance();

  QStringList labels;
  // The running step; below it done, above it waiting. Written by the owner
  // without a repaint: it shows at the next advance.
  int current = 0;
  double phase = 0.0;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app::widgets
