#include "zel/report/workbook_bytes.h"

#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <QDir>
#include <memory>
#include <pugixml.hpp>

#include "zel/errors.h"

namespace zel::report {

namespace {

// Closes a file number on every way out.
struct Closing {
  int fd;
  ~Closing() {
    if (fd >= 0) ::close(fd);
  }
};

[[noreturn]] void failed(const QString& path, const QString& why) {
  throw OSError(QStringLiteral("Could not write the workbook %1: %2").arg(QDir::toNativeSeparators(path), why));
}

QByteArray read_all(int fd) {
  QByteArray bytes;
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0 || ::lseek(fd, 0, SEEK_SET) != 0) return {};
  bytes.resize(qsizetype(size));
  for (qsizetype at = 0; at < bytes.size();) {
    const ssize_t n = ::read(fd, bytes.data() + at, std::size_t(bytes.size() - at));
    if (n <= 0) return {};
    at += n;
  }
  return bytes;
}

bool whole_part(zip_t* archive, zip_uint64_t index) {
  zip_stat_t st;
  if (zip_stat_index(archive, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
  const std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(zip_fopen_index(archive, index, 0), zip_fclose);
  if (!file) return false;
  // One byte more than the part should hold shows a part that is longer;
  // reading to the end is what makes libzip compare the checksum.
  const qsizetype size = qsizetype(st.size);
  QByteArray part(size + 1, '\0');
  qsizetype at = 0;
  zip_int64_t n = 0;
  while (at <= size && (n = zip_fread(file.get(), part.data() + at, zip_uint64_t(part.size() - at))) > 0) at += qsizetype(n);
  if (n < 0 || at != size) return false;
  const QByteArray name(st.name);
  if (!name.endsWith(".xml") && !name.endsWith(".rels")) return true;
  pugi::xml_document doc;
  return doc.load_buffer(part.constData(), std::size_t(size)).status == pugi::status_ok;
}

}  // namespace

bool whole_workbook(const QByteArray& bytes) {
  zip_error_t error;
  zip_error_init(&error);
  zip_source_t* source = zip_source_buffer_create(bytes.constData(), zip_uint64_t(bytes.size()), 0, &error);
  zip_error_fini(&error);
  if (!source) return false;
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, nullptr);
  if (!archive) {
    zip_source_free(source);
    return false;
  }
  bool whole = zip_get_num_entries(archive, 0) > 0;
  for (zip_int64_t i = 0; whole && i < zip_get_num_entries(archive, 0); ++i) whole = whole_part(archive, zip_uint64_t(i));
  zip_discard(archive);
  return whole;
}

QByteArray workbook_bytes(const QString& path, const std::function<void(lxw_workbook* book)>& fill) {
  const Closing memory{::memfd_create("korvane-workbook", MFD_CLOEXEC)};
  if (memory.fd < 0) failed(path, QStringLiteral("no memory to make it in"));
  const QByteArray name = "/proc/self/fd/" + QByteArray::number(memory.fd);
  lxw_workbook* book = workbook_new(name.constData());
  if (!book) failed(path, QStringLiteral("the workbook could not be started"));
  try {
    fill(book);
  } catch (...) {
    workbook_close(book);
    throw;
  }
  const lxw_error closed = workbook_close(book);
  if (closed != LXW_NO_ERROR) failed(path, QString::fromUtf8(lxw_strerror(closed)));
  QByteArray bytes = read_all(memory.fd);
  if (!whole_workbook(bytes))
    failed(path, QStringLiteral("it came out incomplete - the disk of the temporary folder may be full: free some "
                                "space there and try again"));
  return bytes;
}

}  // namespace zel::report
