#pragma once
#include <QString>

namespace test_support {

// While it lives, nothing can be created, renamed or removed in `folder`:
// without write permission for a normal user, immutable for root (whom
// permissions do not stop). `frozen()` is false where the file system cannot
// do that; the folder is writable again when this goes.
class FrozenFolder {
 public:
  explicit FrozenFolder(const QString& folder);
  ~FrozenFolder();
  FrozenFolder(const FrozenFolder&) = delete;
  FrozenFolder& operator=(const FrozenFolder&) = delete;

  bool frozen() const { return frozen_; }
  void thaw();

 private:
  QString folder_;
  bool frozen_ = false;
  bool immutable_ = false;
};

}  // namespace test_support
