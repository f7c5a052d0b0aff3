// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "broker/network_session.h"
#include "core/ombra_error.h"

#include <QByteArray>
#include <QObject>
#include <QRect>
#include <QUrl>

#include <memory>
#include <optional>

namespace ombra {

// The embedded browser control. It loads the broker's pages with the network session (Qt
// Network and one in-memory cookie jar, loaded with the first page asked for), decodes them and
// serves their body markup the way the old engine wrote it. Its place in the main window
// (visible, in front, where) is state that the browser area follows; the page view, once one
// exists, shows its document and hands back the documents it loads.
class WebBrowser final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WebBrowser)

public:
    // ReadyState values; 4 once the document has finished loading.
    enum : int { ReadyStateUninitialized = 0, ReadyStateLoading = 1, ReadyStateComplete = 4 };
    // Who loaded the current document.
    enum class Source { Loader, PageView };

    explicit WebBrowser(QObject* parent = nullptr);
    ~WebBrowser() override;

    // The authorities in a PEM file are trusted besides the system's (see NetworkSession); false
    // when the file holds none.
    bool trustAuthoritiesIn(const QString& pemPath);
    // The network session, loaded the first time it is asked for; empty when its module cannot
    // be loaded.
    NetworkSession* network();

    // Empty post data gives a GET; any other a POST of it, with the headers ("Name: value" lines
    // ended by CR LF). Flags and target frame mean nothing to a page without frames. The earlier
    // navigation, if still loading, is abandoned.
    void Navigate(const QString& address, int flags, const QString& targetFrame,
                  const QByteArray& postData, const QString& headers);
    // A GET; "about:blank" completes at once with an empty body.
    void Navigate(const QString& address);

    int ReadyState() const { return m_readyState; }
    // The current navigation failed without bringing a page (refused, reset, unknown host,
    // refused certificate or redirect, a page too large): it will never complete.
    bool navigationFailed() const { return m_failed; }
    // Document.body.innerHTML of the current document, serialized as the readers expect.
    QString bodyHtml() const;

    // The current document as it was received, for the page view.
    QUrl LocationURL() const { return m_document.address; }
    const QByteArray& documentBytes() const { return m_document.bytes; }
    const QByteArray& documentCharset() const { return m_document.charset; }
    Source documentSource() const { return m_document.source; }
    // Changes with every new document.
    quint64 documentSerial() const { return m_document.serial; }

    // The navigations the page view makes itself (a link, a form the user sends) are this
    // control's too: they abandon the loader's, and their documents become the current one.
    void viewNavigationStarted();
    void viewDocumentCompleted(const QUrl& address, const QString& html);
    void viewNavigationFailed(const ErrorState& error);

    bool Visible() const { return m_visible; }
    void setVisible(bool visible);
    // Brings the browser in front of its siblings in the main window.
    void ZOrder();
    // Left, top, width and height in twips.
    void Move(int left, int top, int width, int height);
    QRect placement() const { return m_placement; }

signals:
    void NavigateComplete2(const QUrl& address);
    void DocumentComplete(const QUrl& address);
    // A navigation that failed. A refused or reset connection, an untrusted certificate or an
    // insecure redirect complete nothing (navigationFailed() is then true); an HTTP error status
    // still brings its page. The descriptions are fixed texts and never hold an address.
    void NavigateError(const ErrorState& error);
    // The loader began a navigation: the page view gives up one of its own.
    void navigationStarted();
    // ReadyState() or navigationFailed() is about to change; they still give what they gave.
    void readyStateAboutToChange();
    void visibleChanged(bool visible);
    void broughtToFront();
    void placementChanged(const QRect& twips);

private:
    struct Document {
        QUrl address;
        QByteArray bytes;
        QByteArray charset;
        QString html;
        Source source = Source::Loader;
        quint64 serial = 0;
    };

    void send();
    void abandonNavigation();
    void fail(const ErrorState& error);
    // Takes what has arrived; false, with the navigation given up, once it is over the limit.
    bool take(NetworkReply& reply);
    void follow(const QUrl& target, int status);
    void finished();
    void setDocument(Document document);
    void announceDocument();

    std::unique_ptr<NetworkSession> m_network;
    bool m_networkLoaded = false;
    std::unique_ptr<NetworkReply> m_reply;
    // The navigation under way: what is sent (again, for a GET that the server cut off before
    // its answer, or to where a redirect leads) and what has arrived.
    NetworkRequest m_request;
    bool m_resent = false;
    int m_redirects = 0;
    QByteArray m_received;
    int m_readyState = ReadyStateUninitialized;
    bool m_failed = false;
    Document m_document;
    quint64 m_lastSerial = 0;
    mutable std::optional<QString> m_body;
    bool m_visible = false;
    QRect m_placement;
};

// A redirect is followed only within the host and port it comes from, and from http to https
// but never back: a form, password included, is never sent on to another site.
bool redirectStaysOnSite(const QUrl& from, const QUrl& to);

} // namespace ombra
