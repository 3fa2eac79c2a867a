// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// QTRY_VERIFY and QTRY_COMPARE for our tests. Qt 6.8's own turn their
// std::chrono timeout into an int inside the caller's code, which
// -Wconversion rejects. These wait, for at most Qt's default five seconds,
// until the condition holds, then check it once more so that a failure reads
// as QVERIFY's or QCOMPARE's.

#include <QTest>

#define TRY_VERIFY(expr)                                  \
  do {                                                    \
    (void)QTest::qWaitFor([&] { return bool(expr); });   \
    QVERIFY(expr);                                        \
  } while (false)

#define TRY_COMPARE(actual, expected)                                 \
  do {                                                                \
    (void)QTest::qWaitFor([&] { return (actual) == (expected); });   \
    QCOMPARE(actual, expected);                                       \
  } while (false)
