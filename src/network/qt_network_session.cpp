// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "network/qt_network_session.h"

#include "network/session_cookie_jar.h"

#include <QNetworkReply>
#include <QSet>
#include <QSslCertificate>

namespace ombra {

namespace {

// What the network layer holds for us between two reads.
constexpr qint64 ReadBufferBytes = 1024 * 1024;

// A request body that can be read once only. The network layer sends a request again on its own
// when the connection closes before the answer, which for a form would give the broker a second
// login or order; with a body it cannot rewind, it reports the failure instead.
class OneShotBody final : public QIODevice {
public:
    explicit OneShotBody(QByteArray bytes)
        : m_bytes(std::move(bytes))
    {
        open(QIODevice::ReadOnly);
    }

    bool isSequential() const override { return true; }
    bool reset() override { return false; }
    qint64 size() const override { return m_bytes.size(); }
    qint64 bytesAvailable() const override
    {
        return m_bytes.size() - m_read + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        const qint64 count = qMin(maxSize, m_bytes.size() - m_read);
        std::copy_n(m_bytes.constData() + m_read, count, data);
        m_read += count;
        return count;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_read = 0;
};

// The system's list holds most authorities twice (from its bundle and from their own files):
// each is kept once, which halves what the configuration holds and what every secure
// connection's store is built from.
QList<QSslCertificate> withoutRepeats(const QList<QSslCertificate>& certificates)
{
    QList<QSslCertificate> kept;
    QSet<QSslCertificate> seen;
    for (const QSslCertificate& certificate : certificates) {
        if (!seen.contains(certificate)) {
            seen.insert(certificate);
            kept.append(certificate);
        }
    }
    return kept;
}

class QtNetworkReply final : public NetworkReply {
    Q_DISABLE_COPY_MOVE(QtNetworkReply)

public:
    // The callbacks are the connections' own, so that the caller may delete the reply from
    // inside one.
    QtNetworkReply(QNetworkReply* reply, std::function<void()> readyRead,
                   std::function<void()> finished)
        : m_reply(reply)
        , m_readyRead(QObject::connect(reply, &QNetworkReply::readyRead, std::move(readyRead)))
        , m_finished(QObject::connect(reply, &QNetworkReply::finished, std::move(finished)))
    {}
    ~QtNetworkReply() override
    {
        QObject::disconnect(m_readyRead);
        QObject::disconnect(m_finished);
        if (!m_reply->isFinished())
            m_reply->abort();
        m_reply->deleteLater();
    }

    QByteArray readAll() override { return m_reply->readAll(); }
    int error() const override { return m_reply->error(); }
    QVariant statusCode() const override
    {
        return m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    }
    QUrl redirectTarget() const override
    {
        return m_reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    }
    QVariant announcedLength() const override
    {
        return m_reply->header(QNetworkRequest::ContentLengthHeader);
    }
    QByteArray contentType() const override { return m_reply->rawHeader("Content-Type"); }
    QUrl url() const override { return m_reply->url(); }

private:
    QNetworkReply* m_reply;
    QMetaObject::Connection m_readyRead;
    QMetaObject::Connection m_finished;
};

} // namespace

QtNetworkSession::QtNetworkSession()
    : m_cookieJar(new SessionCookieJar(&m_network))
    , m_tls(QSslConfiguration::defaultConfiguration())
{
    m_network.setCookieJar(m_cookieJar);
    // The caller follows redirects, each one checked: a form, password included, must not
    // follow one to another site, and its body is sent from a fresh one-shot device.
    m_network.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

QtNetworkSession::~QtNetworkSession() = default;

bool QtNetworkSession::trustAuthoritiesIn(const QString& pemPath)
{
    m_tls = QSslConfiguration::defaultConfiguration();
    if (pemPath.isEmpty())
        return true;
    const QList<QSslCertificate> authorities =
        QSslCertificate::fromPath(pemPath, QSsl::Pem, QSslCertificate::PatternSyntax::FixedString);
    if (authorities.isEmpty())
        return false;
    m_tls.setCaCertificates(
        withoutRepeats(QSslConfiguration::systemCaCertificates() + authorities));
    return true;
}

std::unique_ptr<NetworkReply> QtNetworkSession::send(const NetworkRequest& request,
                                                     std::function<void()> readyRead,
                                                     std::function<void()> finished)
{
    QNetworkRequest sent(request.url);
    sent.setSslConfiguration(m_tls);
    for (const auto& [name, value] : request.headers)
        sent.setRawHeader(name, value);
    sent.setHeader(QNetworkRequest::ContentLengthHeader, request.body.size());
    // The body goes straight from the one-shot device, never from a copy that could be re-read.
    sent.setAttribute(QNetworkRequest::DoNotBufferUploadDataAttribute, true);
    auto* body = new OneShotBody(request.body);
    QNetworkReply* reply = m_network.sendCustomRequest(sent, request.method, body);
    body->setParent(reply);
    reply->setReadBufferSize(ReadBufferBytes);
    return std::make_unique<QtNetworkReply>(reply, std::move(readyRead), std::move(finished));
}

QList<QNetworkCookie> QtNetworkSession::cookies() const
{
    return m_cookieJar->cookies();
}

void QtNetworkSession::insertCookie(const QNetworkCookie& cookie)
{
    m_cookieJar->insertCookie(cookie);
}

void QtNetworkSession::deleteCookie(const QNetworkCookie& cookie)
{
    m_cookieJar->deleteCookie(cookie);
}

void QtNetworkSession::onCookieChanged(QObject* context,
                                       std::function<void(const QNetworkCookie&)> changed)
{
    QObject::connect(m_cookieJar, &SessionCookieJar::cookieChanged, context, std::move(changed));
}

} // namespace ombra
