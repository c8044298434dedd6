// Waits for window tests, bounded in wall-clock time.
//
// QTRY_* in Qt 6.4 counts turns of its loop, not time: while the window draws every frame (the
// ember background always does) and a frame takes long on a busy machine under the software
// renderer, a 20-second QTRY can run for minutes. QTest::qWaitFor keeps a real deadline.
#pragma once

#include <QTest>

// Fails the test case unless `expr` holds within `ms` milliseconds; stops early once the case
// has failed elsewhere.
#define ESPERAR(expr, ms) \
    QVERIFY2(QTest::qWaitFor([&]() { return QTest::currentTestFailed() || bool(expr); }, ms) && bool(expr), \
             "not within " #ms " ms: " #expr)

// The same with a text for the failure message (evaluated only on failure).
#define ESPERAR2(expr, ms, texto) \
    QVERIFY2(QTest::qWaitFor([&]() { return QTest::currentTestFailed() || bool(expr); }, ms) && bool(expr), \
             qPrintable(QStringLiteral("not within " #ms " ms: " #expr "; ") + (texto)))
