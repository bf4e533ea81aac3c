#pragma once
#include <QString>
#include <QWidget>
#include <optional>

// The busy overlay's thin progress line: a bar gliding towards the share of
// work done or, while no share is known, a segment sliding along the track.
// Driven entirely by the overlay; window thread only.
namespace app::widgets {

class ProgressLine : public QWidget {
 public:
  ProgressLine();

  // The bar's colour; none or empty: the theme's LEDGER at every paint.
  void set_color(const std::optional<QString>& color);
  void set_indeterminate();
  void reset();
  // The share done, clamped to 0..1; the bar restarts from 0 after indeterminate mode.
  void set_value(double v);
  // One animation step of the overlay's tick.
  void advance();

  double value = 0.0;
  double target = 0.0;
  bool indeterminate = true;
  double phase = 0.0;
  std::optional<QString> color;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace app::widgets
