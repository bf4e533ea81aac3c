#pragma once
// Writing Tally-style XML for the fake TallyPrime and for generated replies.
#include <QByteArray>
#include <QString>
#include <vector>

#include "tests/support/fake_tally.h"

namespace test_support {

// Collects reply text. Values go through text(), which escapes them as Tally
// does and, when asked, wraps them in the control characters Tally sometimes
// emits ("&#4;" and raw ones), which readers must drop.
class XmlOut {
 public:
  explicit XmlOut(bool inject_controls = false) : inject_(inject_controls) {}
  void raw(const QString& markup) { out_ += markup; }
  void text(const QString& value);
  const QString& result() const { return out_; }

 private:
  bool inject_;
  QString out_;
};

// One VOUCHER element as Tally exports it (indented, CRLF line ends).
void write_voucher(XmlOut& x, const FakeVoucher& v, bool with_lines);

// A whole Day Book reply: the "Day Book" report form (TALLYMESSAGE wrappers)
// or the collection form, as UTF-8.
QByteArray daybook_xml(const std::vector<FakeVoucher>& vouchers, const QString& company, bool report_form,
                       bool with_lines, bool inject_controls);

}  // namespace test_support
