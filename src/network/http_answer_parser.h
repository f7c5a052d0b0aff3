// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QPair>

namespace ombra {

// Reads one HTTP/1.1 answer as it arrives: the status line, the headers, and a body framed by
// its Content-Length, by chunks, or by the end of the connection. Interim (1xx) answers are
// passed over.
class HttpAnswerParser {
public:
    enum class Progress { Head, Body, Done, Bad };

    // Takes the bytes that arrived; the body's bytes among them are appended to body.
    Progress take(QByteArrayView bytes, QByteArray& body);
    // The connection has closed: the answer is whole only when its body runs to the close.
    bool endsWithClose() const { return m_progress == Progress::Body && m_framing == UntilClose; }

    bool headRead() const { return m_progress == Progress::Body || m_progress == Progress::Done; }
    int status() const { return m_status; }
    // The first header of that name (matched in any case), empty when there is none.
    QByteArray header(QByteArrayView name) const;
    const QList<QPair<QByteArray, QByteArray>>& headers() const { return m_headers; }
    // -1 when the answer announced no length.
    qint64 announcedLength() const { return m_announced; }
    // Whether the connection may carry the next request once this answer is done.
    bool keepsConnection() const { return m_keepAlive && m_framing != UntilClose; }

private:
    enum Framing { Length, Chunked, UntilClose };
    enum class Chunk { Size, Data, DataEnd, Trailer };

    Progress readHead(QByteArrayView& input);
    Progress readChunks(QByteArray& body);
    bool takeLine(QByteArray& line);

    Progress m_progress = Progress::Head;
    QByteArray m_pending;
    int m_status = 0;
    QList<QPair<QByteArray, QByteArray>> m_headers;
    qint64 m_announced = -1;
    bool m_keepAlive = true;
    Framing m_framing = Length;
    qint64 m_bodyLeft = 0;
    Chunk m_chunk = Chunk::Size;
};

} // namespace ombra
