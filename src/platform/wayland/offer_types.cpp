// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/wayland/offer_types.h"

#include "platform/wayland/own_text_types.h"

namespace wayland {
namespace {

// Best first. Senders write UTF-8 under the bare "text/plain" in practice;
// "STRING" is the one Latin-1 type X11 programs offer through XWayland.
const char* const kPreferred[] = {"text/plain;charset=utf-8", "UTF8_STRING", "text/plain", "TEXT", "STRING"};

// Parameters may come with a space after the ';', and a charset in either case.
bool SameType(QString a, const char* b) {
  a.remove(u' ');
  return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList OwnTextTypes() {
  QStringList types;
  for (const char* type : kOwnTextTypes) types << QLatin1String(type);
  return types;
}

QString BestTextType(const QStringList& offered) {
  for (const char* want : kPreferred) {
    for (const QString& type : offered) {
      if (SameType(type, want)) return type;
    }
  }
  return {};
}

QString DecodeText(const QString& type, const QByteArray& bytes) {
  if (SameType(type, "STRING")) return QString::fromLatin1(bytes);
  return QString::fromUtf8(bytes);
}

bool IsSecret(const QStringList& offered) { return offered.contains(QLatin1String(kSecretType)); }

}  // namespace wayland
