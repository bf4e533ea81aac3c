#pragma once
#include <QFrame>
#include <QLabel>

#include "app/main/clock.h"

namespace app::widgets {

// The short notice at the bottom of the main window: a few seconds of text,
// centred, floating over the content rather than part of any layout. One per
// window; every part reports through its `show_msg`.
class Toast : public QFrame {
  Q_OBJECT

 public:
  // Built hidden, as a child of the window it floats over.
  explicit Toast(QWidget* parent);

  // Shows `text` for `ms` milliseconds; a notice still showing is replaced at
  // once and the time counts from this call.
  void show_msg(const QString& text, int ms = 6000);

  QLabel* msg;

 private:
  main::Clock::TimerId timer_ = 0;
};

}  // namespace app::widgets
