#pragma once
#include <QList>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

// The gallery builds every page and dialog of the window from fixtures and
// saves pictures of them, light and dark, so a person can look at the work
// without clicking through it. Each area registers its pictures from its own
// file with a static `gallery::Register`.
namespace gallery {

struct Shot {
  QString name;  // file name stem: lower case, words joined by '-'
  // Builds the widget to photograph; called once per theme, after the theme
  // and its stylesheet are applied.
  std::function<std::unique_ptr<QWidget>()> build;
  // Window widths to photograph at, for layouts that respond to width; empty:
  // the widget's own size (its size hint when it has none).
  QList<int> widths = {};
  int height = 0;  // 0: the widget's own height (its size hint at that width)
  // A page or dialog also photographed as a 1366×768 laptop shows it at 100,
  // 125 and 150 % (fitted into the room the screen leaves it).
  bool laptop = false;
};

std::vector<Shot>& shots();

struct Register {
  explicit Register(Shot shot) { shots().push_back(std::move(shot)); }
};

// The responsive widths of the main window.
inline const QList<int> WINDOW_WIDTHS = {1249, 1250, 1760};

}  // namespace gallery
