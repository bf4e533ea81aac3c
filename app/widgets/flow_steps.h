#pragma once
#include <QStringList>
#include <QWidget>
#include <set>

// The busy overlay's step tracker: a circle per step on one line, done steps
// ticked, the running one turning, later ones numbered. It only draws what
// its fields say; window thread only.
namespace app::widgets {

class FlowSteps : public QWidget {
 public:
  FlowSteps();

  // A copy of the labels; `current` and `phase` stay, `troubled` is emptied.
  void set_steps(const QStringList& labels);
  // One animation step of the overlay's tick.
  void advance();

  QStringList labels;
  // The running step; below it done, above it waiting. Written by the owner
  // without a repaint: it shows at the next advance.
  int current = 0;
  double phase = 0.0;
  // Done steps that met a problem (a batch refused): marked "!" in amber, not ticked.
  std::set<int> troubled;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app::widgets
