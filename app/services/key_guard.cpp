/*
 * Drops key events bound for one window by filtering the whole application's events. An event goes
 * through when the window is gone, when it is no key event or when it belongs to another window.
 * What remains is judged by the time since the last dropped key.
 */
#include "app/services/key_guard.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QShortcut>

#include "app/services/clock.h"

namespace app::services {

namespace {

bool is_key(QEvent::Type type) {
  return type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride ||
         type == QEvent::Shortcut;
}

// The window a key event for `obj` would act in.
QWidget* window_of(QObject* obj) {
  if (auto* w = qobject_cast<QWidget*>(obj)) return w->window();
  // A shortcut or an action is no widget itself, so its parent widget tells the window.
  if (auto* s = qobject_cast<QShortcut*>(obj))
    if (auto* w = qobject_cast<QWidget*>(s->parent())) return w->window();
  if (auto* a = qobject_cast<QAction*>(obj))
    if (auto* w = qobject_cast<QWidget*>(a->parent())) return w->window();
  return nullptr;
}

}  // namespace

KeyGuard::KeyGuard(QWidget* question) : _question(question), _last_key_ms(app_clock().monotonic_ms()) {
  QCoreApplication::instance()->installEventFilter(this);
}

KeyGuard::~KeyGuard() { QCoreApplication::instance()->removeEventFilter(this); }

bool KeyGuard::eventFilter(QObject* obj, QEvent* event) {
  if (!_question || !is_key(event->type()) || window_of(obj) != _question) return false;
  const qint64 now = app_clock().monotonic_ms();
  // Built at 1000, the guard drops a key at 1300 and moves the mark there, so one at 1650 is
  // dropped too and one at 2050 passes.
  if (now - _last_key_ms >= QUIET_MS) return false;
  _last_key_ms = now;
  return true;
}

}  // namespace app::services
