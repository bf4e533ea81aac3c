#pragma once
#include <gtest/gtest.h>

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QtGlobal>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <tuple>
#include <vector>

namespace test_support {

// A small file system of a test's own, to see what the program does when a
// disk fills: a memory file system mounted in a mount namespace that only the
// thread running the test's work (and the threads it starts) can see, so
// nothing else on the computer notices it, and it goes when that thread ends.
class SmallDisk {
 public:
  // Runs `work` on that thread with a fresh file system of `bytes` at
  // folder(): `at` when given (an existing folder, hidden from that thread
  // meanwhile), else a new temporary folder. Returns why not, without running
  // `work`, where this computer gives no such file system (no mount
  // namespaces, mounting refused).
  static std::optional<QString> run(qint64 bytes, const std::function<void(SmallDisk& disk)>& work,
                                    const QString& at = {});

  const QString& folder() const { return folder_; }
  QString path(const QString& name) const;
  // Fills the disk with a file of its own until nothing more fits, then gives
  // `room` bytes (rounded up to whole pages) back.
  void fill(qint64 room = 0);
  // Gives the space the filling took back.
  void empty();
  // Every file on the disk but the filling, by its path below folder(), with its bytes.
  QMap<QString, QByteArray> files() const;

 private:
  explicit SmallDisk(QString folder) : folder_(std::move(folder)) {}
  QString folder_;
};

// A writer as the full-disk tests drive it: `save` writes about `size` bytes
// through it, a different version for each `round`, and throws when the
// writer reports a failure.
struct DiskWriter {
  const char* name;
  std::function<void(SmallDisk& disk, qsizetype size, int round)> save;
  bool reports_failure = true;  // false for a cache or a log, which skip what they cannot write
  // The files (by their path below the disk's folder) that must stay as they
  // were; all by default.
  std::function<bool(const QString& file)> watched = [](const QString&) { return true; };
};

// How full the disk is when a writer saves: `size` bytes with `room` left.
struct Fill {
  const char* name;
  qsizetype size;
  qint64 room;
};

// Their names in the tests' reports.
void PrintTo(const DiskWriter& writer, std::ostream* out);
void PrintTo(const Fill& fill, std::ostream* out);

// A writer and how full the disk is when it saves, as the full-disk tests take them.
using FullDiskCase = std::tuple<DiskWriter, Fill>;

// Each of `writers` saving a small file with no room left, and a large one
// of which a part fits.
inline auto full_disk_cases(const std::vector<DiskWriter>& writers) {
  const Fill small{"small", 4 * 1024, 0}, large{"large_part_fits", 200 * 1024, 64 * 1024};
  return ::testing::Combine(::testing::ValuesIn(writers), ::testing::Values(small, large));
}

// A case's name in the tests' reports: the writer's, then the fill's.
std::string full_disk_case_name(const ::testing::TestParamInfo<FullDiskCase>& info);

// On a disk of its own: a save of `size` bytes while there is room, then the
// disk filled but for `room` bytes and the next version saved. That save must
// fail as the writer says (or be skipped quietly) and leave every watched file
// as it was, byte for byte, with no file added beside them; once space is
// freed the next save works. Returns why not where no such disk can be had.
std::optional<QString> expect_full_disk_keeps_files(const DiskWriter& writer, qsizetype size, qint64 room);

}  // namespace test_support
