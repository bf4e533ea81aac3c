#pragma once
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// What an area tells the user outside its own widgets: a passing note in the
// window's toast, and the window's warning box titled "Korvane".
namespace app::services {

class Notices {
 public:
  explicit Notices(QWidget* window) : _window(window) {}

  // Shows a note for `ms` milliseconds (none: the toast's own time).
  using ToastSink = std::function<void(const QString& text, std::optional<int> ms)>;

  // The frame makes its toast after the areas exist; until then notes are dropped.
  void set_toast(ToastSink show) { _show = std::move(show); }
  bool has_toast() const { return bool(_show); }
  void toast(const QString& text) const;
  void toast(const QString& text, int ms) const;
  void error(const QString& message) const;
  // The window the boxes open over.
  QWidget* window() const { return _window; }

 private:
  QWidget* _window;
  ToastSink _show;
};

}  // namespace app::services
