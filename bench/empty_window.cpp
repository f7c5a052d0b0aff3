// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// The yardstick of the start-up and memory figures: an empty Qt Widgets window, a main window
// holding one plain text box, built with the program's own flags. --font and --text-font give
// the window and the text box the fonts the program draws with. Built as empty_window_https it
// also links Qt Network and, with --fetch, makes one request, over HTTPS when the address says
// so, trusting the system's authorities and those in --ca, as the program does with BrokerCA.
// With --every MSECS it asks again that long after each answer, over the same connection, and
// shows each answer's size and time in the last line of its text box: the yardstick of the
// processor time a refresh takes.
#include <QApplication>
#include <QCommandLineParser>
#include <QFont>
#include <QMainWindow>
#include <QPlainTextEdit>

#ifdef EMPTY_WINDOW_HTTPS
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextStream>
#include <QTime>
#include <QTimer>

namespace {

// Asks for one address, once or again and again, and tells of each answer.
class Fetcher final {
public:
    Fetcher(const QUrl& address, const QString& authorities, QPlainTextEdit& text)
        : m_request(address)
        , m_text(text)
    {
        if (!authorities.isEmpty()) {
            // The default configuration lists none of the system's authorities (they are looked
            // up on demand, which a list set here turns off): they are named with the extra ones.
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                                  QSslCertificate::fromPath(authorities));
            m_request.setSslConfiguration(tls);
        }
        m_next.setSingleShot(true);
        QObject::connect(&m_next, &QTimer::timeout, [this] { fetch(); });
    }

    void fetch(int againAfterMsecs = -1)
    {
        if (againAfterMsecs >= 0)
            m_next.setInterval(againAfterMsecs);
        QNetworkReply* reply = m_network.get(m_request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply] {
            const qsizetype size = reply->readAll().size();
            reply->deleteLater();
            if (m_next.interval() == 0) {
                QTextStream(stdout) << "fetched " << size << " bytes" << Qt::endl;
                return;
            }
            QTextCursor last(m_text.document()->lastBlock());
            last.select(QTextCursor::BlockUnderCursor);
            last.insertText(QStringLiteral("\n%1 bytes %2")
                                .arg(size)
                                .arg(QTime::currentTime().toString(u"HH:mm:ss")));
            m_next.start();
        });
    }

private:
    QNetworkAccessManager m_network;
    QNetworkRequest m_request;
    QPlainTextEdit& m_text;
    QTimer m_next;
};

} // namespace
#endif

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption font(QStringLiteral("font"),
                                  QStringLiteral("The window's font family."),
                                  QStringLiteral("FAMILY"));
    const QCommandLineOption textFont(QStringLiteral("text-font"),
                                      QStringLiteral("The text box's font family."),
                                      QStringLiteral("FAMILY"));
    parser.addOptions({font, textFont});
#ifdef EMPTY_WINDOW_HTTPS
    const QCommandLineOption fetch(QStringLiteral("fetch"), QStringLiteral("Request URL once."),
                                   QStringLiteral("URL"));
    const QCommandLineOption ca(QStringLiteral("ca"),
                                QStringLiteral("Also trust the authorities in FILE."),
                                QStringLiteral("FILE"));
    const QCommandLineOption every(QStringLiteral("every"),
                                   QStringLiteral("Request URL again MSECS after each answer."),
                                   QStringLiteral("MSECS"));
    parser.addOptions({fetch, ca, every});
#endif
    parser.process(app);
    if (parser.isSet(font))
        QApplication::setFont(QFont(parser.value(font), 9));

    QMainWindow window;
    auto* text = new QPlainTextEdit(&window);
    if (parser.isSet(textFont))
        text->setFont(QFont(parser.value(textFont), 10));
    window.setCentralWidget(text);
    window.resize(392, 306);
    window.show();

#ifdef EMPTY_WINDOW_HTTPS
    Fetcher fetcher(QUrl(parser.value(fetch)), parser.value(ca), *text);
    if (parser.isSet(every))
        text->setReadOnly(true); // no blinking caret, which would wake the window twice a second
    if (parser.isSet(fetch))
        fetcher.fetch(parser.value(every).toInt());
#endif
    return QApplication::exec();
}
