#pragma once
// Collects the reader's debug lines written while it lives, with the debug
// switch a user would set to see them.
#include <QLoggingCategory>
#include <QStringList>
#include <cstring>

namespace fixtures {

class ReaderLog {
 public:
  ReaderLog() {
    lines().clear();
    QLoggingCategory::setFilterRules(QStringLiteral("zel.extract.debug=true"));
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& msg) {
      if (context.category && std::strcmp(context.category, "zel.extract") == 0) lines() << msg;
    });
  }
  ~ReaderLog() {
    qInstallMessageHandler(previous_);
    QLoggingCategory::setFilterRules(QString());
  }
  ReaderLog(const ReaderLog&) = delete;
  ReaderLog& operator=(const ReaderLog&) = delete;

  static QStringList& lines() {
    static QStringList all;
    return all;
  }
  // The lines about heading re-reads, in the order written.
  static QStringList rereads() { return lines().filter(QStringLiteral("heading re-read")); }

 private:
  QtMessageHandler previous_;
};

}  // namespace fixtures
