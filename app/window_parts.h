#pragma once

// The open statement, the window's services and its areas by name, for the
// headers of areas that hold references to them.
namespace app::document {
class Document;
}
namespace app::services {
class JobGate;
class JobRunner;
class Notices;
class Opener;
class Preferences;
class Shell;
}  // namespace app::services
namespace app::tally_session {
class TallySession;
}
namespace app::opening {
class Opening;
}
namespace app::drafts {
class Drafts;
}
namespace app::posting {
class Posting;
}
namespace app::line_actions {
class LineActions;
}
namespace app::register_commands {
class RegisterCommands;
}
namespace app::statement_page {
class LineTable;
class StatementView;
}  // namespace app::statement_page
