// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_files/text_file_io.h"

#include "common/box_text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTextDocument>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace text_files {
namespace {

QString ReadFailure(const QString& path, const QString& reason) {
  return QStringLiteral("ファイル「%1」を開けませんでした。\n%2").arg(QDir::toNativeSeparators(path), reason);
}

QString WriteFailure(const QString& path, const QString& reason) {
  return QStringLiteral("ファイル「%1」に保存できませんでした。\n%2").arg(QDir::toNativeSeparators(path), reason);
}

// The reason a name that is not a normal file can't be used.
QString NotAFile(const QFileInfo& info) {
  if (!info.exists()) return QStringLiteral("ファイルが見つかりません。");
  if (info.isDir()) return QStringLiteral("ファイルではなくフォルダーです。");
  return QStringLiteral("通常のファイルではありません。");
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int get() const { return fd_; }
  // The close's own error: some file systems report a failed write only here.
  int Close() {
    const int result = ::close(std::exchange(fd_, -1));
    return result == 0 ? 0 : errno;
  }

 private:
  int fd_;
};

// 0, or the error that stopped the write.
int WriteAt(int fd, QByteArrayView bytes) {
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t written = ::pwrite(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    done += written;
  }
  return 0;
}

// The whole file, or nothing when it can't be read.
std::optional<QByteArray> ReadAt(int fd, qint64 size) {
  QByteArray bytes(size, Qt::Uninitialized);
  for (qsizetype done = 0; done < bytes.size();) {
    const ssize_t got = ::pread(fd, bytes.data() + done, static_cast<size_t>(bytes.size() - done), done);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += got;
  }
  return bytes;
}

const QString kUnchanged = QStringLiteral("\nファイルは元の内容のままです。");

// Rewrites an existing file in place, so that it stays the same file: its
// other names (hard links), owner, mode, ACL and extended attributes stay,
// and a writable file in a folder that takes no new entries can be saved.
QString WriteInPlace(const QString& path, QByteArrayView bytes) {
  const QByteArray name = QFile::encodeName(path);
  int fd = ::open(name.constData(), O_RDWR | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC);  // write-only file
  if (fd < 0) return WriteFailure(path, SystemReason(errno));
  FileDescriptor file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) return WriteFailure(path, SystemReason(errno));
  if (!S_ISREG(st.st_mode)) return WriteFailure(path, QStringLiteral("通常のファイルではありません。"));

  // Room for the new text first: on a full disk or past a quota the save
  // then fails before the file is touched. Where the file system can't
  // reserve, the old text is kept in memory to be put back instead.
  if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0) {
    const int error = errno;
    if (error != EOPNOTSUPP && error != ENOSYS && error != EINTR)
      return WriteFailure(path, SystemReason(error) + kUnchanged);
  }
  std::optional<QByteArray> old;
  if (readable && st.st_size <= kMaxFileBytes) old = ReadAt(fd, st.st_size);

  int error = WriteAt(fd, bytes);
  if (error == 0 && ::ftruncate(fd, bytes.size()) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) error = file.Close();
  if (error == 0) return {};

  const bool restored = old && file.get() >= 0 && WriteAt(file.get(), *old) == 0 &&
                        ::ftruncate(file.get(), old->size()) == 0 && ::fsync(file.get()) == 0;
  return WriteFailure(path, SystemReason(error) +
                                (restored ? kUnchanged : QStringLiteral("\nファイルは途中までしか書かれていないおそれがあります。")));
}

QString Describe(char32_t c) {
  const QString code = QStringLiteral("U+%1").arg(QString::number(c, 16).toUpper().rightJustified(4, u'0'));
  const bool shown = QChar::isPrint(c) && !QChar::isSurrogate(c);
  return shown ? QStringLiteral("「%1」(%2)").arg(QString::fromUcs4(&c, 1), code) : code;
}

}  // namespace

ReadResult ReadWhole(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return {std::nullopt, ReadFailure(path, NotAFile(info))};
  if (info.isHidden()) return {std::nullopt, ReadFailure(path, QStringLiteral("隠しファイルは開けません。"))};
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {std::nullopt, ReadFailure(path, file.errorString())};
  if (file.size() > kMaxFileBytes) {
    return {std::nullopt, ReadFailure(path, QStringLiteral("ファイルが大きすぎます（%1 MB まで開けます）。")
                                                 .arg(kMaxFileBytes / (1024 * 1024)))};
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return {std::nullopt, ReadFailure(path, file.errorString())};
  return {cp932::Decode(bytes).text, {}};
}

QString DocumentText(const QTextDocument& document) {
  // The raw text, not toPlainText(): that one also turns no-break spaces into spaces.
  return box_text::Outgoing(document.toRawText());
}

QString UnencodableQuestion(QStringView text, const std::vector<cp932::Unencodable>& unencodable) {
  constexpr std::size_t kListed = 5;
  QString list;
  qsizetype line = 1;
  qsizetype counted = 0;  // text before this offset has its line breaks in `line`
  for (std::size_t i = 0; i < unencodable.size() && i < kListed; ++i) {
    const qsizetype at = unencodable[i].position;
    line += text.mid(counted, at - counted).count(u'\n');
    counted = at;
    list += QStringLiteral("\n　%1 行目: %2").arg(QString::number(line), Describe(unencodable[i].character));
  }
  if (unencodable.size() > kListed) list += QStringLiteral("\n　ほか %1 個").arg(unencodable.size() - kListed);
  return QStringLiteral("Shift_JIS（コードページ 932）で書けない文字が %1 個あります。%2\n\n"
                        "これらの文字を「?」に置き換えて保存しますか?")
      .arg(QString::number(unencodable.size()), list);
}

QString WriteWhole(const QString& path, QByteArrayView bytes) {
  const QFileInfo info(path);
  // Replacing a folder, device or pipe with a file would destroy something that is not a document.
  if (info.exists() && !info.isFile()) return WriteFailure(path, NotAFile(info));
  if (info.exists()) return WriteInPlace(path, bytes);
  // A new file appears whole or not at all. No direct-write fallback: where
  // no temporary file can be made beside it, no file could be made anyway.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return WriteFailure(path, file.errorString());
  // A short write carries no reason; the next attempt fails with it (a full
  // disk, the size limit). On failure the destructor throws the temporary away.
  for (qsizetype done = 0; done < bytes.size();) {
    const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
    if (written <= 0) return WriteFailure(path, file.errorString());
    done += written;
  }
  if (!file.commit()) return WriteFailure(path, file.errorString());
  return {};
}

}  // namespace text_files
