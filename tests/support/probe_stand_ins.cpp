/*
 * Writes a shell script that records its own process id in a private folder, so that folder later
 * tells whether it ran and whether it ended; a guard object puts the script's path in an
 * environment variable and sets the earlier value again afterwards.
 */
#include "tests/support/probe_stand_ins.h"

#include <QFile>
#include <cerrno>
#include <csignal>

#include "zel/system/winproc.h"

namespace test_support {

namespace {
constexpr char NAME[] = "KORVANE_PDF_PROBE";
}

ProbeStandIn::ProbeStandIn(const QByteArray& body) : program_(dir_.filePath(QStringLiteral("probe"))) {
  QFile script(program_);
  script.open(QIODevice::WriteOnly);
  script.write("#!/bin/sh\necho $$ > \"$(dirname \"$0\")/pid\"\n" + body + '\n');
  script.close();
  script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool ProbeStandIn::started() const { return QFile::exists(dir_.filePath(QStringLiteral("pid"))); }

bool ProbeStandIn::ended() const {
  QFile noted(dir_.filePath(QStringLiteral("pid")));
  if (!noted.open(QIODevice::ReadOnly)) return false;
  const pid_t pid = noted.readAll().trimmed().toInt();
  // Signal 0 delivers nothing and only tests for the process. ESRCH means there is none, so a
  // child that exited but was not yet reaped still counts as running.
  return pid > 0 && ::kill(pid, 0) == -1 && errno == ESRCH;
}

ProbeNamed::ProbeNamed(const QString& program) : before_(zel::winproc::env_value(NAME)) {
  zel::winproc::set_env(NAME, program.toLocal8Bit());
}

// An empty name is no name: the program beside the core is used again.
ProbeNamed::~ProbeNamed() { zel::winproc::set_env(NAME, before_.value_or(QByteArray())); }

}  // namespace test_support
