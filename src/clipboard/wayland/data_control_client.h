// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The clipboard of a Wayland seat through a data-control protocol
// (ext_data_control_v1, else zwlr_data_control_unstable_v1), on a connection
// and a thread of its own: it sees every selection change whether or not a
// window of ours has the keyboard focus, and sets the selection the same way.
// Another program's text is transferred only while reading, or when asked
// for by ReadSince; otherwise only the new selection and its time are noted.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

namespace wayland {

class DataControlClient : public QObject {
  Q_OBJECT

 public:
  enum class Protocol { None, Ext, Wlr };

  explicit DataControlClient(QObject* parent = nullptr);
  ~DataControlClient() override;

  // Connects to `display` (a socket name or absolute path; empty: $WAYLAND_DISPLAY)
  // and starts the thread. False when that fails; Reason() then says why.
  bool Start(const QString& display = {});
  // Stops the thread after it has sent a selection still waiting, and disconnects.
  void Stop();
  // False before Start, after Stop, and once the connection is lost.
  bool IsRunning() const;
  QString Reason() const { return reason_; }
  // The reason given once the compositor has gone, in words for the user.
  static QString ConnectionLost() { return QStringLiteral("Wayland の画面との接続が切れました。"); }
  Protocol Used() const { return protocol_; }

  // Makes `text` the selection; false when not running. Any thread.
  bool SetText(const QString& text);

  // The text of our latest selection while it is still the seat's, once a
  // pending SetText has reached the compositor; nullopt when another program
  // took the clipboard since, or no answer came within `deadline`.
  std::optional<QByteArray> OwnedText(std::chrono::milliseconds deadline);

  // While on, each selection another program makes from then on is read and
  // handed over by TextCopied; off, none is read. Off at first; may be set
  // before Start.
  void SetReading(bool on);
  // Turns reading on, and besides reads the current selection when another
  // program made it after `since` (while the client was running).
  void ReadSince(std::chrono::steady_clock::time_point since);

  // How long a source may go without writing before its read is given up,
  // and a paster without reading before our write to it is.
  void SetReadDeadline(int ms);

 signals:
  // Once per selection another program made while reading (and for a
  // ReadSince's catch-up), in order, from the client's thread: its text, or
  // "" when it holds no text. Secret-marked offers and our own are left out;
  // so is a read that missed its deadline.
  void TextCopied(const QString& text);
  // Another program asked for the text we put on the clipboard (a paste).
  void OwnTextRequested();

 private:
  struct Impl;
  std::unique_ptr<Impl> d_;
  QString reason_;
  Protocol protocol_ = Protocol::None;
  int readDeadlineMs_ = 1000;
  bool reading_ = false;
};

}  // namespace wayland
