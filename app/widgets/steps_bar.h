#pragma once
#include <QFrame>
#include <QList>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <array>

// The four steps of the work on an open statement in one slim row: read,
// company and bank ledger, map ledgers, post. Done steps are ticked, the step
// to do now is highlighted, later ones are muted; each may carry a short note.
namespace app::widgets {

// One step as the window sees it: "done", "now" or "todo", and a note.
struct Step {
  QString state;
  QString note;
};

class StepBar : public QFrame {
  Q_OBJECT
 public:
  static const std::array<QString, 4> TITLES;
  static const std::array<QString, 4> SHORT;

  explicit StepBar(QWidget* parent = nullptr);

  // Draws the steps in order; a shorter list leaves the later buttons as they
  // were, entries past the fourth are ignored. Colours are those of the theme
  // in force now.
  void set(const QList<Step>& steps);
  // 0: full titles with notes; 1: full titles; 2: short titles; 3: the
  // marks alone (the titles in the tooltips).
  void set_compact(int level);
  // Less padding, for a window short of height.
  void set_tight(bool on);

  QList<QPushButton*> items;
  QStringList state;
  int compact = 0;

 signals:
  void clicked(int step);

 private:
  QList<Step> _last;
  bool _tight = false;
};

}  // namespace app::widgets
