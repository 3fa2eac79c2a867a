// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Which of the types a clipboard offer lists the watch reads, and how.

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace wayland {

// The types our own offers carry besides the marker, best first.
QStringList OwnTextTypes();

// The text type to ask for, or an empty string when the offer has no text.
QString BestTextType(const QStringList& offered);

// The bytes received for `type` as text.
QString DecodeText(const QString& type, const QByteArray& bytes);

}  // namespace wayland
