#pragma once
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>

namespace test_support {

// A small file system of a test's own, to see what the program does when a
// disk fills: a memory file system mounted in a mount namespace that only the
// thread running the test's work (and the threads it starts) can see, so
// nothing else on the computer notices it, and it goes when that thread ends.
class SmallDisk {
 public:
  // Runs `work` on that thread with a fresh file system of `bytes` at
  // folder(). Returns why not, without running `work`, where this computer
  // gives no such file system (no mount namespaces, mounting refused).
  static std::optional<QString> run(qint64 bytes, const std::function<void(SmallDisk& disk)>& work);

  const QString& folder() const { return folder_; }
  QString path(const QString& name) const;
  // Fills the disk with a file of its own until nothing more fits, then gives
  // `room` bytes (rounded up to whole pages) back.
  void fill(qint64 room = 0);
  // Gives the space the filling took back.
  void empty();

 private:
  explicit SmallDisk(QString folder) : folder_(std::move(folder)) {}
  QString folder_;
};

}  // namespace test_support
