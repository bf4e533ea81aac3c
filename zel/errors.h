#pragma once
#include <QString>
#include <stdexcept>
#include <string>

namespace zel {

// Broken operations raise one of these; kind() is the name user-facing texts print,
// so a background job's failure reads kind() + ": " + message.
class Error : public std::runtime_error {
 public:
  explicit Error(const QString& message) : std::runtime_error(message.toStdString()), message_(message) {}
  virtual QString kind() const { return QStringLiteral("RuntimeError"); }
  const QString& message() const { return message_; }
  QString text() const { return kind() + QStringLiteral(": ") + message_; }

 private:
  QString message_;
};

class ValueError : public Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("ValueError"); }
};

class RuntimeError : public Error {
 public:
  using Error::Error;
};

class FileNotFoundError : public Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("FileNotFoundError"); }
};

class OSError : public Error {
 public:
  using Error::Error;
  QString kind() const override { return QStringLiteral("OSError"); }
};

}  // namespace zel
