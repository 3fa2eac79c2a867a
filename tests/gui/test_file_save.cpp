// SPDX-License-Identifier: GPL-3.0-or-later
// Saving over files of every kind, in a helper process that can run as an
// ordinary user, be held at a named point and killed there, or meet a file
// size limit. Whatever happens, the name holds the whole old or the whole new
// text, or the old bytes are whole in the copy that was made first.

#include "file_support.h"
#include "text_files/file_save.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <grp.h>
#include <optional>
#include <poll.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using file_support::Read;
using file_support::Write;
using text_files::SaveMethod;
using text_files::SavePoint;

namespace {

constexpr uid_t kNobody = 65534;
constexpr gid_t kNogroup = 65534;

QByteArray Name(const QString& path) { return QFile::encodeName(path); }

bool Succeeds(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  return p.waitForFinished() && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

QString Output(const QString& program, const QStringList& args) {
  QProcess p;
  p.start(program, args);
  p.waitForFinished();
  return QString::fromLocal8Bit(p.readAllStandardOutput());
}

struct stat Stat(const QString& path) {
  struct stat st {};
  ::stat(Name(path).constData(), &st);
  return st;
}

// Lines of text, `megabytes` long, that differ between `tag`s.
QByteArray Lines(const char* tag, int megabytes) {
  QByteArray bytes;
  for (int i = 0; bytes.size() < megabytes * (1 << 20); ++i) bytes += tag + QByteArray::number(i) + "\r\n";
  return bytes;
}

// Every copy of old bytes that saves left in `folder`.
QStringList Copies(const QString& folder) {
  QStringList copies;
  for (const QString& name : QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System))
    if (name.contains(QStringLiteral(".taltrove-backup-"))) copies << QDir(folder).filePath(name);
  return copies;
}

QStringList Entries(const QString& folder) {
  return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

struct Stop {
  SavePoint point;
  qint64 after = 0;  // bytes written at a writing point
};

struct Run {
  bool exited = false;  // true: ended by itself, not by a signal
  int signal = 0;
  bool stopped = false;  // reached the stop and was killed there
  int method = -1;
  QString copy;
  QString error;
};

// Saves in a child process, as `nobody` where asked, with the state folder
// `state`, a file size limit if `sizeLimit` >= 0, and SIGXFSZ at its default.
// With a stop, the child is killed with SIGKILL as soon as it gets there.
// `probe`, if any, runs in the child at every point instead.
Run SaveInChild(const QString& path, const QByteArray& bytes, const QString& state, bool asNobody,
                std::optional<Stop> stop = std::nullopt, qint64 sizeLimit = -1,
                std::function<void(SavePoint, qint64)> probe = {}) {
  Run run;
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) return run;
  const pid_t pid = ::fork();
  if (pid < 0) return run;
  if (pid == 0) {
    ::close(fds[0]);
    const int out = fds[1];
    ::setenv("XDG_STATE_HOME", Name(state).constData(), 1);
    if (asNobody && (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)) ::_exit(3);
    if (sizeLimit >= 0) {
      const rlimit limit{static_cast<rlim_t>(sizeLimit), static_cast<rlim_t>(sizeLimit)};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(4);
    }
    std::signal(SIGXFSZ, SIG_DFL);
    if (probe) text_files::SetSaveProbe(probe);
    if (stop) {
      text_files::SetSaveProbe([out, stop](SavePoint point, qint64 done) {
        if (point != stop->point || done < stop->after) return;
        if (::write(out, "S", 1) != 1) ::_exit(5);
        for (;;) ::pause();
      });
    }
    const text_files::SaveOutcome outcome = text_files::SaveFile(path, bytes);
    const QByteArray report = "R" + QByteArray::number(static_cast<int>(outcome.method)) + '\n' + outcome.copy.toUtf8() +
                              '\n' + outcome.error.toUtf8();
    for (qsizetype done = 0; done < report.size();) {
      const ssize_t n = ::write(out, report.constData() + done, static_cast<size_t>(report.size() - done));
      if (n <= 0) ::_exit(6);
      done += n;
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  QByteArray got;
  for (;;) {
    pollfd p{fds[0], POLLIN, 0};
    if (::poll(&p, 1, 60000) <= 0) break;  // a child that hangs fails the test
    char buffer[4096];
    const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, n);
    if (got.startsWith('S')) {
      run.stopped = true;
      break;
    }
  }
  ::close(fds[0]);
  ::kill(pid, SIGKILL);  // the crash, or the end of a child that hangs
  int status = 0;
  ::waitpid(pid, &status, 0);
  run.exited = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  run.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (!run.stopped && got.startsWith('R')) {
    const QByteArray body = got.mid(1);
    const qsizetype first = body.indexOf('\n');
    const qsizetype second = body.indexOf('\n', first + 1);
    run.method = body.left(first).toInt();
    run.copy = QString::fromUtf8(body.mid(first + 1, second - first - 1));
    run.error = QString::fromUtf8(body.mid(second + 1));  // may span lines
  }
  return run;
}

QString Failure(const QString& path, const QString& rest) {
  return QStringLiteral("ファイル「%1」に保存できませんでした。\n%2").arg(path, rest);
}
QString System(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

// The kinds of file a save meets.
enum class Kind {
  Ordinary,
  Symlink,
  HardLinked,
  Attributes,
  Acl,
  OthersFileAsRoot,
  ReadOnlyFolder,
  ImmutableFolder,
  OthersWritableFile,
  WriteOnlyOwnFile,
  WriteOnlyOthersFile,
  MountedFile,
  ReadOnlyOwnFile,
  DefaultAclFolder,
  OtherGroup,
};

// A folder with a file of the given kind (`file.txt` unless named), and what the kind needs.
struct Scene {
  QTemporaryDir dir;
  QTemporaryDir stateHome;
  QString folder;
  QString path;        // the name the user saves to
  QString file;        // the file that gets the bytes (a link's target)
  QString otherName;   // a second name, where there is one
  QString unlock;      // an immutable folder to unlock afterwards
  QString unmount;     // a file mounted over the name
  bool asNobody = false;
  QString aclBefore;
  QStringList attributes;  // extended attributes set on the file
  QString skip;            // why this kind can't be made here

  QString State() const { return stateHome.filePath(QStringLiteral("taltrove")); }

  ~Scene() {
    if (!unlock.isEmpty()) Succeeds(QStringLiteral("chattr"), {QStringLiteral("-i"), unlock});
    if (!unmount.isEmpty()) Succeeds(QStringLiteral("umount"), {unmount});
  }

  bool Make(Kind kind, const QByteArray& old, const QString& fileName = QStringLiteral("file.txt")) {
    folder = dir.filePath(QStringLiteral("folder"));
    path = file = folder + u'/' + fileName;
    if (!QDir().mkdir(folder) || !Write(file, old)) return false;
    const bool root = ::geteuid() == 0;
    const auto needRoot = [&] {
      if (!root) skip = QStringLiteral("needs root to set up");
      return root;
    };
    // The ordinary user's folders: theirs, with the test's folder open to them.
    const auto forNobody = [&]() -> bool {
      if (!needRoot()) return true;
      asNobody = true;
      return ::chmod(Name(dir.path()).constData(), 0755) == 0 &&
             ::chown(Name(stateHome.path()).constData(), kNobody, kNogroup) == 0;
    };
    switch (kind) {
      case Kind::Ordinary:
        return ::chmod(Name(file).constData(), 0640) == 0;
      case Kind::Symlink:
        path = dir.filePath(QStringLiteral("link.txt"));
        return QFile::link(file, path);
      case Kind::HardLinked:
        otherName = dir.filePath(QStringLiteral("other-name.txt"));
        return ::link(Name(file).constData(), Name(otherName).constData()) == 0;
      case Kind::Attributes:
        for (const char* name : {"user.taltrove", "security.taltrove"}) {
          if (::setxattr(Name(file).constData(), name, "kept", 4, 0) == 0) attributes << QString::fromLatin1(name);
        }
        if (attributes.isEmpty()) skip = QStringLiteral("no extended attributes on this file system");
        return true;
      case Kind::Acl:
        if (!Succeeds(QStringLiteral("setfacl"), {QStringLiteral("-m"), QStringLiteral("u:%1:rw").arg(kNobody), file})) {
          skip = QStringLiteral("no ACL on this file system");
          return true;
        }
        aclBefore = Output(QStringLiteral("getfacl"), {QStringLiteral("-n"), file});
        return aclBefore.contains(QStringLiteral("user:%1:rw-").arg(kNobody));
      case Kind::OthersFileAsRoot:
        return !needRoot() || ::chown(Name(file).constData(), kNobody, kNogroup) == 0;
      case Kind::OtherGroup: {
        // One's own file whose group is another of one's groups.
        if (root) return ::chown(Name(file).constData(), 0, kNogroup) == 0;
        gid_t groups[NGROUPS_MAX];
        const int count = ::getgroups(NGROUPS_MAX, groups);
        for (int i = 0; i < count; ++i)
          if (groups[i] != ::getegid()) return ::chown(Name(file).constData(), static_cast<uid_t>(-1), groups[i]) == 0;
        skip = QStringLiteral("needs root or a supplementary group to set up");
        return true;
      }
      case Kind::ReadOnlyFolder:
        // The user's own writable file in their own folder without write permission.
        return forNobody() && (!asNobody || (::chown(Name(file).constData(), kNobody, kNogroup) == 0 &&
                                             ::chown(Name(folder).constData(), kNobody, kNogroup) == 0)) &&
               ::chmod(Name(folder).constData(), 0555) == 0;
      case Kind::ImmutableFolder:
        if (!needRoot()) return true;
        if (!Succeeds(QStringLiteral("chattr"), {QStringLiteral("+i"), folder})) {
          skip = QStringLiteral("no immutable attribute on this file system");
          return true;
        }
        unlock = folder;
        return true;
      case Kind::OthersWritableFile:
        // Root's file that anyone may write, in the user's folder.
        return forNobody() && ::chmod(Name(file).constData(), 0666) == 0 &&
               (!asNobody || ::chown(Name(folder).constData(), kNobody, kNogroup) == 0);
      case Kind::WriteOnlyOwnFile:
        return forNobody() && ::chmod(Name(file).constData(), 0200) == 0 &&
               (!asNobody || (::chown(Name(file).constData(), kNobody, kNogroup) == 0 &&
                              ::chown(Name(folder).constData(), kNobody, kNogroup) == 0));
      case Kind::WriteOnlyOthersFile:
        // Root's file that anyone may write but not read, in root's folder.
        return forNobody() && ::chmod(Name(file).constData(), 0222) == 0;
      case Kind::DefaultAclFolder:
        // The file has no ACL of its own; a new file in the folder would get one.
        if (!Succeeds(QStringLiteral("setfacl"), {QStringLiteral("-d"), QStringLiteral("-m"),
                                                  QStringLiteral("u:%1:rwx").arg(kNobody), folder})) {
          skip = QStringLiteral("no ACL on this file system");
          return true;
        }
        aclBefore = Output(QStringLiteral("getfacl"), {QStringLiteral("-n"), file});
        return !aclBefore.contains(QStringLiteral("user:%1").arg(kNobody));
      case Kind::ReadOnlyOwnFile:
        return forNobody() && ::chmod(Name(file).constData(), 0444) == 0 &&
               (!asNobody || (::chown(Name(file).constData(), kNobody, kNogroup) == 0 &&
                              ::chown(Name(folder).constData(), kNobody, kNogroup) == 0));
      case Kind::MountedFile: {
        // As a container's bind-mounted file: nothing can be renamed over it.
        const QString source = dir.filePath(QStringLiteral("mounted.txt"));
        if (!needRoot() || !Write(source, old)) return !root;
        if (!Succeeds(QStringLiteral("mount"), {QStringLiteral("--bind"), source, file})) {
          skip = QStringLiteral("no bind mount here");
          return true;
        }
        unmount = file;
        return true;
      }
    }
    return false;
  }
};

}  // namespace

Q_DECLARE_METATYPE(Kind)
Q_DECLARE_METATYPE(SavePoint)

class TestFileSave : public QObject {
  Q_OBJECT

 private slots:
  void eachKindKeepsItsFile_data();
  void eachKindKeepsItsFile();
  void killedSaveLeavesAWholeText_data();
  void killedSaveLeavesAWholeText();
  void failuresSayWhatIsOnDisk_data();
  void failuresSayWhatIsOnDisk();
  void fileChangedByAnotherProgram_data();
  void fileChangedByAnotherProgram();
  void rewriteThatCannotBeUndoneNamesTheCopy();
};

void TestFileSave::eachKindKeepsItsFile_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<int>("method");
  QTest::addColumn<QString>("copyIn");  // where the copy is made while saving: "beside", "state" or none
  QTest::addColumn<QString>("name");

  const int replace = static_cast<int>(SaveMethod::Replace);
  const int inPlace = static_cast<int>(SaveMethod::InPlace);
  const QString file = QStringLiteral("file.txt");
  QTest::newRow("ordinary file, replaced") << Kind::Ordinary << replace << QString() << file;
  QTest::newRow("symlink: target replaced, link kept") << Kind::Symlink << replace << QString() << file;
  QTest::newRow("hard links, in place with a copy beside")
      << Kind::HardLinked << inPlace << QStringLiteral("beside") << file;
  QTest::newRow("user and security attributes, replaced") << Kind::Attributes << replace << QString() << file;
  QTest::newRow("access control list, replaced") << Kind::Acl << replace << QString() << file;
  QTest::newRow("no ACL in a folder with a default ACL, replaced")
      << Kind::DefaultAclFolder << replace << QString() << file;
  QTest::newRow("another owner's file saved by root, replaced")
      << Kind::OthersFileAsRoot << replace << QString() << file;
  QTest::newRow("own file in a read-only folder, in place with a state copy")
      << Kind::ReadOnlyFolder << inPlace << QStringLiteral("state") << file;
  QTest::newRow("immutable folder, in place with a state copy")
      << Kind::ImmutableFolder << inPlace << QStringLiteral("state") << file;
  QTest::newRow("another owner's writable file, in place with a copy beside")
      << Kind::OthersWritableFile << inPlace << QStringLiteral("beside") << file;
  QTest::newRow("write-only file of one's own, replaced") << Kind::WriteOnlyOwnFile << replace << QString() << file;
  QTest::newRow("another owner's write-only file, in place without a copy")
      << Kind::WriteOnlyOthersFile << inPlace << QString() << file;
  QTest::newRow("bind-mounted file, in place with a copy beside")
      << Kind::MountedFile << inPlace << QStringLiteral("beside") << file;
  QTest::newRow("own file in another group than one's own, replaced") << Kind::OtherGroup << replace << QString() << file;
  // 253 bytes in UTF-8, where the temporary file's and the copy's longer names must be cut short.
  const QString longName = QString(83, u'\u3042') + QStringLiteral(".txt");
  QTest::newRow("ordinary file of a 253-byte name, replaced") << Kind::Ordinary << replace << QString() << longName;
  QTest::newRow("hard links, a 253-byte name, in place with a copy beside")
      << Kind::HardLinked << inPlace << QStringLiteral("beside") << longName;
}

// A good save puts the new bytes under the name, keeps what the file is, and
// leaves no temporary file or copy anywhere.
void TestFileSave::eachKindKeepsItsFile() {
  QFETCH(Kind, kind);
  QFETCH(int, method);
  QFETCH(QString, copyIn);
  QFETCH(QString, name);
  const QByteArray old = "old contents, longer than the new ones\r\n";
  const QByteArray saved = "new\r\nlines";
  Scene scene;
  QVERIFY(scene.Make(kind, old, name));
  if (!scene.skip.isEmpty()) QSKIP(qPrintable(scene.skip));
  const struct stat before = Stat(scene.file);
  const QStringList entries = Entries(scene.folder);
  const QStringList outside = Entries(scene.dir.path());

  if (method == static_cast<int>(SaveMethod::InPlace)) {
    // Where the copy is while the file is rewritten: a save stopped there.
    const Run held = SaveInChild(scene.path, saved, scene.stateHome.path(), scene.asNobody, Stop{SavePoint::Rewriting, 0});
    QVERIFY(held.stopped);
    const QStringList copies = Copies(scene.folder) + Copies(scene.State());
    if (copyIn.isEmpty()) {
      QVERIFY2(copies.isEmpty(), qPrintable(copies.join(u' ')));
    } else {
      QCOMPARE(copies.size(), 1);
      QCOMPARE(QFileInfo(copies.first()).path(), copyIn == QLatin1String("beside") ? scene.folder : scene.State());
      QCOMPARE(Read(copies.first()), old);
      QCOMPARE(Stat(copies.first()).st_mode & 07777, 0600u);
      QVERIFY(QFile::remove(copies.first()));
    }
    QVERIFY(Write(scene.file, old));  // the rewrite had begun
  }

  const Run run = SaveInChild(scene.path, saved, scene.stateHome.path(), scene.asNobody);
  QVERIFY(run.exited);
  QCOMPARE(run.error, QString());
  QCOMPARE(run.method, method);
  QCOMPARE(Read(scene.path), saved);
  const struct stat after = Stat(scene.file);
  QCOMPARE(after.st_ino == before.st_ino, method == static_cast<int>(SaveMethod::InPlace));
  QCOMPARE(after.st_nlink, before.st_nlink);
  QCOMPARE(after.st_uid, before.st_uid);
  QCOMPARE(after.st_gid, before.st_gid);
  QCOMPARE(after.st_mode, before.st_mode);
  if (!scene.otherName.isEmpty()) QCOMPARE(Read(scene.otherName), saved);
  if (kind == Kind::Symlink) QCOMPARE(QFileInfo(scene.path).symLinkTarget(), scene.file);
  if (kind == Kind::Acl || kind == Kind::DefaultAclFolder) QCOMPARE(Output(QStringLiteral("getfacl"), {QStringLiteral("-n"), scene.file}), scene.aclBefore);
  for (const QString& attribute : scene.attributes) {
    char value[16] = {};
    QCOMPARE(::getxattr(Name(scene.file).constData(), attribute.toLatin1().constData(), value, sizeof value), ssize_t{4});
    QCOMPARE(QByteArray(value), QByteArray("kept"));
  }
  // Nothing left behind: no temporary file, no copy, nothing in the state folder.
  QCOMPARE(Entries(scene.folder), entries);
  QCOMPARE(Entries(scene.dir.path()), outside);
  QCOMPARE(Entries(scene.State()), QStringList());
}

void TestFileSave::killedSaveLeavesAWholeText_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<SavePoint>("point");
  QTest::addColumn<QString>("name");  // what the name holds after the kill: "old", "new" or "torn"
  QTest::addColumn<bool>("copyOfOld");  // a whole copy of the old bytes is on disk

  constexpr qint64 kHalf = 2 << 20;
  struct Point {
    const char* label;
    SavePoint point;
    qint64 after;
    const char* name;
    bool copy;
  };
  const Point replace[] = {
      {"writing the temporary file", SavePoint::TempWriting, kHalf, "old", false},
      {"temporary file synced", SavePoint::TempSynced, 0, "old", false},
      {"renamed", SavePoint::Renamed, 0, "new", false},
  };
  const Point inPlace[] = {
      {"writing the copy", SavePoint::CopyWriting, kHalf, "old", false},
      {"copy synced", SavePoint::CopySynced, 0, "old", true},
      {"rewriting", SavePoint::Rewriting, kHalf, "torn", true},
      {"rewritten", SavePoint::Rewritten, 0, "new", true},
  };
  for (const Point& p : replace)
    QTest::addRow("ordinary file, %s", p.label) << Kind::Ordinary << p.point << QString::fromLatin1(p.name) << p.copy;
  for (const Point& p : inPlace) {
    QTest::addRow("hard links, %s", p.label) << Kind::HardLinked << p.point << QString::fromLatin1(p.name) << p.copy;
    QTest::addRow("immutable folder, %s", p.label)
        << Kind::ImmutableFolder << p.point << QString::fromLatin1(p.name) << p.copy;
  }
}

// SIGKILL at each point of both ways of saving, as a crash would stop it.
void TestFileSave::killedSaveLeavesAWholeText() {
  QFETCH(Kind, kind);
  QFETCH(SavePoint, point);
  QFETCH(QString, name);
  QFETCH(bool, copyOfOld);
  const bool writing = point == SavePoint::TempWriting || point == SavePoint::CopyWriting || point == SavePoint::Rewriting;
  const QByteArray old = Lines("old line ", 4);
  const QByteArray saved = Lines("new ", 3);
  Scene scene;
  QVERIFY(scene.Make(kind, old));
  if (!scene.skip.isEmpty()) QSKIP(qPrintable(scene.skip));

  const Run run = SaveInChild(scene.path, saved, scene.stateHome.path(), false, Stop{point, writing ? 2 << 20 : 0});
  QVERIFY2(run.stopped, "the save never got there");
  QCOMPARE(run.signal, SIGKILL);

  const QByteArray now = Read(scene.path);
  if (name == QLatin1String("old")) QVERIFY(now == old);
  if (name == QLatin1String("new")) QVERIFY(now == saved);
  if (name == QLatin1String("torn")) QVERIFY(now != old && now != saved);  // why the copy is made first
  const QStringList copies = Copies(scene.folder) + Copies(scene.State());
  bool whole = false;
  for (const QString& copy : copies) whole = whole || Read(copy) == old;
  QCOMPARE(whole, copyOfOld);
  if (!scene.otherName.isEmpty()) QVERIFY(Read(scene.otherName) == now);
}

void TestFileSave::failuresSayWhatIsOnDisk_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<QString>("fault");
  QTest::addColumn<int>("error");
  QTest::newRow("full disk, ordinary file") << Kind::Ordinary << QStringLiteral("disk") << ENOSPC;
  QTest::newRow("full disk, hard links") << Kind::HardLinked << QStringLiteral("disk") << ENOSPC;
  QTest::newRow("file size limit, ordinary file") << Kind::Ordinary << QStringLiteral("limit") << EFBIG;
  QTest::newRow("file size limit, hard links") << Kind::HardLinked << QStringLiteral("limit") << EFBIG;
  // Its mode says no; the folder being writable does not make it yes.
  QTest::newRow("read-only file of one's own") << Kind::ReadOnlyOwnFile << QString() << EACCES;
}

// A full disk, the file size limit, a read-only file: the old text stays
// under its name, no temporary file or copy is left, the program lives on
// (SIGXFSZ), and the message says what happened.
void TestFileSave::failuresSayWhatIsOnDisk() {
  QFETCH(Kind, kind);
  QFETCH(QString, fault);
  QFETCH(int, error);
  const QByteArray old = "old contents\r\n";
  const QByteArray saved(200 * 1024, 'x');
  Scene scene;
  QString unmount;
  auto cleanup = qScopeGuard([&] {
    if (!unmount.isEmpty()) QProcess::execute(QStringLiteral("umount"), {unmount});
  });
  if (fault == QLatin1String("disk")) {
    const QString small = scene.dir.filePath(QStringLiteral("small"));
    QVERIFY(QDir().mkdir(small));
    if (!Succeeds(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                            QStringLiteral("size=64k"), QStringLiteral("tmpfs"), small}))
      QSKIP("no tmpfs can be mounted here");
    unmount = small;
    QVERIFY(Write(small + QStringLiteral("/file.txt"), old));
    scene.folder = small;
    scene.path = scene.file = small + QStringLiteral("/file.txt");
    if (kind == Kind::HardLinked) {
      scene.otherName = small + QStringLiteral("/other-name.txt");
      QVERIFY(::link(Name(scene.path).constData(), Name(scene.otherName).constData()) == 0);
    }
  } else {
    QVERIFY(scene.Make(kind, old));
  }
  const QStringList entries = Entries(scene.folder);

  if (!scene.skip.isEmpty()) QSKIP(qPrintable(scene.skip));
  const struct stat before = Stat(scene.path);
  const Run run = SaveInChild(scene.path, saved, scene.stateHome.path(), scene.asNobody, std::nullopt,
                              fault == QLatin1String("limit") ? 16 * 1024 : -1);
  QVERIFY2(run.exited, qPrintable(QStringLiteral("ended by signal %1").arg(run.signal)));
  QCOMPARE(run.error, Failure(scene.path, System(error) + QStringLiteral("\nファイルは元の内容のままです。")));
  QCOMPARE(Read(scene.path), old);
  QCOMPARE(Stat(scene.path).st_ino, before.st_ino);
  QCOMPARE(Entries(scene.folder), entries);
  QCOMPARE(Copies(scene.State()), QStringList());
}

void TestFileSave::fileChangedByAnotherProgram_data() {
  QTest::addColumn<Kind>("kind");
  QTest::addColumn<bool>("removed");
  QTest::newRow("replaced while the temporary file is written") << Kind::Ordinary << false;
  QTest::newRow("removed while the temporary file is written") << Kind::Ordinary << true;
  QTest::newRow("replaced while rewritten in place") << Kind::HardLinked << false;
  QTest::newRow("removed while rewritten in place") << Kind::HardLinked << true;
}

// Another program puts a file of its own under the name, or removes it,
// while the save runs: their file stays, and the message says so and where
// the old text is.
void TestFileSave::fileChangedByAnotherProgram() {
  QFETCH(Kind, kind);
  QFETCH(bool, removed);
  const QByteArray old = "old contents\r\n";
  Scene scene;
  QVERIFY(scene.Make(kind, old));
  const QString theirs = scene.dir.filePath(QStringLiteral("theirs.txt"));
  QVERIFY(Write(theirs, "theirs"));
  QString copyDuringSave;
  text_files::SetSaveProbe([&](SavePoint point, qint64) {
    if (point != SavePoint::TempSynced && point != SavePoint::Rewritten) return;
    const QStringList copies = Copies(scene.folder);
    copyDuringSave = copies.value(0);
    if (removed) QFile::remove(scene.path);
    else ::rename(Name(theirs).constData(), Name(scene.path).constData());
  });
  const text_files::SaveOutcome outcome = text_files::SaveFile(scene.path, "new");
  text_files::SetSaveProbe({});

  const QString what = removed ? QStringLiteral("保存の途中で、ほかのプログラムがファイルを削除しました。")
                               : QStringLiteral("保存の途中で、ほかのプログラムがファイルを置き換えました。");
  if (kind == Kind::Ordinary) {
    QCOMPARE(outcome.error, Failure(scene.path, what + QStringLiteral("\nこの内容は保存していません。")));
    QCOMPARE(outcome.copy, QString());
  } else {
    QVERIFY(!copyDuringSave.isEmpty());
    QCOMPARE(outcome.copy, copyDuringSave);
    QCOMPARE(outcome.error, Failure(scene.path, what + QStringLiteral("\nこの内容はその名前のファイルには保存されていません。") +
                                                    QStringLiteral("\n元の内容は「%1」に残してあります。").arg(outcome.copy)));
    QCOMPARE(Read(outcome.copy), old);
  }
  if (removed) QVERIFY(!QFileInfo::exists(scene.path));
  else QCOMPARE(Read(scene.path), QByteArray("theirs"));
  // No temporary file of the save is left.
  for (const QString& entry : Entries(scene.folder))
    QVERIFY2(entry == QLatin1String("file.txt") || scene.folder + u'/' + entry == outcome.copy, qPrintable(entry));
}

// The in-place rewrite fails halfway and putting the old bytes back fails
// too (the file size limit drops below both texts meanwhile): the message
// says the file may be torn and names the copy, which holds them whole.
void TestFileSave::rewriteThatCannotBeUndoneNamesTheCopy() {
  const QByteArray old = Lines("old line ", 2);
  const QByteArray saved = Lines("new ", 3);
  Scene scene;
  QVERIFY(scene.Make(Kind::HardLinked, old));
  const Run run = SaveInChild(scene.path, saved, scene.stateHome.path(), false, std::nullopt, -1,
                              [](SavePoint point, qint64 done) {
                                if (point != SavePoint::Rewriting || done != 1 << 20) return;
                                const rlimit limit{3 << 19, 3 << 19};
                                ::setrlimit(RLIMIT_FSIZE, &limit);
                              });
  QVERIFY2(run.exited, qPrintable(QStringLiteral("ended by signal %1").arg(run.signal)));
  QVERIFY(!run.copy.isEmpty());
  QCOMPARE(QFileInfo(run.copy).path(), scene.folder);
  QCOMPARE(run.error, Failure(scene.path, System(EFBIG) +
                                              QStringLiteral("\nファイルは途中までしか書かれていないおそれがあります。") +
                                              QStringLiteral("\n元の内容は「%1」に残してあります。").arg(run.copy)));
  QCOMPARE(Read(run.copy), old);
}

QTEST_GUILESS_MAIN(TestFileSave)
#include "test_file_save.moc"
