// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_files/file_save.h"

#include "common/unique_fd.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace text_files {
namespace {

std::function<void(SavePoint, qint64)>& Probe() {
  static std::function<void(SavePoint, qint64)> probe;
  return probe;
}

void At(SavePoint point, qint64 done = 0) {
  if (Probe()) Probe()(point, done);
}

QString Native(const QString& path) { return QDir::toNativeSeparators(path); }

QString WriteFailure(const QString& path, const QString& reason) {
  return QStringLiteral("ファイル「%1」に保存できませんでした。\n%2").arg(Native(path), reason);
}

QString SystemReason(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

const QString kUnchanged = QStringLiteral("\nファイルは元の内容のままです。");

QString KeptIn(const QString& copy) { return QStringLiteral("\n元の内容は「%1」に残してあります。").arg(Native(copy)); }

QString ChangedMeanwhile(bool removed) {
  return removed ? QStringLiteral("保存の途中で、ほかのプログラムがファイルを削除しました。")
                 : QStringLiteral("保存の途中で、ほかのプログラムがファイルを置き換えました。");
}

// Pieces small enough that a test can stop a save between them.
constexpr qsizetype kPiece = qsizetype{1} << 20;

// 0, or the error that stopped the write.
int WriteAt(int fd, QByteArrayView bytes, std::optional<SavePoint> point = std::nullopt) {
  for (qsizetype done = 0; done < bytes.size();) {
    const auto size = static_cast<size_t>(std::min(bytes.size() - done, kPiece));
    const ssize_t written = ::pwrite(fd, bytes.data() + done, size, done);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return errno;
    if (written == 0) return ENOSPC;
    done += written;
    if (point) At(*point, done);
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

// Copies `size` bytes from the start of `from` to `to`; 0 or the error.
int CopyAt(int from, int to, qint64 size) {
  loff_t in = 0;
  loff_t out = 0;
  while (in < size) {
    const ssize_t copied =
        ::copy_file_range(from, &in, to, &out, static_cast<size_t>(std::min<qint64>(size - in, kPiece)), 0);
    if (copied < 0 && errno == EINTR) continue;
    if (copied < 0) return errno;
    if (copied == 0) return EIO;  // the file got shorter meanwhile
    At(SavePoint::CopyWriting, out);
  }
  return 0;
}

// A file that does not grow past the size limit must fail with EFBIG, not end the program.
void IgnoreFileSizeSignal() {
  struct sigaction current {};
  if (::sigaction(SIGXFSZ, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) std::signal(SIGXFSZ, SIG_IGN);
}

bool SameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// A new file of its own name in `folder`, read-write for us alone: the name
// is `base` (shortened to fit) with `tag` and a random part added.
struct Created {
  int fd = -1;
  QByteArray name;  // full path
  int error = 0;
};
Created CreateBeside(const QByteArray& folder, QByteArray base, const QByteArray& tag) {
  constexpr qsizetype kNameMax = NAME_MAX;
  const qsizetype room = kNameMax - tag.size() - 6;
  if (base.size() > room) {
    // Cut where a UTF-8 character starts: a name cut inside one does not
    // decode back to itself, and the copy could then not be found by its name.
    qsizetype cut = room;
    while (cut > 0 && (static_cast<uchar>(base[cut]) & 0xC0) == 0x80) --cut;
    base.truncate(cut);
  }
  QByteArray name = folder + '/' + base + tag + "XXXXXX";
  const int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return {-1, {}, errno};
  return {fd, name, 0};
}

void SyncFolder(const QByteArray& folder) {
  const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

QByteArray FolderOf(const QByteArray& path) {
  const qsizetype slash = path.lastIndexOf('/');
  return slash <= 0 ? QByteArray(slash == 0 ? "/" : ".") : path.left(slash);
}

QByteArray BaseOf(const QByteArray& path) { return path.mid(path.lastIndexOf('/') + 1); }

// Gives `fd` the extended attributes of the file at `path`, the ACL and
// security labels among them, and no others (a new file takes its folder's
// default ACL). False if one of them can't be read or set.
bool CopyAttributes(const QByteArray& path, int fd) {
  if (const ssize_t inherited = ::flistxattr(fd, nullptr, 0); inherited > 0) {
    std::vector<char> names(static_cast<size_t>(inherited));
    const ssize_t got = ::flistxattr(fd, names.data(), names.size());
    // Removal may be refused (a security label); the old file's value is set over it below.
    for (const char* name = names.data(); got > 0 && name < names.data() + got; name += std::strlen(name) + 1)
      ::fremovexattr(fd, name);
  }
  ssize_t size = ::llistxattr(path.constData(), nullptr, 0);
  if (size < 0) return errno == ENOTSUP;
  if (size == 0) return true;
  std::vector<char> names(static_cast<size_t>(size));
  size = ::llistxattr(path.constData(), names.data(), names.size());
  if (size < 0) return false;
  for (const char* name = names.data(); name < names.data() + size; name += std::strlen(name) + 1) {
    const ssize_t valueSize = ::lgetxattr(path.constData(), name, nullptr, 0);
    if (valueSize < 0) return false;
    std::vector<char> value(static_cast<size_t>(valueSize));
    const ssize_t got = ::lgetxattr(path.constData(), name, value.data(), value.size());
    if (got < 0 || ::fsetxattr(fd, name, value.data(), static_cast<size_t>(got), 0) != 0) return false;
  }
  return true;
}

// The temporary file and rename. Nothing when this file can't be replaced
// keeping what it is (the caller rewrites it in place then); the outcome
// otherwise, the old file untouched unless the save succeeded.
std::optional<SaveOutcome> Replace(const QString& path, const QByteArray& target, const struct stat& old,
                                   QByteArrayView bytes) {
  const uid_t us = ::geteuid();
  if (old.st_nlink != 1 || (us != 0 && old.st_uid != us)) return std::nullopt;
  // A file its mode keeps from us stays unwritten, as it would in place.
  if (::faccessat(AT_FDCWD, target.constData(), W_OK, AT_EACCESS) != 0) return std::nullopt;
  const QByteArray folder = FolderOf(target);
  Created temp = CreateBeside(folder, '.' + BaseOf(target), ".");
  if (temp.fd < 0) return std::nullopt;  // a folder we can't write, among others
  UniqueFd file(temp.fd);
  auto drop = [&] { ::unlink(temp.name.constData()); };
  // Owner first: a change of owner clears the set-id bits that the mode then sets.
  struct stat st {};
  if (::fstat(file.get(), &st) != 0 ||
      ((st.st_uid != old.st_uid || st.st_gid != old.st_gid) && ::fchown(file.get(), old.st_uid, old.st_gid) != 0) ||
      ::fchmod(file.get(), old.st_mode & 07777) != 0 || !CopyAttributes(target, file.get())) {
    drop();
    return std::nullopt;
  }
  const SaveOutcome failed{{}, SaveMethod::Replace, {}};
  auto fail = [&](int error) {
    drop();
    SaveOutcome outcome = failed;
    outcome.error = WriteFailure(path, SystemReason(error) + kUnchanged);
    return outcome;
  };
  int error = WriteAt(file.get(), bytes, SavePoint::TempWriting);
  if (error == 0 && ::fsync(file.get()) != 0) error = errno;
  if (error == 0) error = file.Close();
  if (error != 0) return fail(error);
  At(SavePoint::TempSynced);

  // Another program's file now under the name is theirs to keep.
  struct stat now {};
  const bool gone = ::lstat(target.constData(), &now) != 0;
  if (gone || !SameFile(now, old)) {
    drop();
    SaveOutcome outcome = failed;
    outcome.error = WriteFailure(path, ChangedMeanwhile(gone) + QStringLiteral("\nこの内容は保存していません。"));
    return outcome;
  }
  if (::rename(temp.name.constData(), target.constData()) != 0) {
    const int renameError = errno;
    // An immutable or append-only file, or one in a sticky folder that is not ours.
    if (renameError == EPERM || renameError == EACCES || renameError == EBUSY) {
      drop();
      return std::nullopt;
    }
    return fail(renameError);
  }
  At(SavePoint::Renamed);
  SyncFolder(folder);
  return SaveOutcome{{}, SaveMethod::Replace, {}};
}

// A synced copy of the old bytes, beside the file or else in the state folder;
// its name, or empty with the error. `old` holds the bytes where the file was
// read; otherwise they are copied from `fd`.
Created MakeCopy(const QByteArray& target, int fd, qint64 size, const std::optional<QByteArray>& old) {
  const auto makeIn = [&](const QByteArray& folder) -> Created {
    Created copy = CreateBeside(folder, BaseOf(target), ".taltrove-backup-");
    if (copy.fd < 0) return copy;
    int error = old ? WriteAt(copy.fd, *old, SavePoint::CopyWriting) : CopyAt(fd, copy.fd, size);
    if (error == 0 && ::fsync(copy.fd) != 0) error = errno;
    if (::close(copy.fd) != 0 && error == 0) error = errno;
    copy.fd = -1;
    if (error != 0) {
      ::unlink(copy.name.constData());
      return {-1, {}, error};
    }
    SyncFolder(folder);
    At(SavePoint::CopySynced);
    return copy;
  };
  Created copy = makeIn(FolderOf(target));
  if (!copy.name.isEmpty()) return copy;
  const QString state = StateFolder();
  if (!QDir().mkpath(state)) return copy;
  const QByteArray encoded = QFile::encodeName(state);
  ::chmod(encoded.constData(), 0700);  // the copies may hold what others must not read
  Created second = makeIn(encoded);
  return second.name.isEmpty() ? copy : second;
}

// Rewrites an existing file in place, so that it stays the same file: its
// other names, owner, mode, ACL and extended attributes stay, and a writable
// file in a folder that takes no new entries can be saved.
SaveOutcome RewriteInPlace(const QString& path, const QByteArray& target, const struct stat& before,
                           QByteArrayView bytes) {
  SaveOutcome outcome{{}, SaveMethod::InPlace, {}};
  int fd = ::open(target.constData(), O_RDWR | O_CLOEXEC);
  const bool readable = fd >= 0;
  if (fd < 0 && errno == EACCES) fd = ::open(target.constData(), O_WRONLY | O_CLOEXEC);  // write-only file
  if (fd < 0) {
    outcome.error = WriteFailure(path, SystemReason(errno) + kUnchanged);
    return outcome;
  }
  UniqueFd file(fd);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    outcome.error = WriteFailure(path, SystemReason(errno));
    return outcome;
  }
  if (!S_ISREG(st.st_mode)) {
    outcome.error = WriteFailure(path, QStringLiteral("通常のファイルではありません。"));
    return outcome;
  }
  if (!SameFile(st, before)) {
    outcome.error = WriteFailure(path, ChangedMeanwhile(false) + QStringLiteral("\nこの内容は保存していません。"));
    return outcome;
  }

  // Room for the new text first: on a full disk or past a quota the save
  // then fails before the file is touched. Where the file system can't
  // reserve, the old text is kept in memory to be put back instead.
  if (!bytes.isEmpty() && ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, bytes.size()) != 0) {
    const int error = errno;
    if (error != EOPNOTSUPP && error != ENOSYS && error != EINTR) {
      outcome.error = WriteFailure(path, SystemReason(error) + kUnchanged);
      return outcome;
    }
  }
  std::optional<QByteArray> old;
  if (readable && st.st_size <= qint64{512} * 1024 * 1024) old = ReadAt(fd, st.st_size);
  // A file we may write but not read can't be copied; it is rewritten as before.
  if (readable) {
    const Created copy = MakeCopy(target, fd, st.st_size, old);
    if (copy.name.isEmpty()) {
      outcome.error = WriteFailure(path, QStringLiteral("元の内容の控えを作れませんでした（%1）。").arg(SystemReason(copy.error)) +
                                             kUnchanged);
      return outcome;
    }
    outcome.copy = QFile::decodeName(copy.name);
  }

  int error = WriteAt(fd, bytes, SavePoint::Rewriting);
  if (error == 0 && ::ftruncate(fd, bytes.size()) != 0) error = errno;
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (error == 0) At(SavePoint::Rewritten);
  struct stat now {};
  const bool gone = ::stat(target.constData(), &now) != 0;
  const bool moved = gone || !SameFile(now, st);
  if (error == 0) error = file.Close();
  const QByteArray copyName = QFile::encodeName(outcome.copy);
  if (error == 0 && !moved) {
    if (!outcome.copy.isEmpty()) ::unlink(copyName.constData());
    outcome.copy.clear();
    return outcome;
  }
  if (error == 0) {
    // The text went into a file that no longer has the name.
    outcome.error = WriteFailure(path, ChangedMeanwhile(gone) + QStringLiteral("\nこの内容はその名前のファイルには保存されていません。") +
                                           (outcome.copy.isEmpty() ? QString() : KeptIn(outcome.copy)));
    return outcome;
  }

  const bool restored = old && file.get() >= 0 && WriteAt(file.get(), *old) == 0 &&
                        ::ftruncate(file.get(), old->size()) == 0 && ::fsync(file.get()) == 0;
  if (restored) {
    if (!outcome.copy.isEmpty()) ::unlink(copyName.constData());
    outcome.copy.clear();
    outcome.error = WriteFailure(path, SystemReason(error) + kUnchanged);
    return outcome;
  }
  outcome.error = WriteFailure(path, SystemReason(error) +
                                         QStringLiteral("\nファイルは途中までしか書かれていないおそれがあります。") +
                                         (outcome.copy.isEmpty() ? QString() : KeptIn(outcome.copy)));
  return outcome;
}

SaveOutcome SaveNew(const QString& path, QByteArrayView bytes) {
  SaveOutcome outcome{{}, SaveMethod::NewFile, {}};
  // A new file appears whole or not at all. No direct-write fallback: where
  // no temporary file can be made beside it, no file could be made anyway.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) {
    outcome.error = WriteFailure(path, file.errorString());
    return outcome;
  }
  // A short write carries no reason; the next attempt fails with it (a full
  // disk, the size limit). On failure the destructor throws the temporary away.
  for (qsizetype done = 0; done < bytes.size();) {
    const qint64 written = file.write(bytes.data() + done, bytes.size() - done);
    if (written <= 0) {
      outcome.error = WriteFailure(path, file.errorString());
      return outcome;
    }
    done += written;
  }
  if (!file.commit()) {
    outcome.error = WriteFailure(path, file.errorString());
    return outcome;
  }
  SyncFolder(FolderOf(QFile::encodeName(QFileInfo(path).absoluteFilePath())));
  return outcome;
}

}  // namespace

QString StateFolder() {
  QString base = QFile::decodeName(qgetenv("XDG_STATE_HOME"));
  if (base.isEmpty() || QDir::isRelativePath(base)) base = QDir::homePath() + QStringLiteral("/.local/state");
  return base + QStringLiteral("/taltrove");
}

void SetSaveProbe(std::function<void(SavePoint, qint64)> probe) { Probe() = std::move(probe); }

SaveOutcome SaveFile(const QString& path, QByteArrayView bytes) {
  IgnoreFileSizeSignal();
  const QByteArray name = QFile::encodeName(path);
  struct stat st {};
  if (::stat(name.constData(), &st) != 0) {
    if (errno == ENOENT) return SaveNew(path, bytes);
    return {WriteFailure(path, SystemReason(errno)), SaveMethod::NewFile, {}};
  }
  // Replacing a folder, device or pipe with a file would destroy something that is not a document.
  if (S_ISDIR(st.st_mode)) return {WriteFailure(path, QStringLiteral("ファイルではなくフォルダーです。")), SaveMethod::InPlace, {}};
  if (!S_ISREG(st.st_mode)) return {WriteFailure(path, QStringLiteral("通常のファイルではありません。")), SaveMethod::InPlace, {}};
  // A symbolic link stays; the file it leads to is saved.
  QByteArray target = name;
  if (char* real = ::realpath(name.constData(), nullptr)) {
    target = real;
    std::free(real);
  }
  if (std::optional<SaveOutcome> replaced = Replace(path, target, st, bytes)) return *std::move(replaced);
  return RewriteInPlace(path, target, st, bytes);
}

}  // namespace text_files
