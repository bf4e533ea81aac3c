#pragma once
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "app/posting/posting_stall.h"
#include "app/window_parts.h"
#include "zel/statement/models.h"

namespace zel::pipeline {
struct Session;
}
namespace app::dialogs {
struct CheckItem;
}
namespace app::diag {
class Usage;
}

// Posting owns what happens between "Post to Tally" and the result: the check
// before posting, the post confirmation, the posting run on a worker, the
// result and the register marks it leaves, and the lines Tally never answered
// for. It also writes the files the user takes out instead (the workbook, the
// Tally import files, the error report). It offers the operations the window's
// commands call, and says whether a check or a run is under way.
// The open statement is read and changed through its document; its rows, the
// top bar and the other areas are the ones given at construction.
namespace app::posting {

struct PostOutcome;

class Posting {
 public:
  // A row, by identity, to why the pre-post check holds it back.
  using HeldRows = std::map<const zel::models::Match*, QString>;

  // `rematch` matches the open statement with Tally again (the opening area's work).
  Posting(document::Document& document, services::Preferences& prefs, const services::Notices& notices,
      const services::Opener& opener, services::Shell& shell, diag::Usage& usage, services::JobGate& job_gate,
      tally_session::TallySession& tally, std::function<void()> rematch, statement_page::StatementView& statement_view,
      statement_page::LineTable& line_table, drafts::Drafts& drafts)
      : _document(document), _prefs(prefs), _notices(notices), _opener(opener), _shell(shell), _usage(usage),
        _job_gate(job_gate), _tally(tally), _rematch(std::move(rematch)), _statement_view(statement_view),
        _line_table(line_table), _drafts(drafts) {}

  // The rows of `rows` that posting would send or that Tally already holds.
  std::vector<zel::models::Match*> _postable(const std::vector<zel::models::Match*>& rows) const;
  // The session's new vouchers that a post would send now.
  std::vector<zel::models::Match*> _eligible(zel::pipeline::Session& s) const;
  void post_selected();
  // Checks with Tally, confirms and posts; `only` limits it to those lines.
  void do_post(std::optional<std::set<int>> only = std::nullopt);
  // What needs attention before posting `s` (`posting`: the findings of a post, not of the Error report).
  std::vector<dialogs::CheckItem> check_items(const zel::pipeline::Session& s, const HeldRows& held = {},
                                              const std::optional<std::set<int>>& scope = std::nullopt,
                                              bool posting = false) const;
  void show_check_report();
  void _post_done(const PostOutcome& outcome);
  // Settles the lines Tally may or may not hold against a fresh reading of
  // Tally; false when the reading did not reach Tally (they stay unsettled).
  // A reading that contradicts what is known to be in Tally settles nothing
  // either; both are told.
  bool _settle_unconfirmed(const zel::pipeline::Session& fresh);

  void export_report();  // the tool "t_excel"
  void save_xml();
  void error_report();

  // A pre-post check or a posting run holds the gate: closing must wait.
  bool busy() const { return _posting; }

 private:
  void _post_confirmed(std::shared_ptr<zel::pipeline::Session> s);
  // Line keys Tally is known to hold: lines marked posted, lines whose voucher
  // Tally acknowledged, and the markers `before` (a reading of Tally) showed.
  QSet<QString> _known_in_tally(const zel::pipeline::Session* before) const;
  // Marks the lines of `keys` posted and records them; the sentence for the
  // user when the register could not be written, else empty.
  QString _mark_in_tally(const zel::pipeline::Session& s, const QStringList& keys);

  document::Document& _document;
  services::Preferences& _prefs;
  const services::Notices& _notices;
  const services::Opener& _opener;
  services::Shell& _shell;
  diag::Usage& _usage;
  services::JobGate& _job_gate;
  tally_session::TallySession& _tally;
  std::function<void()> _rematch;
  statement_page::StatementView& _statement_view;
  statement_page::LineTable& _line_table;
  drafts::Drafts& _drafts;
  bool _posting = false;
  StallWatch _stall;  // the running post's requests to Tally
  // Of the lines not confirmed, those whose voucher Tally's import reply
  // counted as created: a reading that shows none of them is not believed.
  QSet<QString> _acknowledged;
};

}  // namespace app::posting
