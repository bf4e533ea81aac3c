#pragma once
#include <QString>

class QWidget;

namespace app::widgets {
class Toast;
}

// What an area tells the user outside its own widgets: a passing note in the
// window's toast, and the window's warning box titled "Korvane".
namespace app::services {

class Notices {
 public:
  explicit Notices(QWidget* window) : _window(window) {}

  // The frame makes its toast after the areas exist; until then notes are dropped.
  void set_toast(widgets::Toast* toast) { _toast = toast; }
  bool has_toast() const { return _toast != nullptr; }
  void toast(const QString& text) const;
  void toast(const QString& text, int ms) const;
  void error(const QString& message) const;
  // The window the boxes open over.
  QWidget* window() const { return _window; }

 private:
  QWidget* _window;
  widgets::Toast* _toast = nullptr;
};

}  // namespace app::services
