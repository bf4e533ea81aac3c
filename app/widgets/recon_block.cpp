/*
 * Builds the reconciliation panel once in the constructor; afterwards ReconBlock::set only changes
 * its texts and colours. It writes the amounts into labels filed under three keys and turns the
 * optional verdict into one colour, shared by the difference, the double rule and the stamp. The
 * two marks have a fixed size and paint from their own fields. Labels and marks start without a
 * parent and become the block's children when their row joins the column layout.
 */
#include "app/widgets/recon_block.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

#include "app/theme/fonts.h"
#include "app/theme/theme.h"
#include "app/widgets/buttons.h"

namespace app::widgets {

namespace {

const QString EN_DASH = QStringLiteral("\u2013");

QLabel* named_label(const QString& text, const char* name) {
  auto* label = new QLabel(text);
  label->setObjectName(QLatin1String(name));
  // Plain format keeps a "<" in a note or amount on screen as it is; by default QLabel guesses
  // whether a text is markup.
  label->setTextFormat(Qt::PlainText);
  return label;
}

}  // namespace

DoubleRule::DoubleRule(int width, QWidget* parent) : QWidget(parent), color(theme::TEXT) { setFixedSize(width, 6); }

void DoubleRule::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setPen(QPen(color, 1));
  // The one-pixel lines fill rows 1 and 4 of the fixed height of 6, which leaves two clear rows
  // between them.
  p.drawLine(0, 1, width(), 1);
  p.drawLine(0, 4, width(), 4);
}

Stamp::Stamp(QWidget* parent) : QWidget(parent), color(theme::CREDIT) { setFixedSize(104, 40); }

void Stamp::set(const QString& text_, const QString& color_) {
  text = text_;
  color = QColor(color_);
  // An explicit hide holds when the parent is shown later, and a hidden stamp takes no room in its
  // row.
  setVisible(!text.isEmpty());
  update();
}

void Stamp::paintEvent(QPaintEvent*) {
  if (text.isEmpty()) return;
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.translate(width() / 2.0, height() / 2.0);
  p.rotate(-6);
  // Centred on the translated origin, so the stamp turns about its own middle. Tilted by 6
  // degrees, 92 by 28 spans about 95 by 38, which with the pen's width still fits the fixed 104 by
  // 40.
  const QRectF box(-46, -14, 92, 28);
  QColor ink = color;
  ink.setAlpha(215);
  p.setPen(QPen(ink, 1.6));
  p.setBrush(Qt::NoBrush);
  p.drawRoundedRect(box, 4, 4);
  p.drawRoundedRect(box.adjusted(3, 3, -3, -3), 2, 2);
  QFont font(theme::UI_FONT);
  font.setPixelSize(13);
  font.setBold(true);
  font.setLetterSpacing(QFont::AbsoluteSpacing, 0.6);
  p.setFont(font);
  p.drawText(box, Qt::AlignCenter, text);
}

ReconBlock::ReconBlock(QWidget* parent)
    : QFrame(parent),
      note(named_label({}, "ReconLabel")),
      stamp(new Stamp),
      diff(named_label(EN_DASH, "ReconDiff")),
      rule(new DoubleRule(120)) {
  setObjectName(QStringLiteral("Recon"));
  setMinimumWidth(330);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 8, 16, 8);
  column->setSpacing(3);

  auto* title = new QHBoxLayout;
  title->addWidget(named_label(QStringLiteral("Bank reconciliation"), "ReconTitle"));
  title->addStretch(1);
  column->addLayout(title);

  const std::pair<const char*, const char*> entries[] = {
      {"bank", "Bank closing balance"},
      {"expected", "Books should show"},
      {"books", "Books show in Tally"},
  };
  for (const auto& [key, caption] : entries) {
    auto* row = new QHBoxLayout;
    row->setSpacing(12);
    row->addWidget(named_label(QString::fromUtf8(caption), "ReconLabel"));
    row->addStretch(1);
    QLabel* amount = named_label(EN_DASH, "ReconAmt");
    amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    amount->setFont(theme::money_font(9.75));
    row->addWidget(amount);
    // ReconBlock::set fetches these labels with at(), which throws on a missing key, so both
    // places must spell the three keys alike.
    rows[QLatin1String(key)] = amount;
    column->addLayout(row);
  }

  auto* bottom = new QHBoxLayout;
  bottom->setSpacing(12);
  auto* left = new QVBoxLayout;
  left->setSpacing(0);
  left->addSpacing(8);
  left->addWidget(named_label(QStringLiteral("Difference"), "ReconTitle"));
  left->addWidget(note);
  bottom->addLayout(left);
  bottom->addWidget(stamp, 0, Qt::AlignVCenter);
  bottom->addStretch(1);
  auto* right = new QVBoxLayout;
  right->setSpacing(2);
  right->addSpacing(6);
  diff->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QFont big = theme::money_font(15);
  big.setWeight(QFont::DemiBold);
  diff->setFont(big);
  right->addWidget(diff, 0, Qt::AlignRight);
  right->addWidget(rule, 0, Qt::AlignRight);
  bottom->addLayout(right);
  column->addLayout(bottom);

  stamp->set({}, theme::CREDIT);
}

void ReconBlock::set(const QString& bank, const QString& expected, const QString& books, const QString& diff_text,
                     std::optional<bool> ok, const QString& note_text) {
  rows.at(QStringLiteral("bank"))->setText(bank);
  rows.at(QStringLiteral("expected"))->setText(expected);
  rows.at(QStringLiteral("books"))->setText(books);
  diff->setText(diff_text);
  note->setText(note_text);
  // Here !ok asks whether there is a verdict at all, not whether it is false. It must come first,
  // because reading *ok from an empty optional is undefined.
  const QString verdict = !ok ? theme::TEXT : *ok ? theme::CREDIT : theme::DEBIT;
  diff->setStyleSheet(QStringLiteral("color: ") + verdict + QLatin1Char(';'));
  rule->color = QColor(verdict);
  rule->update();
  stamp->set(!ok ? QString() : *ok ? QStringLiteral("Tallied") : QStringLiteral("Not tallied"), verdict);
}

}  // namespace app::widgets
