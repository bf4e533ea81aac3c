/*
 * Hands out the values compiled into this build and derives from them the support wording and the
 * name of this computer. Each macro falls back to an empty string, so callers must expect empty
 * results. The computer's name comes from the build when it sets one, else from a keyed digest of
 * the platform's id.
 */
#include "app/installation/deployment.h"

#include <QMessageAuthenticationCode>
#include <QSysInfo>

// The definitions come from app/CMakeLists.txt; a build without them gets
// empty values.
#ifndef KORVANE_SUPPORT_SERVER
#define KORVANE_SUPPORT_SERVER ""
#endif
#ifndef KORVANE_RESET_PUBLIC_KEY_HEX
#define KORVANE_RESET_PUBLIC_KEY_HEX ""
#endif
#ifndef KORVANE_INSTALLATION_ID
#define KORVANE_INSTALLATION_ID ""
#endif
#ifndef KORVANE_CONTACT_HINT
#define KORVANE_CONTACT_HINT ""
#endif
#ifndef KORVANE_FIRST_START_PASSWORD
#define KORVANE_FIRST_START_PASSWORD ""
#endif
#ifndef KORVANE_COMPANY
#define KORVANE_COMPANY ""
#endif
#ifndef KORVANE_SUPPORT_EMAIL
#define KORVANE_SUPPORT_EMAIL ""
#endif
#ifndef KORVANE_SUPPORT_PHONE
#define KORVANE_SUPPORT_PHONE ""
#endif

namespace app::deployment {

QString support_server() { return QString::fromUtf8(KORVANE_SUPPORT_SERVER); }
QString public_key_hex() { return QString::fromUtf8(KORVANE_RESET_PUBLIC_KEY_HEX); }
QString installation_id() { return QString::fromUtf8(KORVANE_INSTALLATION_ID); }
QString contact_hint() { return QString::fromUtf8(KORVANE_CONTACT_HINT); }
QString first_start_password() { return QString::fromUtf8(KORVANE_FIRST_START_PASSWORD); }
QString company() { return QString::fromUtf8(KORVANE_COMPANY); }
QString support_email() { return QString::fromUtf8(KORVANE_SUPPORT_EMAIL); }
QString support_phone() { return QString::fromUtf8(KORVANE_SUPPORT_PHONE); }

// The phone number goes first here, while support_reach names the e-mail address first.
QString support_contact() {
  const QString phone = support_phone();
  return phone.isEmpty() ? support_email() : phone;
}

QString support_reach() {
  const QString email = support_email(), phone = support_phone();
  if (email.isEmpty()) return phone.isEmpty() ? QString() : QStringLiteral("WhatsApp ") + phone;
  return phone.isEmpty() ? email : email + QStringLiteral(" or WhatsApp ") + phone;
}

QString machine_stand_in(const QByteArray& platform_id) {
  // Trimming keeps a trailing line break in the platform's id from changing the digest.
  const QByteArray id = platform_id.trimmed();
  if (id.isEmpty()) return {};
  const QByteArray digest =
      QMessageAuthenticationCode::hash(QByteArrayLiteral("korvane password reset"), id, QCryptographicHash::Sha256);
  // Keeps the first 16 of the 64 hex digits, which is 8 of the digest's 32 bytes. Changing the key
  // text, the length or the upper case would give every computer a different name.
  return QString::fromLatin1(digest.toHex().left(16).toUpper());
}

QString machine_id() {
  const QString built = installation_id();
  // The build's text is returned as it stands, without the digest.
  if (!built.isEmpty()) return built;
  // /etc/machine-id on Linux, the registry's MachineGuid on Windows.
  return machine_stand_in(QSysInfo::machineUniqueId());
}

}  // namespace app::deployment
