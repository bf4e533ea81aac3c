#pragma once
// Stand-ins for the PDF check program, for what a real PDF rarely does on
// purpose: never answer, crash, answer nonsense. Each is a shell script in a
// folder of its own that first notes its process id there.
#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <optional>

namespace test_support {

class ProbeStandIn {
 public:
  // `body`: the script after its process id is noted (`exec sleep 600`...).
  explicit ProbeStandIn(const QByteArray& body);
  const QString& program() const { return program_; }
  QString folder() const { return dir_.path(); }
  // Whether it was started, and whether that process has ended since.
  bool started() const;
  bool ended() const;

 private:
  QTemporaryDir dir_;
  QString program_;
};

// Names `program` as the PDF check program (KORVANE_PDF_PROBE) while it lives.
class ProbeNamed {
 public:
  explicit ProbeNamed(const QString& program);
  ~ProbeNamed();
  ProbeNamed(const ProbeNamed&) = delete;
  ProbeNamed& operator=(const ProbeNamed&) = delete;

 private:
  std::optional<QByteArray> before_;
};

}  // namespace test_support
