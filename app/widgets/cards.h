#pragma once
#include <QFrame>
#include <QLabel>

// Two small frames that each show one figure as three stacked labels. Their
// look comes wholly from the stylesheet's rules for their object names; only
// the value's colour is chosen per call.
namespace app::widgets {

// A labelled value card: caption, value, explanation.
class Card : public QFrame {
  Q_OBJECT

 public:
  explicit Card(const QString& label, QWidget* parent = nullptr);

  // Replaces value, explanation and value colour together; an empty `color`
  // leaves the value in the stylesheet's colour.
  void set(const QString& value, const QString& sub = {}, const QString& color = {});

  QLabel* l;
  QLabel* v;
  QLabel* s;
};

// One figure of the statement page's summary strip: the big number on top,
// its caption, then a short explanation that wraps.
class Fig : public QFrame {
  Q_OBJECT

 public:
  explicit Fig(const QString& label, QWidget* parent = nullptr);

  void set(const QString& value, const QString& sub = {}, const QString& color = {});
  // Small words close together, for a window short of height.
  void set_tight(bool on);

  QLabel* v;
  QLabel* l;
  QLabel* s;
};

}  // namespace app::widgets
