/*
 * Adds QTest helpers for Result values: one macro that fails when a result is not a success, one
 * that checks for one exact Failure, and a toString overload so QCOMPARE can print Failures that
 * differ. Each macro evaluates its result expression once, binding it to a const reference. On
 * failure they return from the enclosing function, so they fit only in void test functions.
 */
#pragma once

#include "core/error/Result.h"

#include <QTest>

// Fails the test, printing the failure, when result is not a success.
#define BRINDLOW_VERIFY_OK(result)                                                                      \
    do {                                                                                                \
        const auto &brindlowResult_ = (result);                                                          \
        if (!brindlowResult_.isOk()) {                                                                  \
            QString brindlowText_;                                                                      \
            QDebug(&brindlowText_) << brindlowResult_.failure();                                        \
            QTest::qFail(qPrintable(QStringLiteral("%1 is a failure: %2").arg(QLatin1String(#result), brindlowText_)), \
                         __FILE__, __LINE__);                                                           \
            return;                                                                                     \
        }                                                                                               \
    } while (false)

// Fails the test when result is a success, or a failure other than expected (kind, message, code).
#define BRINDLOW_COMPARE_FAILURE(result, expected)                                                      \
    do {                                                                                                \
        const auto &brindlowResult_ = (result);                                                          \
        QVERIFY2(!brindlowResult_.isOk(), #result " unexpectedly succeeded");                          \
        QCOMPARE(brindlowResult_.failure(), static_cast<const Failure &>(expected));                    \
    } while (false)

namespace QTest {
// Lets QCOMPARE print Failures.
inline char *toString(const Failure &failure)
{
    // Formats through the same QDebug operator that BRINDLOW_VERIFY_OK uses, so both print a
    // Failure alike.
    QString text;
    QDebug(&text) << failure;
    // QTest frees the returned string with delete[], so it must be a qstrdup copy rather than a
    // pointer into the temporary QString.
    return qstrdup(text.toUtf8().constData());
}
}  // namespace QTest
