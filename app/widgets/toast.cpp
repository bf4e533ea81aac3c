#include "app/widgets/toast.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPushButton>
#include <algorithm>

#include "app/theme/theme.h"

namespace app::widgets {

namespace {

// Once the pointer leaves, the notice stays this long before it goes.
constexpr int LINGER_MS = 1500;
constexpr int FADE_STEPS = 6;

}  // namespace

Toast::Toast(QWidget* parent) : QFrame(parent), msg(new QLabel(this)) {
  setObjectName(QStringLiteral("Toast"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(16, 10, 10, 10);

  // The dot and the close mark keep the colours of the theme the window was
  // built in; background and text follow the stylesheet.
  auto* dot = new QLabel(this);
  dot->setFixedSize(8, 8);
  dot->setStyleSheet(QStringLiteral("background:") + theme::PRIMARY_ON_NAV + QStringLiteral(";border-radius:4px;"));
  row->addWidget(dot);

  // Notices carry file, ledger and company names: never read them as markup.
  msg->setTextFormat(Qt::PlainText);
  msg->setWordWrap(true);
  row->addWidget(msg, 1);

  auto* close = new QPushButton(QStringLiteral("\u00D7"), this);
  close->setFixedSize(28, 28);
  // The push-button rule's padding and minimum height would stretch the
  // fixed square; the mark sits alone in it.
  close->setStyleSheet(QStringLiteral("background:transparent;border:none;color:") + theme::NAV_MUTED +
                       QStringLiteral(";font-size:18px;padding:0;min-height:28px;max-height:28px;"));
  connect(close, &QPushButton::clicked, this, [this] { close_now(); });
  row->addWidget(close);

  hide();
}

void Toast::show_msg(const QString& text, int ms) {
  msg->setText(text);
  QWidget* window = parentWidget();
  const int w = std::min(720, window->width() - 40);
  setFixedWidth(w);
  ensurePolished();
  // The height grows with the lines the text wraps onto at this width.
  resize(w, hasHeightForWidth() ? heightForWidth(w) : sizeHint().height());
  move((window->width() - w) / 2, window->height() - height() - 24);
  set_opacity(1.0);
  show();
  raise();
  if (underMouse()) {
    services::app_clock().cancel(timer_);
    return;
  }
  hide_in(ms);
}

void Toast::hide_in(int ms) {
  services::Clock& clock = services::app_clock();
  clock.cancel(timer_);
  timer_ = clock.single_shot(ms, this, [this] { fade(1); });
}

void Toast::fade(int step) {
  if (step > FADE_STEPS) {
    close_now();
    return;
  }
  set_opacity(1.0 - qreal(step) / FADE_STEPS);
  timer_ = services::app_clock().single_shot(FADE_MS / FADE_STEPS, this, [this, step] { fade(step + 1); });
}

void Toast::set_opacity(qreal opacity) {
  if (opacity >= 1.0) {
    setGraphicsEffect(nullptr);
    return;
  }
  auto* effect = qobject_cast<QGraphicsOpacityEffect*>(graphicsEffect());
  if (!effect) {
    effect = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(effect);
  }
  effect->setOpacity(opacity);
}

void Toast::close_now() {
  services::app_clock().cancel(timer_);
  hide();
  set_opacity(1.0);
}

void Toast::enterEvent(QEnterEvent* event) {
  services::app_clock().cancel(timer_);
  set_opacity(1.0);
  QFrame::enterEvent(event);
}

void Toast::leaveEvent(QEvent* event) {
  if (!isHidden()) hide_in(LINGER_MS);
  QFrame::leaveEvent(event);
}

}  // namespace app::widgets
