// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/password_protection.h"
#include "core/app_state.h"
#include "core/settings.h"
#include "core/settings_file.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

namespace {

const QString Secret = u"DESKTOP-7Q2K9"_s;

bool isOneLineOfBase64(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') ||
               c == u'+' || c == u'/' || c == u'=';
    });
}

QString protect(const QString& plain, const QString& secret = Secret)
{
    const ProtectedText sealed = Encrypt_Text(plain, secret);
    EXPECT_TRUE(sealed.isProtected);
    return sealed.text;
}

// The legacy reading, which every text that is not one of our messages falls back to.
QString legacy(const QString& text)
{
    return Shift_Text(u"RESET", text);
}

} // namespace

TEST(PasswordProtection, RoundTripsAnyTextAsOneLineOfBase64)
{
    const QString plains[] = {
        u"demo"_s,         QString(), u"p&w=1+2 %~\"'\\"_s, u"パスワード漢字ｶﾀｶﾅ"_s,
        u"é€😀"_s, // not in code page 932
        QString(64, u'x'),
    };
    const QString secrets[] = {Secret, QString(), u"ホスト"_s};
    for (const QString& secret : secrets) {
        for (const QString& plain : plains) {
            const QString sealed = protect(plain, secret);
            EXPECT_TRUE(isOneLineOfBase64(sealed)) << sealed.toStdString();
            EXPECT_EQ(Decrypt_Text(sealed, secret), plain) << plain.toStdString();
        }
    }
    // A fresh salt and nonce every time: two saves of one password differ.
    EXPECT_NE(protect(u"demo"_s), protect(u"demo"_s));
    // A short password stays well inside the settings file's 255-byte values.
    EXPECT_LT(protect(QString(20, u'x')).size(), 160);
}

TEST(PasswordProtection, AnotherSecretFallsBackToTheLegacyReading)
{
    const QString sealed = protect(u"demo"_s);
    const QString others[] = {u"DESKTOP-7Q2K8"_s, u"desktop-7q2k9"_s, QString(), Secret + u' '};
    for (const QString& other : others) {
        const QString read = Decrypt_Text(sealed, other);
        EXPECT_NE(read, u"demo"_s) << other.toStdString();
        EXPECT_EQ(read, legacy(sealed)) << other.toStdString();
    }
}

TEST(PasswordProtection, ForeignAndDamagedTextsFallBackToTheLegacyReading)
{
    const QByteArray message = QByteArray::fromBase64(protect(u"demo"_s).toLatin1());
    const auto damaged = [&](qsizetype at) {
        QByteArray bytes = message;
        bytes[at] = char(bytes[at] ^ 0x01);
        return QString::fromLatin1(bytes.toBase64());
    };
    // Shaped like the old component's messages: a DER sequence, one line of Base64.
    const QByteArray der = QByteArray::fromHex("3082010a06092b0601040182375803a081fc3081f902010230"
                                               "0b06092a864886f70d01010530819c0481990123456789ab");
    const QString texts[] = {
        damaged(0),                                       // magic
        damaged(3),                                       // format version
        damaged(4),                                       // salt
        damaged(20),                                      // nonce
        damaged(44),                                      // cipher text
        damaged(message.size() - 1),                      // tag
        QString::fromLatin1(message.left(59).toBase64()), // cut short
        QString::fromLatin1(message.toBase64()).insert(8, u"\r\n"_s),
        QString::fromLatin1(der.toBase64()),
        u"MIIBCgYJKwYBBAGCN1gDoIH8MIH5AgECMAsGCSqGSIb3DQEBBTCBnASBmQEjRWeJqw=="_s,
        u"not base64 at all"_s,
        u"Z[ce'()*"_s,
    };
    for (const QString& text : texts) {
        const QString read = Decrypt_Text(text, Secret);
        EXPECT_NE(read, u"demo"_s) << text.toStdString();
        EXPECT_EQ(read, legacy(text)) << text.toStdString();
    }
    EXPECT_EQ(Decrypt_Text(QString(), Secret), QString());
}

TEST(PasswordProtection, ReadsALegacyPassFromTheSettingsFile)
{
    // "demo1234" with every code moved down by 10, as the old program saved it without its
    // encryption component.
    QTemporaryDir dir;
    const QString program = dir.filePath(u"program"_s);
    QDir().mkpath(program);
    QFile file(program + u"/ombra.ini"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("[User]\r\nID_1=Z[ce'()*\r\nPass=Z[ce'()*\r\n");
    file.close();

    Settings settings;
    AppState state;
    Read_IniFile(settings, state, {dir.filePath(u"none.ini"_s), program, u"ombra"_s});
    EXPECT_EQ(Decrypt_Text(settings.text(SettingKey::Pass), Secret), u"demo1234"_s);
    EXPECT_EQ(Decrypt_Text(settings.text(SettingKey::ID_1), QString()), u"demo1234"_s);
}

TEST(ShiftText, MovesCodePage932CodesByTen)
{
    const struct {
        const char16_t* mode;
        QString text;
        QString shifted;
    } cases[] = {
        {u"set", u"ABC"_s, u"789"_s},
        {u"RESET", u"789"_s, u"ABC"_s},
        {u"Set", u"demo1234"_s, u"Z[ce'()*"_s},
        {u"SET", QString(), QString()},
        // Double-byte characters move by their two-byte codes: あ 82A0 to ｖ 8296, 漢 8ABF to 慣
        // 8AB5.
        {u"SET", u"あ漢"_s, u"ｖ慣"_s},
        {u"RESET", u"ｖ慣"_s, u"あ漢"_s},
        // Half-width katakana are single bytes: ｱ B1 to ｧ A7.
        {u"SET", u"ｱ"_s, u"ｧ"_s},
        // ASCII control codes are their own codes: "u" 75 goes to DEL 7F, LF 0A to NUL.
        {u"RESET", u"u"_s, u"\x7f"_s},
        {u"SET", u"\n"_s, QString(QChar(0))},
        // Another mode.
        {u"SHIFT", u"ABC"_s, QString()},
        {u"", u"ABC"_s, QString()},
        // A code without a character empties the whole text: tab 09 to FFFF; "v" to 80 and "w"
        // to the lead byte 81 alone; ｦ A6 to the lead byte 9C; ① 8740 to 8736; 　 8140 to 8136.
        {u"SET", u"ab\tc"_s, QString()},
        {u"RESET", u"abv"_s, QString()},
        {u"RESET", u"w"_s, QString()},
        {u"SET", u"ｦ"_s, QString()},
        {u"SET", u"①"_s, QString()},
        {u"SET", u"　"_s, QString()},
        // A character without a code in code page 932.
        {u"SET", u"abé"_s, QString()},
        {u"RESET", u"😀"_s, QString()},
        {u"RESET", QString(QChar(0xD800)), QString()},
    };
    for (const auto& c : cases) {
        const QString shifted = Shift_Text(c.mode, c.text);
        EXPECT_EQ(shifted, c.shifted) << c.text.toStdString();
        if (!shifted.isEmpty() && QStringView(c.mode).compare(u"SET", Qt::CaseInsensitive) == 0) {
            EXPECT_EQ(Shift_Text(u"reset", shifted), c.text);
        }
    }
}

TEST(PasswordProtection, DiagnosticsNameTheFailureButNoValue)
{
    static QStringList lines;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext& context, const QString& m) {
            if (QByteArrayView(context.category) == "ombra.trace")
                lines << m;
        });
    const QString sealed = protect(u"demo-pass"_s);
    for (const int debug : {0, 1}) {
        lines.clear();
        Settings settings;
        settings.setNumber(SettingKey::Debug, debug);
        EXPECT_EQ(Decrypt_Text(sealed, Secret, &settings), u"demo-pass"_s);
        EXPECT_TRUE(Encrypt_Text(u"demo-pass"_s, Secret, &settings).isProtected);
        Decrypt_Text(sealed, u"OTHER-HOST"_s, &settings);
        Shift_Text(u"SET", u"demo\tpass"_s, &settings);
        if (debug == 0) {
            EXPECT_TRUE(lines.isEmpty());
            continue;
        }
        // The failed decryption, (almost always) its legacy reading, the bad code.
        ASSERT_GE(lines.size(), 2) << lines.join(u'\n').toStdString();
        EXPECT_TRUE(lines.first().startsWith(u"Decrypt_Text"_s));
        EXPECT_TRUE(lines.last().startsWith(u"Shift_Text error 5"_s));
        for (const QString& line : lines) {
            for (const QString& value : {u"demo"_s, u"pass"_s, Secret, u"OTHER"_s, sealed.left(8)})
                EXPECT_FALSE(line.contains(value)) << line.toStdString();
        }
    }
    qInstallMessageHandler(previous);
}
