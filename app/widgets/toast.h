#pragma once
#include <QFrame>
#include <QLabel>

#include "app/services/clock.h"

namespace app::widgets {

// The short notice at the bottom of the main window: a few seconds of text,
// centred, floating over the content rather than part of any layout. One per
// window; every part reports through its `show_msg`.
class Toast : public QFrame {
  Q_OBJECT

 public:
  // Built hidden, as a child of the window it floats over.
  explicit Toast(QWidget* parent);

  // When its time is up it fades for this long before it is gone; until then
  // it still takes the clicks meant for it, and the pointer coming over it
  // brings it back.
  static constexpr int FADE_MS = 600;

  // Shows `text` for `ms` milliseconds, then fades; a notice still showing is
  // replaced at once and the time counts from this call. It stays while the
  // pointer is over it, so a reach for its × never lands on what lies behind.
  void show_msg(const QString& text, int ms = 6000);

  QLabel* msg;

 protected:
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void hide_in(int ms);
  // Step `step` of the fade: a little more transparent, or gone after the last.
  void fade(int step);
  void set_opacity(qreal opacity);
  void close_now();
  services::Clock::TimerId timer_ = 0;
};

}  // namespace app::widgets
