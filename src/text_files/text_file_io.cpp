// SPDX-License-Identifier: GPL-3.0-or-later
#include "text_files/text_file_io.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace text_files {
namespace {

QString ReadFailure(const QString& path, const QString& reason) {
  return QStringLiteral("ファイル「%1」を開けませんでした。\n%2").arg(QDir::toNativeSeparators(path), reason);
}

// The reason a name that is not a normal file can't be used.
QString NotAFile(const QFileInfo& info) {
  // Existence is tested first, since a missing name would also fail the folder test.
  if (!info.exists()) return QStringLiteral("ファイルが見つかりません。");
  if (info.isDir()) return QStringLiteral("ファイルではなくフォルダーです。");
  return QStringLiteral("通常のファイルではありません。");
}

// Gives U+ with at least four uppercase hex digits: 0x7 gives U+0007 and 0x1F600 gives U+1F600. A
// printable character is also shown in brackets before its code.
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
  // The size is checked before readAll, so an oversized file is never loaded into memory.
  if (file.size() > kMaxFileBytes) {
    return {std::nullopt, ReadFailure(path, QStringLiteral("ファイルが大きすぎます（%1 MB まで開けます）。")
                                                 .arg(kMaxFileBytes / (1024 * 1024)))};
  }
  const QByteArray bytes = file.readAll();
  if (file.error() != QFileDevice::NoError) return {std::nullopt, ReadFailure(path, file.errorString())};
  return {cp932::Decode(bytes).text, {}};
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
  // Eight characters list five of them and add "ほか 3 個".
  if (unencodable.size() > kListed) list += QStringLiteral("\n　ほか %1 個").arg(unencodable.size() - kListed);
  return QStringLiteral("Shift_JIS（コードページ 932）で書けない文字が %1 個あります。%2\n\n"
                        "これらの文字を「?」に置き換えて保存しますか?")
      .arg(QString::number(unencodable.size()), list);
}

// Only the message is kept; the method and any copy that SaveFile reports are dropped.
QString WriteWhole(const QString& path, QByteArrayView bytes) { return SaveFile(path, bytes).error; }

}  // namespace text_files
