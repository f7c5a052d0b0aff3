// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/password_protection.h"

#include "core/ombra_error.h"
#include "core/trace.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <sodium.h>

#include <array>

namespace ombra {

namespace {

// A sealed message: magic and format version, the key's salt, the nonce, then the
// authenticated cipher text of the plain text's UTF-8. Every message has its own salt, so
// two saves of one password never look alike.
constexpr std::array<unsigned char, 4> Magic = {'O', 'm', 'b', 1};
constexpr qsizetype SaltSize = crypto_pwhash_SALTBYTES;
constexpr qsizetype NonceSize = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr qsizetype TagSize = crypto_aead_xchacha20poly1305_ietf_ABYTES;
constexpr qsizetype HeaderSize = qsizetype(Magic.size()) + SaltSize + NonceSize;
constexpr qsizetype KeySize = crypto_aead_xchacha20poly1305_ietf_KEYBYTES;

// Argon2id, light enough that the login dialog's three readings stay far below a human's
// notice, heavy enough that trying computer names against a copied settings file is slow.
constexpr unsigned long long KeyOpsLimit = 2;
constexpr size_t KeyMemLimit = 8 * 1024 * 1024;

// The protection's own failures, in the range objects use for their errors.
constexpr int ObjectError = -2147221504;
OmbraError libraryUnavailable()
{
    return {ObjectError + 1, QStringLiteral("The encryption library could not be started")};
}
OmbraError keyDerivationFailed()
{
    return {ObjectError + 2, QStringLiteral("The key could not be derived")};
}
OmbraError notAMessage()
{
    return {ObjectError + 3, QStringLiteral("The text is not an encrypted message")};
}
OmbraError messageRejected()
{
    return {ObjectError + 4,
            QStringLiteral("The message was made with another secret or is damaged")};
}

void report(const Settings* settings, const OmbraError& error, QStringView procedure)
{
    if (settings)
        Trace_Error(*settings, error.state(), procedure);
}

// Bytes that held a secret, a key or a plain text, wiped when they go. Only ever built from a
// buffer of its own, so no shared copy survives the wipe.
class WipedBytes final {
public:
    explicit WipedBytes(qsizetype size)
        : m_bytes(size, '\0')
    {}
    explicit WipedBytes(QByteArray&& bytes)
        : m_bytes(std::move(bytes))
    {}
    WipedBytes(const WipedBytes&) = delete;
    WipedBytes& operator=(const WipedBytes&) = delete;
    ~WipedBytes() { sodium_memzero(m_bytes.data(), size_t(m_bytes.size())); }

    unsigned char* data() { return reinterpret_cast<unsigned char*>(m_bytes.data()); }
    const unsigned char* data() const
    {
        return reinterpret_cast<const unsigned char*>(m_bytes.constData());
    }
    qsizetype size() const { return m_bytes.size(); }
    QByteArrayView view() const { return m_bytes; }

private:
    QByteArray m_bytes;
};

void startLibrary()
{
    if (sodium_init() < 0)
        throw libraryUnavailable();
}

// The message key: Argon2id over the secret's UTF-8 with the message's salt.
class MessageKey final {
public:
    MessageKey(const QString& secret, const unsigned char* salt)
    {
        const WipedBytes secretBytes(secret.toUtf8());
        if (crypto_pwhash(m_key.data(), m_key.size(),
                          reinterpret_cast<const char*>(secretBytes.data()),
                          size_t(secretBytes.size()), salt, KeyOpsLimit, KeyMemLimit,
                          crypto_pwhash_ALG_ARGON2ID13) != 0)
            throw keyDerivationFailed();
    }
    MessageKey(const MessageKey&) = delete;
    MessageKey& operator=(const MessageKey&) = delete;
    ~MessageKey() { sodium_memzero(m_key.data(), m_key.size()); }

    const unsigned char* data() const { return m_key.data(); }

private:
    std::array<unsigned char, KeySize> m_key{};
};

QString seal(const QString& plain, const QString& secret)
{
    startLibrary();
    const WipedBytes content(plain.toUtf8());
    QByteArray message(HeaderSize + content.size() + TagSize, Qt::Uninitialized);
    auto* bytes = reinterpret_cast<unsigned char*>(message.data());
    std::copy(Magic.begin(), Magic.end(), bytes);
    unsigned char* salt = bytes + Magic.size();
    unsigned char* nonce = salt + SaltSize;
    randombytes_buf(salt, SaltSize);
    randombytes_buf(nonce, NonceSize);
    const MessageKey key(secret, salt);
    // The magic is authenticated with the text, so a message cannot be passed off as
    // another format version.
    crypto_aead_xchacha20poly1305_ietf_encrypt(bytes + HeaderSize, nullptr, content.data(),
                                               size_t(content.size()), Magic.data(), Magic.size(),
                                               nullptr, nonce, key.data());
    return QString::fromLatin1(message.toBase64());
}

QString open(const QString& text, const QString& secret)
{
    startLibrary();
    const auto decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const QByteArray& message = decoded.decoded;
    if (decoded.decodingStatus != QByteArray::Base64DecodingStatus::Ok ||
        message.size() < HeaderSize + TagSize ||
        !std::equal(Magic.begin(), Magic.end(), message.cbegin(),
                    [](unsigned char m, char b) { return m == static_cast<unsigned char>(b); }))
        throw notAMessage();
    const auto* bytes = reinterpret_cast<const unsigned char*>(message.constData());
    const unsigned char* salt = bytes + Magic.size();
    const unsigned char* nonce = salt + SaltSize;
    const MessageKey key(secret, salt);
    WipedBytes content(message.size() - HeaderSize - TagSize);
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(
            content.data(), nullptr, nullptr, bytes + HeaderSize,
            size_t(message.size() - HeaderSize), Magic.data(), Magic.size(), nonce,
            key.data()) != 0)
        throw messageRejected();
    return QString::fromUtf8(content.view());
}

// Characters and their codes in code page 932 as 16-bit signed numbers: a single byte as
// itself, a double-byte character as its two-byte code, negative with its lead byte.
// Control characters and ASCII are their own codes, as in the system's code page (the
// converter swaps a few control codes); the rest goes through the converter, stateless so
// that a lead byte alone is no character. The converters' errors stick, and any one of
// them leaves the whole text without a result.
class CodePage932 final {
public:
    qint16 code(QChar c)
    {
        if (c.unicode() < 0x80)
            return qint16(c.unicode());
        const QByteArray bytes = m_encoder(QStringView(&c, 1));
        if (m_encoder.hasError() || bytes.isEmpty() || bytes.size() > 2)
            throw OmbraError::invalidProcedureCall();
        if (bytes.size() == 1)
            return qint16(static_cast<unsigned char>(bytes[0]));
        return qint16((static_cast<unsigned char>(bytes[0]) << 8) |
                      static_cast<unsigned char>(bytes[1]));
    }

    // A shifted code always stays within 16 bits: double-byte codes lie in 0x8140-0xFCFC.
    QChar character(int code)
    {
        if (code >= 0 && code < 0x80)
            return QChar(char16_t(code));
        const auto bits = quint16(code);
        char bytes[2] = {char(bits >> 8), char(bits & 0xFF)};
        const QString text = bits <= 0xFF ? m_decoder(QByteArrayView(bytes + 1, 1))
                                          : m_decoder(QByteArrayView(bytes, 2));
        if (m_decoder.hasError() || text.size() != 1)
            throw OmbraError::invalidProcedureCall();
        return text[0];
    }

private:
    QStringEncoder m_encoder{"windows-31j", QStringConverter::Flag::Stateless};
    QStringDecoder m_decoder{"windows-31j", QStringConverter::Flag::Stateless};
};

} // namespace

ProtectedText Encrypt_Text(const QString& plain, const QString& secret, const Settings* settings)
{
    try {
        return {seal(plain, secret), true};
    } catch (const OmbraError& error) {
        report(settings, error, u"Encrypt_Text");
    }
    return {Shift_Text(u"SET", plain, settings), false};
}

QString Decrypt_Text(const QString& text, const QString& secret, const Settings* settings)
{
    try {
        return open(text, secret);
    } catch (const OmbraError& error) {
        report(settings, error, u"Decrypt_Text");
    }
    return Shift_Text(u"RESET", text, settings);
}

QString Shift_Text(QStringView mode, const QString& text, const Settings* settings)
{
    int shift = 0;
    if (mode.compare(u"SET", Qt::CaseInsensitive) == 0)
        shift = -10;
    else if (mode.compare(u"RESET", Qt::CaseInsensitive) == 0)
        shift = 10;
    else
        return {};
    try {
        CodePage932 codePage;
        QString shifted;
        shifted.reserve(text.size());
        for (const QChar c : text)
            shifted += codePage.character(codePage.code(c) + shift);
        return shifted;
    } catch (const OmbraError& error) {
        report(settings, error, u"Shift_Text");
    }
    return {};
}

} // namespace ombra
