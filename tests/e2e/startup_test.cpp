// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

namespace {

// The real program, copied into a folder of its own so that it finds no settings anywhere.
class ProgramRun {
public:
    ProgramRun()
    {
        m_program = QDir(m_dir.path()).filePath(QStringLiteral("ombra"));
        QFile::copy(QStringLiteral(OMBRA_EXECUTABLE), m_program);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                           m_dir.filePath(QStringLiteral("config")));
        m_process.setProcessEnvironment(environment);
    }

    QString settingsPath() const
    {
        return QDir(m_dir.path()).filePath(QStringLiteral("ombra.ini"));
    }

    bool startAndTerminate()
    {
        m_process.start(m_program, {});
        if (!m_process.waitForStarted())
            return false;
        QThread::msleep(1000);
        m_process.terminate();
        return m_process.waitForFinished(10000) && m_process.exitStatus() == QProcess::NormalExit;
    }

private:
    QTemporaryDir m_dir;
    QString m_program;
    QProcess m_process;
};

} // namespace

TEST(Startup, TheProgramSavesItsSettingsBesideItselfWhenAskedToEnd)
{
    ProgramRun run;
    ASSERT_TRUE(run.startAndTerminate());
    QFile file(run.settingsPath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "no settings file beside the program";
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder("windows-31j");
    const QString text = decoder(bytes);
    EXPECT_FALSE(decoder.hasError());
    EXPECT_TRUE(text.startsWith(QStringLiteral("[General]\r\nPosition=")));
    EXPECT_EQ(text.count(QStringLiteral("\r\n")), 21) << "the section and its 20 keys";
    EXPECT_TRUE(text.contains(QStringLiteral("TF2_Font=ＭＳ Ｐゴシック\r\n")));
}
