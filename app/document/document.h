#pragma once
#include <QObject>
#include <QString>
#include <memory>
#include <optional>
#include <utility>

namespace zel::models {
struct Statement;
}
namespace zel::pipeline {
struct Session;
}

// The open statement: the statement as read (`statement`), its file and
// password, why no line was read from it (`nothing_read`), the matched session the window shows (`session`), whether the
// user has unsaved changes on it (`dirty`), and whether a match against books
// with no vouchers was allowed for it (`allow_empty`). The areas read and
// change it only through these functions, on the window thread, and observe
// it through `session_shown`, sent when a session becomes the one the window
// shows.
namespace app::document {

class Document : public QObject {
  Q_OBJECT

 public:
  Document() = default;

  // The matched session shown in the window; none before the first match.
  const std::shared_ptr<zel::pipeline::Session>& session() const { return _session; }
  void set_session(std::shared_ptr<zel::pipeline::Session> session) { _session = std::move(session); }

  // The statement as read from its file, before matching; none while nothing is open.
  const std::shared_ptr<zel::models::Statement>& statement() const { return _statement; }
  void set_statement(std::shared_ptr<zel::models::Statement> statement) { _statement = std::move(statement); }

  // The statement's file; none while nothing is open.
  const std::optional<QString>& pdf() const { return _pdf; }
  void set_pdf(std::optional<QString> pdf) { _pdf = std::move(pdf); }

  // The password that opened the statement's file (empty: none was needed).
  const QString& password() const { return _password; }
  void set_password(const QString& password) { _password = password; }

  // Why no line was read from the statement's file, in the user's words;
  // empty when lines were read or the reading's own last note says why.
  const QString& nothing_read() const { return _nothing_read; }
  void set_nothing_read(const QString& why) { _nothing_read = why; }

  // Tells the observers that `session()`, with the draft and the posting
  // register laid over it, is now the one the window shows.
  void announce_shown();

  // The user changed lines that are not yet posted.
  bool dirty() const { return _dirty; }
  void set_dirty(bool dirty) { _dirty = dirty; }

  // The user chose to match this statement although the books hold no vouchers yet.
  bool allow_empty() const { return _allow_empty; }
  void set_allow_empty(bool allow) { _allow_empty = allow; }

 signals:
  void session_shown();

 private:
  std::shared_ptr<zel::pipeline::Session> _session;
  std::shared_ptr<zel::models::Statement> _statement;
  std::optional<QString> _pdf;
  QString _password;
  QString _nothing_read;
  bool _dirty = false;
  bool _allow_empty = false;
};

}  // namespace app::document
