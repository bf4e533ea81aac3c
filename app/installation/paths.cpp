#include "app/installation/paths.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cstdio>
#include <optional>

#include "zel/errors.h"
#include "zel/system/file_io.h"

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace app::paths {

namespace {

// The running program's own file.
QString program_file() {
  if (QCoreApplication::instance()) return QCoreApplication::applicationFilePath();
#ifdef Q_OS_WIN
  std::wstring buffer(32768, L'\0');
  const DWORD length = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
  return QString::fromWCharArray(buffer.data(), int(length));
#else
  return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
#endif
}

QString source_root() {
#ifdef KORVANE_SOURCE_ROOT
  return QStringLiteral(KORVANE_SOURCE_ROOT);
#else
  return QFileInfo(program_file()).canonicalPath();
#endif
}

QString made_dir(const QString& path) {
  if (!QDir().mkpath(path))
    throw zel::OSError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(path)));
  return path;
}

QString made_private_dir(const QString& path) {
  if (!zel::file_io::make_private_path(path))
    throw zel::OSError(QStringLiteral("Cannot create the folder %1").arg(QDir::toNativeSeparators(path)));
  return path;
}

QString join(const QString& folder, const QString& name) { return QDir(folder).filePath(name); }

// The folders of the data folder that hold the program's own files only; the
// program's own files at its top, and those of them that tell of the user's
// work (the sign-in hashes, the clients, the statements' paths).
const QStringList OWN_FOLDERS = {QStringLiteral("drafts"), QStringLiteral("posted"), QStringLiteral("ocr_cache"),
                                 QStringLiteral("clients"), QStringLiteral("diag")};
const QStringList PRIVATE_FILES = {QStringLiteral("users.json"), QStringLiteral("app_settings.json"),
                                   QStringLiteral("app_settings.json.last-saved"), QStringLiteral("batch.json"),
                                   QStringLiteral("crash.log")};
const QStringList OWN_FILES = PRIVATE_FILES + QStringList{QStringLiteral("config.yaml"),
                                                          QStringLiteral("config.shipped.sha256"),
                                                          QStringLiteral("app_version.txt")};

// Takes other users' access away from one of the program's own folders and
// clears what killed saves left in it, and so for the folders below it.
void settle_own_folder(const QString& folder) {
  const QFileInfo info(folder);
  if (!info.isDir() || info.isSymLink()) return;
  zel::file_io::make_private(folder);
  const QDir dir(folder);
  zel::file_io::remove_left_temporaries(folder, dir.entryList(QDir::Files | QDir::Hidden));
  for (const QString& sub : dir.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
    settle_own_folder(dir.filePath(sub));
}

QByteArray sha256_hex(const QByteArray& bytes) {
  return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
}

std::optional<QString> read_utf8_text(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  // Stateless: a sequence cut off at the end counts as an error, not as nothing.
  QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
  const QString text = decoder.decode(file.readAll());
  if (decoder.hasError() || file.error() != QFileDevice::NoError) return std::nullopt;
  return text.trimmed();
}

#ifdef Q_OS_WIN
const char* const NULL_DEVICE = "nul";

bool stream_exists(FILE* stream) {
  const int fd = _fileno(stream);
  return fd >= 0 && _get_osfhandle(fd) >= 0;
}

bool redirect(const QString& path, bool out, bool err) {
  const std::wstring name = path.toStdWString();
  for (auto [wanted, stream] : {std::pair{out, stdout}, std::pair{err, stderr}}) {
    if (!wanted) continue;
    FILE* reopened = nullptr;
    if (_wfreopen_s(&reopened, name.c_str(), L"a", stream) != 0) return false;
    setvbuf(stream, nullptr, _IONBF, 0);  // the Windows C library has no line buffering
  }
  return true;
}
#else
const char* const NULL_DEVICE = "/dev/null";

bool stream_exists(FILE* stream) { return fcntl(fileno(stream), F_GETFD) != -1; }

bool redirect(const QString& path, bool out, bool err) {
  const int opened = open(QFile::encodeName(path).constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (opened < 0) return false;
  // A closed stream's number is the lowest free one, so the file may have
  // landed on it: move it above the standard streams before copying it there.
  const int fd = fcntl(opened, F_DUPFD_CLOEXEC, 3);
  close(opened);
  if (fd < 0) return false;
  for (auto [wanted, stream] : {std::pair{out, stdout}, std::pair{err, stderr}}) {
    if (!wanted) continue;
    fflush(stream);
    dup2(fd, fileno(stream));
    setvbuf(stream, nullptr, _IOLBF, BUFSIZ);
  }
  close(fd);
  return true;
}
#endif

}  // namespace

QString app_dir() {
  if (!FROZEN) return source_root();
  return QFileInfo(program_file()).canonicalPath();
}

QString resource(const QStringList& parts) {
  QString path = app_dir();
  for (const QString& part : parts) path = join(path, part);
  return path;
}

Layout current_layout() {
  Layout layout;
  layout.korvane_home = qEnvironmentVariable("KORVANE_HOME");
  layout.frozen = FROZEN;
  layout.program_dir = app_dir();
  layout.portable = QFileInfo::exists(join(layout.program_dir, QStringLiteral("portable.txt")));
  layout.appdata = qEnvironmentVariable("APPDATA");
  layout.home = QDir::homePath();
  return layout;
}

QString pick_data_dir(const Layout& layout) {
  if (!layout.korvane_home.isEmpty()) return layout.korvane_home;
  if (layout.portable || !layout.frozen) return layout.program_dir;
#ifdef Q_OS_WIN
  if (!layout.appdata.isEmpty()) return join(layout.appdata, QStringLiteral("Korvane"));
#endif
  return join(layout.home, QStringLiteral(".marrowkorvane"));
}

QString data_dir() { return made_private_dir(pick_data_dir(current_layout())); }

QString settle_data_dir() {
  const Layout layout = current_layout();
  const QString picked = pick_data_dir(layout);
  // A folder KORVANE_HOME names that was there before is the user's (a
  // folder a group shares, say): Korvane makes it only when it is missing.
  const bool made_here = !QFileInfo(picked).exists();
  const QString folder = data_dir();
  // The program folder, where a portable or development run keeps its data,
  // keeps its access, and so do the shipped files in it, and so does a folder
  // that KORVANE_HOME names and Korvane did not make: the program's own
  // folders and the files that tell of the user's work are tightened.
  const bool of_its_own = QDir::cleanPath(QFileInfo(folder).absoluteFilePath()) !=
                              QDir::cleanPath(QFileInfo(layout.program_dir).absoluteFilePath()) &&
                          (layout.korvane_home.isEmpty() || made_here);
  if (of_its_own)
    zel::file_io::make_private(folder);
  else
    for (const QString& name : PRIVATE_FILES)
      if (QFileInfo(join(folder, name)).isFile()) zel::file_io::make_private(join(folder, name));
  zel::file_io::remove_left_temporaries(folder, OWN_FILES);
  for (const QString& name : OWN_FOLDERS) settle_own_folder(join(folder, name));
  return folder;
}

int clear_report_temporaries(const QString& folder) {
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.isDir() || info.isSymLink()) return 0;
  int removed = zel::file_io::remove_left_temporaries(folder, {});
  const QDir dir(folder);
  // Each statement's reports go into a run folder of their own.
  for (const QString& run : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    if (QFileInfo(dir.filePath(run)).isSymLink()) continue;
    removed += zel::file_io::remove_left_temporaries(dir.filePath(run), {});
  }
  return removed;
}

QString computer_locks_dir() {
  const QString chosen = qEnvironmentVariable("KORVANE_LOCKS");
  if (!chosen.isEmpty()) return chosen;
#ifdef Q_OS_WIN
  const QString shared = qEnvironmentVariable("PROGRAMDATA", QStringLiteral("C:\\ProgramData"));
  return join(join(shared, QStringLiteral("Korvane")), QStringLiteral("locks"));
#else
  // Not the user's temporary folder, which another user's TMPDIR may not be.
  return QStringLiteral("/tmp/korvane-locks");
#endif
}

QString shipped_config() { return resource({QStringLiteral("config.yaml")}); }

QString sync_config(const QString& shipped, const QString& data_folder) {
  const QString customer = join(data_folder, QStringLiteral("config.yaml"));
  if (!QFileInfo::exists(shipped) || zel::file_io::real_path(shipped) == zel::file_io::real_path(customer))
    return customer;
  const QByteArray fresh = zel::file_io::read_bytes(shipped);
  const QByteArray fresh_digest = sha256_hex(fresh);
  const QString marker = join(data_folder, QStringLiteral("config.shipped.sha256"));

  if (QFileInfo::exists(customer)) {
    const QByteArray current = zel::file_io::read_bytes(customer);
    if (current == fresh) {
      if (!QFileInfo::exists(marker)) zel::file_io::write_atomic(marker, fresh_digest);
      return customer;
    }
    // A marker that is not a digest matches nothing, so the file counts as edited and stays.
    const QByteArray last = QFileInfo::exists(marker) ? zel::file_io::read_bytes(marker).trimmed() : QByteArray();
    if (!last.isEmpty() && sha256_hex(current) != last) return customer;
    const QString backup = customer + QStringLiteral(".before-") + QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
    zel::file_io::write_atomic(backup, current);
  }
  zel::file_io::write_atomic(customer, fresh);
  zel::file_io::write_atomic(marker, fresh_digest);
  return customer;
}

QString config_path() { return sync_config(shipped_config(), data_dir()); }

QString settings_path() { return join(data_dir(), QStringLiteral("app_settings.json")); }

QString default_output() {
  const Layout layout = current_layout();
  if (layout.frozen && !layout.portable) return made_dir(join(layout.home, QStringLiteral("Documents/Korvane")));
  return made_dir(join(data_dir(), QStringLiteral("output")));
}

int clear_ocr_cache() {
  const QString folder = join(data_dir(), QStringLiteral("ocr_cache"));
  const QFileInfo info(folder);
  if (info.isSymLink()) {  // never follow a link into another folder's files
    QFile::remove(folder);
    return 0;
  }
  if (!info.isDir()) return 0;
  QDir dir(folder);
  const int count = int(dir.entryList({QStringLiteral("*.json")}, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System).size());
  dir.removeRecursively();
  return count;
}

QString upgrade_data_dir(const QString& version) {
  const QString marker = join(data_dir(), QStringLiteral("app_version.txt"));
  const std::optional<QString> previous = read_utf8_text(marker);
  if (previous && *previous == version) return {};
  clear_ocr_cache();
  config_path();
  zel::file_io::write_atomic(marker, version.toUtf8());
  return previous.value_or(QString());
}

bool has_std_stream(FILE* stream) { return stream_exists(stream); }

QString error_output_name() {
#ifdef Q_OS_WIN
  return QStringLiteral("console");
#else
  char target[4096];
  const QByteArray link = QByteArrayLiteral("/proc/self/fd/") + QByteArray::number(fileno(stderr));
  const ssize_t size = readlink(link.constData(), target, sizeof target);
  // Pipes and sockets have no path of their own.
  if (size <= 0 || target[0] != '/') return QStringLiteral("console");
  return QString::fromLocal8Bit(target, size);
#endif
}

QString ensure_std_streams() {
  const bool out = !stream_exists(stdout);
  const bool err = !stream_exists(stderr);
  if (!out && !err) return {};
  try {
    const QString log = join(data_dir(), QStringLiteral("crash.log"));
    if (redirect(log, out, err)) return log;
  } catch (const zel::Error&) {
    // no data folder: the null device below
  }
  redirect(QString::fromLatin1(NULL_DEVICE), out, err);
  return QString::fromLatin1(NULL_DEVICE);
}

}  // namespace app::paths
