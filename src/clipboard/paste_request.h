// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// One request another program made for the text this program put on the
// clipboard, as the desktop clipboard saw it: what the paste detector needs.

#include <QtGlobal>

namespace clipboard {

struct PasteRequest {
  qint64 at = 0;              // when it arrived, on the clock of DesktopClipboard::NowMs
  quint32 client = 0;         // the asking client; 0 when unknown
  quint32 activeClient = 0;   // the client of the active window then; 0 when unknown
  bool text = false;          // asks for the text itself, not a list of forms or a timestamp
  quint32 process = 0;        // the asking client's process; 0 when unknown
  quint32 activeProcess = 0;  // the process of the active window then; 0 when unknown
};

}  // namespace clipboard
