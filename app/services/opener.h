#pragma once
#include <QString>
#include <functional>

// Opens a file or folder in its default program (a report written, the
// output folder). Tests put their own opener in its place.
namespace app::services {

class Opener {
 public:
  // Failures are left to the desktop: the user sees nothing open.
  void open(const QString& path) const;
  void replace(std::function<void(const QString&)> opener) { _opener = std::move(opener); }

 private:
  std::function<void(const QString&)> _opener;
};

}  // namespace app::services
