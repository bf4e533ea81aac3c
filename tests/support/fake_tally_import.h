#pragma once
// How the fake TallyPrime takes "Import Data" requests into its books.
#include <QString>

#include "tests/support/fake_tally.h"

namespace test_support {

// The content of the first element `tag` (attributes allowed), as written.
QString first_text(const QString& body, const QString& tag);
// The five XML entities and the numeric apostrophe back to characters.
QString xml_unescape(QString text);
FakeReply xml_reply(const QString& text);

// Applies the messages of one import (the `nth` of the run) to the company and
// answers as TallyPrime does: CREATED, ALTERED, ERRORS, EXCEPTIONS and one
// LINEERROR per refused message.
FakeReply import_data(FakeCompany& company, const QString& body, int nth, const ImportFaults& faults);

}  // namespace test_support
