#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>

// A question that pops up while the user is typing must not be answered by
// the keys already on their way: a message box takes a bare letter, Return or
// Space as a button. While installed, the guard drops every key meant for the
// question's window until the keyboard has been quiet for QUIET_MS since the
// question appeared; every dropped key starts that quiet time again.
namespace app::services {

class KeyGuard : public QObject {
 public:
  static constexpr int QUIET_MS = 400;

  // Guards `question` from now on (its keys go through the application, so
  // the guard watches there).
  explicit KeyGuard(QWidget* question);
  ~KeyGuard() override;

 protected:
  bool eventFilter(QObject* obj, QEvent* event) override;

 private:
  QPointer<QWidget> _question;
  qint64 _last_key_ms = 0;
};

}  // namespace app::services
