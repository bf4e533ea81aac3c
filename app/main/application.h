#pragma once
#include <QApplication>

namespace app::main {

// The window program's application object. An error that escapes an event
// handler ends that handler only: it is logged, the user sees a short
// message, and the program goes on.
class Application : public QApplication {
  Q_OBJECT

 public:
  Application(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

 private:
  void tell_user(const QString& summary);
  bool telling_ = false;
};

}  // namespace app::main
