// The batch kept in the data folder: an unfinished batch reads back as kept,
// a batch with nothing left to do leaves no file, and a damaged file is set
// aside rather than read or overwritten.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "app/opening/batch_file.h"

using app::opening::SavedBatch;

namespace {

class BatchFile : public ::testing::Test {
 protected:
  QTemporaryDir dir;
  QString path = app::opening::batch_path(dir.path());

  void write(const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  QStringList names() const { return QDir(dir.path()).entryList(QDir::Files); }
};

}  // namespace

TEST_F(BatchFile, AnUnfinishedBatchReadsBackAsKept) {
  const SavedBatch batch{{"/s/b.pdf", "/s/a.csv", "/s/c.xls"},
                         {{"/s/b.pdf", "done"}, {"/s/a.csv", "partly"}, {"/s/c.xls", "waiting"}},
                         "/s/a.csv"};
  app::opening::keep(path, batch);
  const auto back = app::opening::read_kept(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->files, batch.files);
  EXPECT_EQ(back->states, batch.states);
  EXPECT_EQ(back->open, "/s/a.csv") << "the statement the work goes on with";
}

TEST_F(BatchFile, ABatchWithNothingLeftToDoLeavesNoFile) {
  const SavedBatch unfinished{{"/s/a.pdf", "/s/b.pdf"}, {{"/s/a.pdf", "done"}, {"/s/b.pdf", "opened"}}};
  const SavedBatch cases[] = {
      {{"/s/a.pdf", "/s/b.pdf"}, {{"/s/a.pdf", "done"}, {"/s/b.pdf", "failed"}}},  // worked to the end
      {{"/s/a.pdf"}, {{"/s/a.pdf", "waiting"}}},                                    // one file is no batch
      {},                                                                           // closed
  };
  for (const SavedBatch& c : cases) {
    SCOPED_TRACE(c.files.join(',').toStdString());
    app::opening::keep(path, unfinished);
    ASSERT_TRUE(QFile::exists(path));
    app::opening::keep(path, c);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(app::opening::read_kept(path));
  }
}

TEST_F(BatchFile, ADamagedFileIsSetAsideAndGivesNoBatch) {
  const QByteArray cases[] = {
      "{\"files\": [",                                                     // cut off
      "[\"/s/a.pdf\"]",                                                    // no object
      "{\"files\": [{\"path\": \"/s/a.pdf\", \"state\": \"lost\"}]}",      // a state it never writes
      "{\"files\": [{\"path\": \"/s/a.pdf\"}]}",                           // no state
  };
  for (const QByteArray& bytes : cases) {
    SCOPED_TRACE(bytes.toStdString());
    for (const QString& name : names()) QFile::remove(QDir(dir.path()).filePath(name));
    write(bytes);
    EXPECT_FALSE(app::opening::read_kept(path));
    EXPECT_FALSE(QFile::exists(path));
    ASSERT_EQ(names().size(), 1);
    EXPECT_TRUE(names().first().startsWith("batch.json.unreadable-")) << names().first().toStdString();
  }
}
