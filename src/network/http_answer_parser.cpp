// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "network/http_answer_parser.h"

namespace ombra {

namespace {

// A head or a chunk line longer than this is no answer of a web site.
constexpr qsizetype MaxLineBytes = 64 * 1024;

bool hasToken(QByteArrayView list, QByteArrayView token)
{
    for (;;) {
        const qsizetype comma = list.indexOf(',');
        const QByteArrayView part = comma < 0 ? list : list.first(comma);
        if (part.trimmed().compare(token, Qt::CaseInsensitive) == 0)
            return true;
        if (comma < 0)
            return false;
        list = list.sliced(comma + 1);
    }
}

} // namespace

QByteArray HttpAnswerParser::header(QByteArrayView name) const
{
    for (const auto& [headerName, value] : m_headers) {
        if (QByteArrayView(headerName).compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return {};
}

HttpAnswerParser::Progress HttpAnswerParser::take(QByteArrayView bytes, QByteArray& body)
{
    if (m_progress == Progress::Body && m_pending.isEmpty() && m_framing != Chunked) {
        // The common case: body bytes straight through, with no copy kept here.
        const qsizetype count =
            m_framing == UntilClose ? bytes.size() : qMin<qint64>(bytes.size(), m_bodyLeft);
        body.append(bytes.first(count));
        m_bodyLeft -= count;
        if (m_framing == Length && m_bodyLeft == 0)
            m_progress = Progress::Done;
        return m_progress;
    }
    // The head is read where it arrived; only one cut short by the end of an arrival is kept,
    // to be read with the next. What follows it may be read from here too.
    QByteArray joined;
    if (m_progress == Progress::Head) {
        if (!m_pending.isEmpty()) {
            joined = std::exchange(m_pending, {});
            joined.append(bytes);
            bytes = joined;
        }
        m_progress = readHead(bytes);
        if (m_progress == Progress::Head) {
            if (bytes.size() > MaxLineBytes)
                return m_progress = Progress::Bad;
            m_pending = bytes.toByteArray();
            return m_progress;
        }
        if (m_progress != Progress::Body)
            return m_progress;
        if (m_framing != Chunked)
            return take(bytes, body);
    }
    m_pending.append(bytes);
    if (m_framing == Chunked) {
        m_progress = readChunks(body);
        return m_progress;
    }
    const QByteArray rest = std::exchange(m_pending, {});
    return take(rest, body);
}

bool HttpAnswerParser::takeLine(QByteArray& line)
{
    const qsizetype end = m_pending.indexOf('\n');
    if (end < 0)
        return false;
    line = m_pending.first(end);
    if (line.endsWith('\r'))
        line.chop(1);
    m_pending.remove(0, end + 1);
    return true;
}

// Reads the head from the start of input once it has all arrived, and takes it off input;
// Head while more is needed.
HttpAnswerParser::Progress HttpAnswerParser::readHead(QByteArrayView& input)
{
    qsizetype end = input.indexOf("\r\n\r\n");
    qsizetype separator = 4;
    if (end < 0) {
        end = input.indexOf("\n\n");
        separator = 2;
    }
    if (end < 0)
        return Progress::Head;
    const QByteArrayView head = input.first(end);
    input = input.sliced(end + separator);

    // "HTTP/1.1 200 OK"
    const qsizetype statusEnd = head.indexOf('\n');
    const QByteArrayView statusLine = (statusEnd < 0 ? head : head.first(statusEnd)).trimmed();
    if (!statusLine.startsWith("HTTP/1.") || statusLine.size() < 12 || statusLine[8] != ' ')
        return Progress::Bad;
    bool numeric = false;
    m_status = statusLine.sliced(9, 3).toInt(&numeric);
    if (!numeric || m_status < 100 || m_status > 999)
        return Progress::Bad;
    m_headers.clear();
    for (qsizetype start = statusEnd + 1; statusEnd >= 0 && start <= head.size();) {
        qsizetype lineEnd = head.indexOf('\n', start);
        if (lineEnd < 0)
            lineEnd = head.size();
        const QByteArrayView line = head.sliced(start, lineEnd - start);
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0)
            return Progress::Bad;
        m_headers.append({line.first(colon).trimmed().toByteArray(),
                          line.sliced(colon + 1).trimmed().toByteArray()});
        start = lineEnd + 1;
    }
    // An interim answer: the real one follows.
    if (m_status < 200)
        return readHead(input);

    const QByteArray connection = header("Connection");
    m_keepAlive = statusLine.startsWith("HTTP/1.1") ? !hasToken(connection, "close")
                                                    : hasToken(connection, "keep-alive");
    const QByteArray length = header("Content-Length");
    if (hasToken(header("Transfer-Encoding"), "chunked")) {
        m_framing = Chunked;
    } else if (!length.isEmpty()) {
        m_announced = length.toLongLong(&numeric);
        if (!numeric || m_announced < 0)
            return Progress::Bad;
        m_framing = Length;
        m_bodyLeft = m_announced;
    } else {
        m_framing = UntilClose;
    }
    // These answers carry no body whatever their headers say.
    if (m_status == 204 || m_status == 304) {
        m_framing = Length;
        m_bodyLeft = 0;
    }
    return m_framing == Length && m_bodyLeft == 0 ? Progress::Done : Progress::Body;
}

HttpAnswerParser::Progress HttpAnswerParser::readChunks(QByteArray& body)
{
    QByteArray line;
    for (;;) {
        switch (m_chunk) {
        case Chunk::Size: {
            if (!takeLine(line))
                return m_pending.size() > MaxLineBytes ? Progress::Bad : Progress::Body;
            const qsizetype extension = line.indexOf(';');
            bool numeric = false;
            m_bodyLeft =
                (extension < 0 ? line : line.first(extension)).trimmed().toLongLong(&numeric, 16);
            if (!numeric || m_bodyLeft < 0)
                return Progress::Bad;
            m_chunk = m_bodyLeft == 0 ? Chunk::Trailer : Chunk::Data;
            break;
        }
        case Chunk::Data: {
            const qsizetype count = qMin<qint64>(m_pending.size(), m_bodyLeft);
            body.append(QByteArrayView(m_pending).first(count));
            m_pending.remove(0, count);
            m_bodyLeft -= count;
            if (m_bodyLeft > 0)
                return Progress::Body;
            m_chunk = Chunk::DataEnd;
            break;
        }
        case Chunk::DataEnd:
            if (!takeLine(line))
                return Progress::Body;
            if (!line.isEmpty())
                return Progress::Bad;
            m_chunk = Chunk::Size;
            break;
        case Chunk::Trailer:
            if (!takeLine(line))
                return m_pending.size() > MaxLineBytes ? Progress::Bad : Progress::Body;
            if (line.isEmpty())
                return Progress::Done;
            break;
        }
    }
}

} // namespace ombra
