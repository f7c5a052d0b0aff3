// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// The yardstick of the start-up and memory figures: an empty Qt Widgets window, a main window
// holding one plain text box, built with the program's own flags. --font and --text-font give
// the window and the text box the fonts the program draws with. Built as empty_window_https it
// also links Qt Network and, with --fetch, makes one request, over HTTPS when the address says
// so, trusting the system's authorities and those in --ca, as the program does with BrokerCA.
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
#include <QTextStream>

namespace {

void fetchOnce(QNetworkAccessManager& network, const QUrl& address, const QString& authorities)
{
    QNetworkRequest request(address);
    if (!authorities.isEmpty()) {
        // The default configuration lists none of the system's authorities (they are looked up
        // on demand, which a list set here turns off): they are named with the extra ones.
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setCaCertificates(QSslConfiguration::systemCaCertificates() +
                              QSslCertificate::fromPath(authorities));
        request.setSslConfiguration(tls);
    }
    QNetworkReply* reply = network.get(request);
    QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
        QTextStream(stdout) << "fetched " << reply->readAll().size() << " bytes" << Qt::endl;
        reply->deleteLater();
    });
}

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
    parser.addOptions({fetch, ca});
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
    QNetworkAccessManager network;
    if (parser.isSet(fetch))
        fetchOnce(network, QUrl(parser.value(fetch)), parser.value(ca));
#endif
    return QApplication::exec();
}
