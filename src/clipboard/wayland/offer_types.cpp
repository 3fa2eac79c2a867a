// SPDX-License-Identifier: GPL-3.0-or-later
#include "clipboard/wayland/offer_types.h"

#include "common/clipboard_types.h"

#include <string_view>

namespace wayland {
namespace {

// QLatin1String only views the bytes, so `name` must outlive the result.
QLatin1String Latin1(std::string_view name) { return QLatin1String(name.data(), static_cast<qsizetype>(name.size())); }

// Parameters may come with a space after the ';', and a charset in either case.
bool SameType(QString a, std::string_view b) {
  // Spaces are removed from the offered type only, so "text/plain; charset=utf-8" equals
  // "text/plain;charset=utf-8".
  a.remove(u' ');
  return a.compare(Latin1(b), Qt::CaseInsensitive) == 0;
}

}  // namespace

QStringList OwnTextTypes() {
  QStringList types;
  for (std::string_view type : clipboard_types::kWaylandOffered) types << Latin1(type);
  return types;
}

QString BestTextType(const QStringList& offered) {
  // The outer loop follows our read order, so our preference wins over the order of the offer. The
  // type is returned as the offer spelled it.
  for (std::string_view want : clipboard_types::kWaylandReadOrder) {
    for (const QString& type : offered) {
      if (SameType(type, want)) return type;
    }
  }
  return {};
}

QString DecodeText(const QString& type, const QByteArray& bytes) {
  // Only kString is decoded as Latin-1; every other type is decoded as UTF-8.
  if (SameType(type, clipboard_types::kString)) return QString::fromLatin1(bytes);
  return QString::fromUtf8(bytes);
}

}  // namespace wayland
