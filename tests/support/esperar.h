// Waits for tests, bounded in wall-clock time, and the sign a check for an absence waits for.
//
// QTRY_* in Qt 6.4 counts turns of its loop, not time: while the window draws every frame (the
// ember background always does) and a frame takes long on a busy machine under the software
// renderer, a 20-second QTRY can run for minutes. QTest::qWaitFor keeps a real deadline.
#pragma once

#include <QMetaObject>
#include <QObject>
#include <QTest>

#include <memory>

// Fails the test case unless `expr` holds within `ms` milliseconds; stops early once the case
// has failed elsewhere.
#define ESPERAR(expr, ms) \
    QVERIFY2(QTest::qWaitFor([&]() { return QTest::currentTestFailed() || bool(expr); }, ms) && bool(expr), \
             "not within " #ms " ms: " #expr)

// The same with a text for the failure message (evaluated only on failure).
#define ESPERAR2(expr, ms, texto) \
    QVERIFY2(QTest::qWaitFor([&]() { return QTest::currentTestFailed() || bool(expr); }, ms) && bool(expr), \
             qPrintable(QStringLiteral("not within " #ms " ms: " #expr "; ") + (texto)))

// Waits until `actual == esperado` holds within `ms` milliseconds, then compares the two, so
// that a failure prints both values.
#define ESPERAR_IGUAL(actual, esperado, ms) \
    do { \
        (void)QTest::qWaitFor([&]() { return QTest::currentTestFailed() || bool((actual) == (esperado)); }, ms); \
        QCOMPARE(actual, esperado); \
    } while (false)

// The positive sign that a check for something that did not happen needs: true once every event
// posted to `objeto`'s thread before the call (queued signals, queued calls) has been delivered,
// since a queued call posted now has run; false when that takes more than `ms` milliseconds.
inline bool entregadoLoPendiente(QObject *objeto, int ms = 15000)
{
    const auto hecho = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(objeto, [hecho] { *hecho = true; }, Qt::QueuedConnection);
    return QTest::qWaitFor([&] { return *hecho; }, ms);
}
