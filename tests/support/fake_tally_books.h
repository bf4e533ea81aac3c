#pragma once
// The fake TallyPrime's books kept in a file, so a demo Tally started again
// holds what was posted to it before.
#include <QByteArray>
#include <QString>
#include <stdexcept>

#include "tests/support/fake_tally.h"

namespace test_support {

// The books file is not JSON at all: a damaged file.
struct BooksNotJson : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// JSON, but not books as books_json writes them (another program's file, or
// one edited by hand); what() names the first place that does not fit.
struct BooksWrongShape : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The companies of the scenario (masters, vouchers, bills, dated balances) as
// JSON; request styles, faults and counters are not books and are left out.
QByteArray books_json(const FakeScenario& scenario);
// The scenario whose companies the JSON holds; BooksNotJson or BooksWrongShape
// when the text is not such a file.
FakeScenario scenario_from_books(const QByteArray& json);

// Writes books_json's text to `path` whole or not at all, and on the disk
// before it returns (a temporary file synced and renamed over the old one,
// then the folder synced); std::runtime_error when it cannot.
void save_books(const QString& path, const QByteArray& books);

// The books file the name `named` leads to, whatever names it: every link
// followed to its end, also to a file that does not exist yet, and the
// folders' links resolved. std::runtime_error saying so when the links lead
// round in a circle, or when the file has another name (a hard link): every
// write puts a new file in the books' place, which would leave the other
// name on older books, and a demo Tally given that name would keep books of
// its own beside them.
QString books_file(const QString& named);

// Held while it lives: one demo Tally alone keeps its books in one file, so
// none writes older books over another's. The lock is on "<path>.lock", as
// every write puts a new file in the books file's place; `books_path` is
// what books_file gives, so that two names of one file meet one lock.
class BooksLock {
 public:
  // std::runtime_error saying so when another process holds it.
  explicit BooksLock(const QString& books_path);
  ~BooksLock();
  BooksLock(const BooksLock&) = delete;
  BooksLock& operator=(const BooksLock&) = delete;

 private:
  int fd_ = -1;
};

}  // namespace test_support
