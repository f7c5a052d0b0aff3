// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkCookie>
#include <QSslConfiguration>
#include <QString>
#include <QUrl>

namespace ombra {

// What the page view module asks of the program: the browser control's current document, its
// cookies and its authorities, and where the view's own navigations go. The module is built
// apart from the program's libraries, so this boundary holds only Qt's types and virtual calls.
class PageViewHost {
public:
    // The current document as it was received.
    struct Document {
        QUrl address;
        QByteArray bytes;
        QByteArray charset;
        // Changes with every new document.
        quint64 serial = 0;
        // The view loaded it itself.
        bool loadedByView = false;
    };

    virtual Document currentDocument() const = 0;

    virtual QList<QNetworkCookie> cookies() const = 0;
    // The engine took or dropped a cookie: the program's jar follows.
    virtual void engineCookieAdded(const QNetworkCookie& cookie) = 0;
    virtual void engineCookieRemoved(const QNetworkCookie& cookie) = 0;

    // Verified like the program's own connections: the system's authorities and the broker's.
    virtual QSslConfiguration tlsConfiguration() const = 0;

    // The navigations the user makes in the view (a link, a form sent) are the browser
    // control's: they abandon its own, and the pages they load become its document.
    virtual void viewNavigationStarted() = 0;
    virtual void viewDocumentCompleted(const QUrl& address, const QString& html) = 0;
    virtual void viewNavigationFailed() = 0;

protected:
    ~PageViewHost() = default;
};

} // namespace ombra
