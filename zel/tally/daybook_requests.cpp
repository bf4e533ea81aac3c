// The Day Book request styles: the same question (the vouchers of this
// company between two dates) in the six forms TallyPrime installations answer.
#include "zel/tally/client.h"

namespace zel::tally {

// Each style pairs a name with a captureless lambda that forwards the two dates to a request
// builder of the client passed in and fixes its flags: "collection_native" calls req_collection
// with iso false and native true. Where a lambda passes the dates alone, the defaults declared
// with the builder apply. The count is part of the array's type, so a seventh style needs the
// declaration in the class changed as well.
const std::array<TallyClient::Method, 6> TallyClient::METHODS = {{
    {QStringLiteral("daybook_prime"),
     [](const TallyClient& c, const QDate& frm, const QDate& to) { return c.req_daybook_prime(frm, to); }},
    {QStringLiteral("daybook_legacy"),
     [](const TallyClient& c, const QDate& frm, const QDate& to) { return c.req_daybook_legacy(frm, to); }},
    {QStringLiteral("collection_fetch"),
     [](const TallyClient& c, const QDate& frm, const QDate& to) { return c.req_collection(frm, to); }},
    {QStringLiteral("collection_native"),
     [](const TallyClient& c, const QDate& frm, const QDate& to) { return c.req_collection(frm, to, false, true); }},
    {QStringLiteral("daybook_prime_isodate"),
     [](const TallyClient& c, const QDate& frm, const QDate& to) { return c.req_daybook_prime(frm, to, true); }},
    {QStringLiteral("collection_fetch_isodate"),
     [](const TallyClient& c, const QDate& frm, const QDate& to) { return c.req_collection(frm, to, true); }},
}};

// iso reaches static_raw alone; the envelope around it stays the same. Of the three builders only
// this one hands static_raw the EXPLODEFLAG element.
QString TallyClient::req_daybook_prime(const QDate& frm, const QDate& to, bool iso) const {
  return QStringLiteral(
             "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Data</TYPE><ID>Day Book</ID>"
             "</HEADER><BODY><DESC>") +
         static_raw(frm, to, iso, QStringLiteral("<EXPLODEFLAG>Yes</EXPLODEFLAG>")) +
         QStringLiteral("</DESC></BODY></ENVELOPE>");
}

// The report is named by REPORTNAME inside REQUESTDESC here, where the other builders name theirs
// by TYPE and ID in the header.
QString TallyClient::req_daybook_legacy(const QDate& frm, const QDate& to, bool iso) const {
  return QStringLiteral(
             "<ENVELOPE><HEADER><TALLYREQUEST>Export Data</TALLYREQUEST></HEADER><BODY><EXPORTDATA><REQUESTDESC>"
             "<REPORTNAME>Day Book</REPORTNAME>") +
         static_raw(frm, to, iso) + QStringLiteral("</REQUESTDESC></EXPORTDATA></BODY></ENVELOPE>");
}

// The ID in the header and the NAME of the COLLECTION must stay the same text, since the request
// asks by ID for the collection that its own TDL defines.
QString TallyClient::req_collection(const QDate& frm, const QDate& to, bool iso, bool native) const {
  const QString lists = QStringLiteral(
      "AllLedgerEntries.*, AllLedgerEntries.BankAllocations.*, LedgerEntries.*, LedgerEntries.BankAllocations.*");
  // With native set, the "*" moves out of FETCH into a NATIVEMETHOD element; the ledger and bank
  // allocation lists are fetched by name either way.
  const QString fetch = native ? QStringLiteral("<NATIVEMETHOD>*</NATIVEMETHOD><FETCH>") + lists + QStringLiteral("</FETCH>")
                               : QStringLiteral("<FETCH>*, ") + lists + QStringLiteral("</FETCH>");
  return QStringLiteral(
             "<ENVELOPE><HEADER><VERSION>1</VERSION><TALLYREQUEST>Export</TALLYREQUEST><TYPE>Collection</TYPE>"
             "<ID>ZELVouchers</ID></HEADER><BODY><DESC>") +
         static_raw(frm, to, iso) +
         QStringLiteral("<TDL><TDLMESSAGE><COLLECTION NAME=\"ZELVouchers\" ISMODIFY=\"No\"><TYPE>Voucher</TYPE>") + fetch +
         QStringLiteral("</COLLECTION></TDLMESSAGE></TDL></DESC></BODY></ENVELOPE>");
}

}  // namespace zel::tally
