#pragma once
#include <QFrame>
#include <QLabel>
#include <map>
#include <optional>

// The bank reconciliation in miniature, set out the way an accountant writes
// it, with the two small marks it uses: the double underline under a total and
// the rubber stamp that gives the verdict.
namespace app::widgets {

// The accountant's double underline under a total.
class DoubleRule : public QWidget {
  Q_OBJECT

 public:
  explicit DoubleRule(int width = 130, QWidget* parent = nullptr);

  QColor color;  // both lines; repaint after changing it

 protected:
  void paintEvent(QPaintEvent*) override;
};

// A rubber-stamp mark: "Tallied" or "Not tallied". Hidden while it says nothing.
class Stamp : public QWidget {
  Q_OBJECT

 public:
  explicit Stamp(QWidget* parent = nullptr);

  // Shows the stamp with `text` in `color` (a colour text); an empty text
  // hides it.
  void set(const QString& text, const QString& color);

  QString text;
  QColor color;

 protected:
  void paintEvent(QPaintEvent*) override;
};

// Bank closing balance, what the books should show, what Tally shows, and the
// difference with its note, stamp and double underline. It does no arithmetic
// and no formatting: every amount arrives as finished display text.
class ReconBlock : public QFrame {
  Q_OBJECT

 public:
  explicit ReconBlock(QWidget* parent = nullptr);

  // `ok`: whether the books agree with the bank; none while there is no
  // verdict (neutral colour, no stamp). Colours are the theme's at this call.
  void set(const QString& bank, const QString& expected, const QString& books, const QString& diff,
           std::optional<bool> ok, const QString& note = {});

  std::map<QString, QLabel*> rows;  // "bank", "expected", "books" → amount label
  QLabel* note;
  Stamp* stamp;
  QLabel* diff;
  DoubleRule* rule;
};

}  // namespace app::widgets
