// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "core/settings.h"
#include "core/trace.h"

#include <gtest/gtest.h>

using namespace ombra;

namespace {

QStringList captured;

void capture(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QByteArrayView(context.category) == "ombra.trace")
        captured << message;
}

} // namespace

TEST(TraceError, WritesOnlyWhenDebugIsOneAndThereIsAnError)
{
    const QtMessageHandler previous = qInstallMessageHandler(capture);
    const struct {
        qint32 debug;
        int number;
        bool written;
    } cases[] = {{1, 0, false}, {0, 6, false}, {2, 6, false}, {-1, 6, false}, {1, 6, true}};
    for (const auto& c : cases) {
        captured.clear();
        Settings settings;
        settings.setNumber(SettingKey::Debug, c.debug);
        settings.setText(SettingKey::Pass, QStringLiteral("secret-pass"));
        const ErrorState error{c.number, QStringLiteral("Overflow")};
        Trace_Error(settings, error, u"Read_IniFile");
        EXPECT_EQ(captured.size(), c.written ? 1 : 0) << c.debug << " " << c.number;
        EXPECT_EQ(error.number, c.number) << "the hook never changes the error state";
    }
    ASSERT_EQ(captured.size(), 1);
    EXPECT_TRUE(captured[0].contains(QStringLiteral("Read_IniFile")));
    EXPECT_TRUE(captured[0].contains(QStringLiteral("6")));
    qInstallMessageHandler(previous);
}

TEST(TraceError, TrappedKeepsWhatTheBodyDidAndReportsOnce)
{
    Settings settings;
    int steps = 0;
    const ErrorState error = trapped(settings, u"Body", [&] {
        ++steps;
        throw OmbraError::overflow();
    });
    EXPECT_EQ(steps, 1);
    EXPECT_EQ(error.number, Overflow);
    EXPECT_EQ(trapped(settings, u"Body", [&] { ++steps; }).number, 0);
    EXPECT_EQ(steps, 2);
}
