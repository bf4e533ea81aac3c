#pragma once
// Grey page images kept compressed in a private folder of one reading while
// it lasts: what a reading keeps of its pages lies on disk, not in memory,
// however many pages the file has.
#include <QImage>
#include <QString>
#include <QTemporaryDir>
#include <map>
#include <memory>
#include <mutex>

namespace zel::extractor {

class PageFiles {
 public:
  PageFiles() = default;
  PageFiles(const PageFiles&) = delete;
  PageFiles& operator=(const PageFiles&) = delete;

  // Keeps the 8-bit grey image under key, in place of one kept before. A
  // folder or disk that fails keeps nothing (the caller makes the image
  // again when it needs it). Safe to call from many threads.
  void put(const QString& key, const QImage& grey);
  // The image kept under key; a null image when none is, or when its file
  // cannot be read back. Safe to call from many threads.
  QImage get(const QString& key) const;
  // Whether an image is kept under key (without reading it back). Safe to
  // call from many threads.
  bool holds(const QString& key) const;
  // Lets the image kept under key go, if any. Safe to call from many threads.
  void remove(const QString& key);

 private:
  mutable std::mutex mutex_;
  std::unique_ptr<QTemporaryDir> dir_;  // made at the first put
  std::map<QString, QString> files_;    // key -> file
  int made_ = 0;                        // files written, which names the next
};

}  // namespace zel::extractor
