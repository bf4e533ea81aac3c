/*
 * Builds four numbered buttons with arrows between them and redraws them from a remembered list of
 * steps. StepBar::set does all the drawing: it derives each button's text, style and tooltip from
 * the step's state and note and from the current compact and tight settings. The two setters
 * change one setting and run set again on the remembered list, so the caller need not supply the
 * steps anew. A press is only reported, by index; it changes no state here.
 */
#include "app/widgets/steps_bar.h"

#include <QHBoxLayout>
#include <QLabel>

#include "app/theme/theme.h"

namespace app::widgets {

namespace theme = app::theme;

const std::array<QString, 4> StepBar::TITLES = {
    QStringLiteral("Statement read"), QStringLiteral("Company & bank ledger"), QStringLiteral("Map ledgers"),
    QStringLiteral("Post to Tally")};
const std::array<QString, 4> StepBar::SHORT = {QStringLiteral("Read"), QStringLiteral("Bank ledger"),
                                               QStringLiteral("Map"), QStringLiteral("Post")};

namespace {

// The gap between the two limits avoids trimming a mere character or two: 28 characters stay
// whole, while 29 become 26 and an ellipsis.
constexpr int NOTE_MAX = 28;
constexpr int NOTE_CUT = 26;

struct StepLook {
  QString fg, bg, border;
};

StepLook look_of(const QString& st) {
  if (st == QLatin1String("done")) return {theme::CREDIT, theme::LEDGER_SOFT, theme::LEDGER_LINE};
  if (st == QLatin1String("now")) return {theme::LEDGER, theme::LEDGER_TINT, theme::LEDGER};
  // Any state other than "done" and "now" gets these muted colours.
  return {theme::MUTED, QStringLiteral("transparent"), theme::RULE};
}

// Cut by characters, not UTF-16 units, so a note never ends in half a symbol.
QString shortened(const QString& note) {
  const QList<uint> chars = note.toUcs4();
  if (chars.size() <= NOTE_MAX) return note;
  return QString::fromUcs4(reinterpret_cast<const char32_t*>(chars.constData()), NOTE_CUT) +
         QChar(0x2026);
}

}  // namespace

StepBar::StepBar(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("StepBar"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(4);
  for (int i = 0; i < int(TITLES.size()); ++i) {
    if (i > 0) {
      auto* arrow = new QLabel(QString(QChar(0x203A)), this);
      arrow->setObjectName(QStringLiteral("StepArrow"));
      row->addWidget(arrow);
    }
    auto* b = new QPushButton(this);
    b->setObjectName(QStringLiteral("Step"));
    b->setCursor(Qt::PointingHandCursor);
    b->setFlat(true);
    // The index is captured by value and counts from 0, so the button marked 3 emits clicked(2).
    connect(b, &QPushButton::clicked, this, [this, i] { emit clicked(i); });
    items << b;
    row->addWidget(b);
  }
  // Both lists need their four entries before the first set, which writes state[i] in place.
  state = QStringList(4, QStringLiteral("todo"));
  _last = QList<Step>(4, Step{QStringLiteral("todo"), QString()});
  set(_last);
}

void StepBar::set(const QList<Step>& steps) {
  // When a setter redraws, steps is _last itself, and this self-assignment leaves the list
  // unchanged.
  _last = steps;
  const qsizetype n = std::min(items.size(), steps.size());
  for (qsizetype i = 0; i < n; ++i) {
    const Step& step = steps[i];
    state[i] = step.state;
    const bool done = step.state == QLatin1String("done");
    const QString mark = done ? QString(QChar(0x2713)) : QString::number(i + 1);
    const QString title = compact >= 3 ? QString() : compact == 2 ? SHORT[i] : TITLES[i];
    const QString note = compact == 0 && !step.note.isEmpty() ? shortened(step.note) : QString();
    // The second step, not done, reads " 2  Bank ledger" at level 2 and " 2" at level 3; once
    // done, a tick replaces the number. Notes appear at level 0 alone.
    QString text = QStringLiteral(" ") + mark + (title.isEmpty() ? QString() : QStringLiteral("  ") + title);
    if (!note.isEmpty()) text += QStringLiteral("  \u00B7  ") + note;
    // A lone "&" would become a keyboard mnemonic and vanish from the button.
    items[i]->setText(text.replace(QLatin1Char('&'), QStringLiteral("&&")));

    const StepLook c = look_of(step.state);
    const QString weight = step.state == QLatin1String("todo") ? QStringLiteral("500") : QStringLiteral("700");
    // The colours are baked into the style text, so a change of theme reaches the buttons only
    // when set runs again.
    items[i]->setStyleSheet(QStringLiteral("QPushButton#Step { color: ") + c.fg + QStringLiteral("; background: ") +
                            c.bg + QStringLiteral("; border: 1px solid ") + c.border +
                            (_tight ? QStringLiteral("; border-radius: 12px; padding: 2px 10px; min-height: 20px; font-weight: ")
                                   : QStringLiteral("; border-radius: 15px; padding: 5px 12px; font-weight: ")) +
                            weight +
                            QStringLiteral("; font-size: 13px; } QPushButton#Step:hover { border-color: ") +
                            theme::LEDGER + QStringLiteral("; }"));

    // The tooltip keeps the full title and the uncut note at every level, so nothing shortened on
    // the button is lost.
    QString tip = QStringLiteral("Step %1: %2").arg(i + 1).arg(TITLES[i]);
    if (!step.note.isEmpty()) tip += QStringLiteral(" - ") + step.note;
    if (done) tip += QStringLiteral("  (done)");
    else if (step.state == QLatin1String("now")) tip += QStringLiteral("  (do this now - click)");
    items[i]->setToolTip(tip);
  }
  // The row the bar stands in measures it anew.
  updateGeometry();
}

void StepBar::set_compact(int level) {
  // Repeating the current level costs no restyling. Writing the public field directly would skip
  // the redraw.
  if (level == compact) return;
  compact = level;
  set(_last);
}

void StepBar::set_tight(bool on) {
  if (on == _tight) return;
  _tight = on;
  set(_last);
}

}  // namespace app::widgets
