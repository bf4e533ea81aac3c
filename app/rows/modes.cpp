/*
 * Turns a statement narration into a payment mode label by trying an ordered table of regular
 * expressions and stopping at the first that matches. The table is compiled once, on first use,
 * and shared by later calls.
 */
#include "app/rows/modes.h"

#include "zel/pycompat/pyre.h"

namespace app::rows {

const std::vector<Mode>& MODES() {
  namespace re = zel::pyre;
  // Row order decides between overlapping patterns: "DEBIT CARD FEE" fits both Charges and Card,
  // and is labelled Charges because that row comes first. Moving a row can therefore relabel
  // lines.
  static const std::vector<Mode> modes = {
      {QStringLiteral("Charges"),
       re::compile(QStringLiteral(R"(\bCHA?R?GE?S?\b|\bCHGS?\b|SMS ALERT|COMMISSION|ANNUAL FEE|MIN BAL|DEBIT CARD FEE|^TXN/)"))},
      {QStringLiteral("Interest"), re::compile(QStringLiteral(R"(\bINT(EREST)?\b.*\b(CR|PD|PAID|CREDIT)|INTEREST|SB ?INT)"))},
      {QStringLiteral("UPI"), re::compile(QStringLiteral(R"(\bUPI\b|UPIOUT|UPI/|@OK|@YBL|@PAYTM|@IBL)"))},
      {QStringLiteral("IMPS"), re::compile(QStringLiteral(R"(\bIMPS|MMT/|MOBFT|IMPSAR|P2A)"))},
      {QStringLiteral("NEFT"), re::compile(QStringLiteral(R"(\bNEFT|NFT|N-?\d{2}/)"))},
      {QStringLiteral("RTGS"), re::compile(QStringLiteral(R"(\bRTGS|RTG/)"))},
      {QStringLiteral("Cheque"), re::compile(QStringLiteral(R"(\bCHQ|CHEQUE|\bCLG\b|CTS|MICR|INWARD)"))},
      {QStringLiteral("ATM / cash"),
       re::compile(QStringLiteral(R"(\bATM|\bATW|CASH ?WDL|CASH WITHDRAWAL|CASH DEP|BY CASH|\bCDM\b|\bSELF\b)"))},
      {QStringLiteral("Card"), re::compile(QStringLiteral(R"(\bPOS\b|ECOM|DEBIT CARD|\bVPS\b|\bVIN\b)"))},
      {QStringLiteral("Tax"), re::compile(QStringLiteral(R"(GST|CBDT|CPIN|TDS|CHALLAN|KARUVOOLAM)"))},
      {QStringLiteral("Transfer"),
       re::compile(QStringLiteral(R"(\bTRF\b|TRANSFER|\bTO A/C|\bBY A/C|FT-|\bIFT\b|ETXN|NETBANK|\bINB)"))},
  };
  return modes;
}

QString txn_mode(const QString& narration) {
  if (narration.isEmpty()) return {};
  // The patterns spell their letters in capitals, so "upi/123" is found only after this step turns
  // it into "UPI/123".
  const QString text = narration.toUpper();
  for (const auto& mode : MODES())
    if (zel::pyre::search(mode.pattern, text)) return mode.label;
  return {};
}

}  // namespace app::rows
