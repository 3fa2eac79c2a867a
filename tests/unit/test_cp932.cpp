// SPDX-License-Identifier: GPL-3.0-or-later
#include "common/cp932.h"

#include <QList>
#include <QTest>

#include <string_view>

using namespace std::literals;

namespace {

// Takes an explicit length, so an embedded NUL, as in the UTF-16 BOM row, stays part of the text.
QString Text(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
QByteArray Bytes(const char* hex) { return QByteArray::fromHex(hex); }

// The CP932 lead-byte ranges, 81–9F and E0–FC. A0–DF are skipped, since those bytes stand alone.
constexpr bool IsLead(int b) { return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC); }

}  // namespace

class TestCp932 : public QObject {
  Q_OBJECT

 private slots:
  // For each input: the text it opens as, how many bytes could not be decoded, and the bytes
  // saving that text writes.
  void openAndSave_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("invalidBytes");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("hiragana, CR LF passed through") << Bytes("82a00d0a61") << Text(u"\u3042\r\na") << 0 << Bytes("82a00d0a61");
    // 5C as a trail byte belongs to the pair and is never read as a backslash.
    QTest::newRow("trail byte 5C is not a backslash") << Bytes("835c") << Text(u"\u30bd") << 0 << Bytes("835c");
    QTest::newRow("81 60 is fullwidth tilde") << Bytes("8160") << Text(u"\uff5e") << 0 << Bytes("8160");
    QTest::newRow("NEC row 13 circled one") << Bytes("8740") << Text(u"\u2460") << 0 << Bytes("8740");
    QTest::newRow("IBM small roman one") << Bytes("fa40") << Text(u"\u2170") << 0 << Bytes("fa40");
    // Codes that open as the same character as another code are saved under one fixed code. Here
    // ED 40 opens as U+7E8A and is saved as FA 5C.
    QTest::newRow("NEC-selected IBM kanji saved as IBM code") << Bytes("ed40") << Text(u"\u7e8a") << 0 << Bytes("fa5c");
    QTest::newRow("NEC-selected small roman saved as IBM code") << Bytes("eeef") << Text(u"\u2170") << 0 << Bytes("fa40");
    QTest::newRow("NEC row 13 duplicate saved as row 2 code") << Bytes("8790") << Text(u"\u2252") << 0 << Bytes("81e0");
    QTest::newRow("IBM roman one saved as NEC row 13 code") << Bytes("fa4a") << Text(u"\u2160") << 0 << Bytes("8754");
    QTest::newRow("not sign, three codes, saved as row 2") << Bytes("eef9") << Text(u"\uffe2") << 0 << Bytes("81ca");
    QTest::newRow("because, three codes, saved as row 2") << Bytes("fa5b") << Text(u"\u2235") << 0 << Bytes("81e6");
    QTest::newRow("user-defined area") << Bytes("f040") << Text(u"\ue000") << 0 << Bytes("f040");
    // A byte that cannot be decoded becomes an escape character and is counted. As these rows
    // show, byte 82 opens as U+F782 and 80 as U+F780, and saving writes the byte back.
    QTest::newRow("lone lead byte at the end") << Bytes("4182") << Text(u"A\uf782") << 1 << Bytes("4182");
    QTest::newRow("byte 80") << Bytes("80") << Text(u"\uf780") << 1 << Bytes("80");
    QTest::newRow("byte A0") << Bytes("a0") << Text(u"\uf7a0") << 1 << Bytes("a0");
    QTest::newRow("byte FD") << Bytes("fd") << Text(u"\uf7fd") << 1 << Bytes("fd");
    // EF finds no trail byte it can pair with, so it is escaped. BB and BF then open as half-width
    // katakana, and nothing is stripped as a BOM.
    QTest::newRow("UTF-8 BOM is ordinary bytes") << Bytes("efbbbf41") << Text(u"\uf7ef\uff7b\uff7fA") << 1 << Bytes("efbbbf41");
    // FF and FE are each escaped, which gives the count of 2. 41 and 00 open as A and a NUL.
    QTest::newRow("UTF-16 BOM is ordinary bytes") << Bytes("fffe4100") << Text(u"\uf7ff\uf7feA\0"sv) << 2 << Bytes("fffe4100");
    QTest::newRow("lead byte before LF") << Bytes("820a") << Text(u"\uf782\n") << 1 << Bytes("820a");
    // 85 40 is no character, so 85 is escaped and 40 opens as '@'. Writing both back gives the
    // same bytes.
    QTest::newRow("unassigned pair keeps its trail byte") << Bytes("8540") << Text(u"\uf785@") << 1 << Bytes("8540");
    // Lead EA pairs with 87 but not with FA: writing the character's usual
    // code 87 54 after the lone EA would read back as another character.
    QTest::newRow("lone lead before a duplicate that would pair with it")
        << Bytes("eafa4a") << Text(u"\uf7ea\u2160") << 1 << Bytes("eafa4a");
    // Found by the fuzzer: EE FA (the IBM code's lead) would pair with the lone EE.
    QTest::newRow("lone EE before an NEC-selected small roman")
        << Bytes("eeeef2") << Text(u"\uf7ee\u2173") << 1 << Bytes("eeeef2");
    // FA 5C, the fixed code for U+7E8A, cannot pair with the lone 85, so it can be written after
    // it and read back the same.
    QTest::newRow("lone lead before a duplicate that cannot pair with it")
        << Bytes("85ed40") << Text(u"\uf785\u7e8a") << 1 << Bytes("85fa5c");
    QTest::newRow("empty") << QByteArray() << QString() << 0 << QByteArray();
  }

  // Checks decoding, then that the decoded text encodes without loss and opens again as the same
  // text. The bytes may differ where a character has duplicate codes.
  void openAndSave() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(int, invalidBytes);
    QFETCH(QByteArray, saved);

    const cp932::Decoded decoded = cp932::Decode(bytes);
    QCOMPARE(decoded.text, text);
    QCOMPARE(decoded.invalidBytes, invalidBytes);

    const cp932::Encoded encoded = cp932::Encode(decoded.text);
    // Hex with spaces gives a readable diff when the bytes differ.
    QCOMPARE(encoded.bytes.toHex(' '), saved.toHex(' '));
    QVERIFY(encoded.unencodable.empty());
    QCOMPARE(cp932::Decode(encoded.bytes).text, text);
  }

  void unencodable_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    // Where each character that cannot be saved starts, in UTF-16 units of the text, and its code
    // point.
    QTest::addColumn<QList<qsizetype>>("positions");
    QTest::addColumn<QList<uint>>("characters");

    QTest::newRow("e acute") << Text(u"caf\u00e9!") << QByteArray("caf?!") << QList<qsizetype>{3} << QList<uint>{0xE9};
    QTest::newRow("middle dot has no code of its own") << Text(u"\u00b7") << QByteArray("?") << QList<qsizetype>{0}
                                                      << QList<uint>{0xB7};
    // The surrogate pair is reported once, at position 1, as U+1F600, and written as a single '?'.
    QTest::newRow("emoji is one character") << Text(u"a\U0001F600\u3042") << Bytes("613f82a0") << QList<qsizetype>{1}
                                           << QList<uint>{0x1F600};
    QTest::newRow("lone high surrogate") << Text(u"a\xd83d" u"b") << QByteArray("a?b") << QList<qsizetype>{1}
                                         << QList<uint>{0xD83D};
    QTest::newRow("lone low surrogate") << Text(u"a\xde00" u"b") << QByteArray("a?b") << QList<qsizetype>{1}
                                        << QList<uint>{0xDE00};
    QTest::newRow("high surrogate at the end") << Text(u"ab\xd83d") << QByteArray("ab?") << QList<qsizetype>{2}
                                               << QList<uint>{0xD83D};
    // The first high surrogate has no partner and is reported at 0. The second pairs with the low
    // one and is reported at 1 as U+1F600.
    QTest::newRow("two high surrogates then a low") << Text(u"\xd83d\xd83d\xde00") << QByteArray("??")
                                                    << QList<qsizetype>{0, 1} << QList<uint>{0xD83D, 0x1F600};
    // The escapes U+F780 and U+F7FF save bytes 80 and FF. The é at 1 and U+4E02 at 3 become '?'.
    QTest::newRow("several, between escapes") << Text(u"\uf780\u00e9\uf7ff\u4e02x") << Bytes("803fff3f78")
                                              << QList<qsizetype>{1, 3} << QList<uint>{0xE9, 0x4E02};
    // 81 followed by A (41) would open as one two-byte character, so the escape is reported and
    // written as '?'.
    QTest::newRow("escaped lead byte before a typed letter") << Text(u"\uf781A") << QByteArray("?A")
                                                             << QList<qsizetype>{0} << QList<uint>{0xF781};
    QTest::newRow("escaped lead byte before hiragana") << Text(u"x\uf781\u3042") << Bytes("783f82a0")
                                                       << QList<qsizetype>{1} << QList<uint>{0xF781};
    // The first 81 would pair with the second, so only the first is replaced by '?'. The second,
    // last in the text, is saved as 81.
    QTest::newRow("two escaped lead bytes that pair") << Text(u"\uf781\uf781") << Bytes("3f81")
                                                      << QList<qsizetype>{0} << QList<uint>{0xF781};
    // B1 on its own opens as a half-width katakana, not as the escape, so it cannot be saved as
    // itself.
    QTest::newRow("icon character on a katakana byte") << Text(u"a\uf7b1") << QByteArray("a?")
                                                       << QList<qsizetype>{1} << QList<uint>{0xF7B1};
    QTest::newRow("merging lead among other unencodables") << Text(u"\u00e9\uf781A\u00e9") << QByteArray("??A?")
                                                           << QList<qsizetype>{0, 1, 3}
                                                           << QList<uint>{0xE9, 0xF781, 0xE9};
    // Writing 85 then '@' opens again as the escape and '@', so nothing is reported.
    QTest::newRow("escaped lead before an unassigned trail stays") << Text(u"\uf785@") << Bytes("8540")
                                                                   << QList<qsizetype>{} << QList<uint>{};
  }

  void unencodable() {
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(QList<qsizetype>, positions);
    QFETCH(QList<uint>, characters);

    const cp932::Encoded encoded = cp932::Encode(text);
    QCOMPARE(encoded.bytes.toHex(' '), bytes.toHex(' '));
    QList<qsizetype> gotPositions;
    QList<uint> gotCharacters;
    // Splits each report into the two lists so that both can be compared in order.
    for (const auto& u : encoded.unencodable) {
      gotPositions << u.position;
      gotCharacters << static_cast<uint>(u.character);
    }
    QCOMPARE(gotPositions, positions);
    QCOMPARE(gotCharacters, characters);
  }

  // Each escape saves its byte, except where the byte alone reads back as a
  // half-width katakana.
  void everyEscapeSavesItsByte() {
    // One text holding the escape for every byte from 80 to FF, each followed by '.'.
    QString text;
    QByteArray expected;
    QList<qsizetype> reported;
    for (int b = 0x80; b <= 0xFF; ++b) {
      // The position is taken before the escape is appended, so it is the escape's own index. The
      // escapes for A1–DF are the ones expected to be reported.
      if (b >= 0xA1 && b <= 0xDF) reported << text.size();
      text += QChar(static_cast<char16_t>(cp932::kEscapeBase + (b - 0x80)));
      text += u'.';  // keeps lead bytes from pairing with the next escape
      expected += b >= 0xA1 && b <= 0xDF ? '?' : static_cast<char>(b);
      expected += '.';
    }
    const cp932::Encoded encoded = cp932::Encode(text);
    QCOMPARE(encoded.bytes.toHex(' '), expected.toHex(' '));
    QList<qsizetype> got;
    for (const auto& u : encoded.unencodable) got << u.position;
    QCOMPARE(got, reported);
  }

  // An escape next to anything the user may type or paste: the saved file
  // reads back unchanged, or the save reports the escape; never a silent merge.
  void escapesNeverMergeSilently() {
    // Things that might follow an escape: nothing, ASCII letters and symbols ('@' and '~' fall in
    // the trail range), hiragana, half-width katakana, small roman one (whose fixed code starts
    // with FA), and é, which cannot be saved. Every escape is added after them.
    QStringList followers = {QString(), QStringLiteral("A"), QStringLiteral("@"), QStringLiteral("~"),
                             QStringLiteral("?"), QString(QChar(0x3042)), QString(QChar(0xFF71)),
                             QString(QChar(0x2170)), QString(QChar(0x00E9))};
    for (int b = 0x80; b <= 0xFF; ++b) followers << QString(QChar(static_cast<char16_t>(cp932::kEscapeBase + (b - 0x80))));
    int failures = 0;
    for (int b = 0x80; b <= 0xFF; ++b) {
      const QString escape(QChar(static_cast<char16_t>(cp932::kEscapeBase + (b - 0x80))));
      for (const QString& next : followers) {
        const QString text = escape + next;
        const cp932::Encoded encoded = cp932::Encode(text);
        // The escape counts as reported only when the first report is at position 0.
        const bool escapeReported = !encoded.unencodable.empty() && encoded.unencodable.front().position == 0;
        const bool readsBack = cp932::Decode(encoded.bytes).text.startsWith(escape);
        // A failure is either reported though it reads back, or changed silently. All failures are
        // counted, and only the first five are printed.
        if (escapeReported == readsBack && ++failures <= 5)
          qWarning() << text << "saved as" << encoded.bytes.toHex(' ') << (readsBack ? "but reported" : "silently changed");
      }
    }
    QCOMPARE(failures, 0);
  }

  // Every one- and two-byte input: all bytes accounted for, and saving what
  // was opened reads back as the same text.
  void everyShortInputRoundTrips() {
    int failures = 0;
    // The first 256 values are single bytes. After that, i − 0x100 runs from 0 to FFFF as a high
    // byte then a low byte, so 0x1A2 gives 00 A2. The loop stops after five failures.
    for (int i = 0; i < 0x10100 && failures < 5; ++i) {
      QByteArray bytes;
      if (i < 0x100) bytes.append(static_cast<char>(i));
      else bytes.append(static_cast<char>((i - 0x100) >> 8)).append(static_cast<char>((i - 0x100) & 0xFF));
      const cp932::Decoded decoded = cp932::Decode(bytes);
      const cp932::Encoded encoded = cp932::Encode(decoded.text);
      // Only the same length is asked for, not the same bytes, since duplicate codes are saved
      // under their fixed code.
      const bool ok = encoded.unencodable.empty() && encoded.bytes.size() == bytes.size() &&
                      cp932::Decode(encoded.bytes).text == decoded.text;
      if (!ok) {
        ++failures;
        qWarning() << "no round trip for" << bytes.toHex(' ') << "->" << encoded.bytes.toHex(' ');
      }
    }
    QCOMPARE(failures, 0);
  }

  // A lone lead byte followed by each code that saves differently from how
  // it was read: the saved bytes must not pair up differently.
  void loneLeadBeforeEveryDuplicate() {
    // Every two-byte code that opens cleanly as one character but saves as other bytes.
    QList<QByteArray> duplicates;
    for (int lead = 0x81; lead <= 0xFC; ++lead) {
      for (int trail = 0x40; trail <= 0xFC; ++trail) {
        QByteArray pair;
        pair.append(static_cast<char>(lead)).append(static_cast<char>(trail));
        const cp932::Decoded decoded = cp932::Decode(pair);
        if (decoded.invalidBytes == 0 && decoded.text.size() == 1 && cp932::Encode(decoded.text).bytes != pair)
          duplicates << pair;
      }
    }
    // Guards against the scan finding almost nothing, which would let the rest pass without
    // testing anything.
    QVERIFY2(duplicates.size() > 300, "expected the NEC/IBM duplicate codes");

    int failures = 0;
    // Each real lead byte is put before each such code. The outer loop stops after five failures.
    for (int lead = 0x81; lead <= 0xFC && failures < 5; ++lead) {
      if (!IsLead(lead)) continue;
      for (const QByteArray& dup : duplicates) {
        const QByteArray bytes = QByteArray(1, static_cast<char>(lead)) + dup;
        const cp932::Decoded decoded = cp932::Decode(bytes);
        // Only cases where the extra lead stayed alone and was escaped are checked.
        if (decoded.invalidBytes != 1) continue;  // the lead paired with the code after all
        const QByteArray saved = cp932::Encode(decoded.text).bytes;
        if (cp932::Decode(saved).text != decoded.text && ++failures <= 5)
          qWarning() << bytes.toHex(' ') << "saved as" << saved.toHex(' ') << "reads back differently";
      }
    }
    QCOMPARE(failures, 0);
  }
};

// No application object is created, since the encoder needs none.
QTEST_APPLESS_MAIN(TestCp932)
#include "test_cp932.moc"
