// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
//
// The yardstick of the start-up and memory figures: an empty Qt Widgets window, a main window
// holding one plain text box, built with the program's own flags. With --fetch it also makes one
// request, over HTTPS when the address says so, trusting the extra authorities in --ca.
#include <QApplication>
#include <QCommandLineParser>
#include <QFile>
#include <QMainWindow>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPlainTextEdit>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTextStream>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption fetch(QStringLiteral("fetch"), QStringLiteral("Request URL once."),
                                   QStringLiteral("URL"));
    const QCommandLineOption ca(QStringLiteral("ca"),
                                QStringLiteral("Also trust the authorities in FILE."),
                                QStringLiteral("FILE"));
    parser.addOptions({fetch, ca});
    parser.process(app);

    QMainWindow window;
    window.setCentralWidget(new QPlainTextEdit(&window));
    window.resize(392, 306);
    window.show();

    QNetworkAccessManager network;
    if (parser.isSet(fetch)) {
        QNetworkRequest request(QUrl(parser.value(fetch)));
        if (parser.isSet(ca)) {
            QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
            QList<QSslCertificate> authorities = tls.caCertificates();
            authorities += QSslCertificate::fromPath(parser.value(ca));
            tls.setCaCertificates(authorities);
            request.setSslConfiguration(tls);
        }
        QNetworkReply* reply = network.get(request);
        QObject::connect(reply, &QNetworkReply::finished, reply, [reply] {
            QTextStream(stdout) << "fetched " << reply->readAll().size() << " bytes" << Qt::endl;
            reply->deleteLater();
        });
    }
    return QApplication::exec();
}
