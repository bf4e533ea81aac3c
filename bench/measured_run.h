#pragma once
// A command run to its end as a process of its own under /usr/bin/time, for
// whole-process figures: its wall time, its CPU with that of the processes it
// waited for, and its peak memory. (A process started from the bench itself
// would report the bench's peak memory when that were larger.)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <string>
#include <vector>

extern char** environ;

namespace bench {

struct Cost {
  bool ran = false;
  int status = 0;
  double wall = 0;     // seconds
  double cpu = 0;      // seconds, user + system
  double peak_mb = 0;  // the largest single process among those it waited for
  bool ended_cleanly() const { return ran && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
};

// The file's bytes; none when it cannot be read.
inline QByteArray read_file(const QString& path) {
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Runs the command with its messages dropped and its output kept in said; its
// figures go through files in dir.
inline Cost measured_run(const QString& dir, const std::vector<std::string>& command, QByteArray* said = nullptr) {
  const std::string figures = QDir(dir).filePath(QStringLiteral("figures.txt")).toStdString();
  std::vector<std::string> args = {"/usr/bin/time", "-f", "%e %U %S %M", "-o", figures};
  args.insert(args.end(), command.begin(), command.end());
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  const std::string output = QDir(dir).filePath(QStringLiteral("output.txt")).toStdString();
  posix_spawn_file_actions_addopen(&quiet, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  Cost cost;
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, argv[0], &quiet, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  int status = 0;
  if (spawned != 0 || waitpid(pid, &status, 0) != pid) return cost;
  if (said) *said = read_file(QString::fromStdString(output));
  // The last line holds the figures; a "Command exited with non-zero status" line may come first.
  const QList<QByteArray> lines = read_file(QString::fromStdString(figures)).trimmed().split('\n');
  const QList<QByteArray> f = lines.back().split(' ');
  if (f.size() != 4) return cost;
  cost.ran = true;
  cost.status = status;
  cost.wall = f[0].toDouble();
  cost.cpu = f[1].toDouble() + f[2].toDouble();
  cost.peak_mb = f[3].toDouble() / 1024.0;
  return cost;
}

}  // namespace bench
