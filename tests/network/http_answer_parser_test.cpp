// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "network/http_answer_parser.h"

#include <gtest/gtest.h>

using ombra::HttpAnswerParser;
using Progress = HttpAnswerParser::Progress;

namespace {

// What is left after feeding one answer: the progress reported by the last take(), the body
// gathered over the calls, and the parser's view of how the body ends.
struct Read {
    Progress progress;
    QByteArray body;
    bool endsWithClose;
};

// Whole, or a byte at a time, as a slow connection brings it.
Read readAnswer(QByteArrayView bytes, HttpAnswerParser& parser, qsizetype piece)
{
    Read read{Progress::Head, {}, false};
    // The last piece is cut to what remains: 40 bytes in sevens end with a piece of 5. Feeding
    // stops at Bad but not at Done, so bytes after a finished answer still reach the parser. piece
    // must be positive, or the loop would not advance.
    for (qsizetype at = 0; at < bytes.size() && read.progress != Progress::Bad; at += piece)
        read.progress = parser.take(bytes.sliced(at, qMin(piece, bytes.size() - at)), read.body);
    read.endsWithClose = parser.endsWithClose();
    return read;
}

} // namespace

TEST(HttpAnswerParser, FramesTheBodyByLengthChunksOrClose)
{
    // The chunk size "A" is hexadecimal, ten bytes for ", world!!!". Chunked coding wins over a
    // Content-Length of 99. With neither of them the progress stays at Body, since just the close
    // can end such an answer, and the connection cannot be kept.
    const struct {
        const char* name;
        QByteArray answer;
        Progress progress;
        QByteArray body;
        bool keepsConnection;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", Progress::Done, "hello",
         true},
        {"length, more to come", "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello",
         Progress::Body, "hello", true},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
         "5;x=1\r\nhello\r\nA\r\n, world!!!\r\n0\r\nX-Trailer: 1\r\n\r\n",
         Progress::Done, "hello, world!!!", true},
        {"chunks over a length",
         "HTTP/1.1 200 OK\r\nContent-Length: 99\r\nTransfer-Encoding: "
         "chunked\r\n\r\n2\r\nab\r\n0\r\n\r\n",
         Progress::Done, "ab", true},
        {"to the close", "HTTP/1.1 200 OK\r\nContent-Type: text/html\r\n\r\npage", Progress::Body,
         "page", false},
        {"closed by the site",
         "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 2\r\n\r\nab", Progress::Done,
         "ab", false},
        {"closed among other tokens",
         "HTTP/1.1 200 OK\r\nConnection: keep-alive, Close\r\nContent-Length: 2\r\n\r\nab",
         Progress::Done, "ab", false},
        {"HTTP/1.0 kept alive only when asked", "HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nab",
         Progress::Done, "ab", false},
        {"HTTP/1.0 asked", "HTTP/1.0 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 0\r\n\r\n",
         Progress::Done, "", true},
        {"interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 302 Found\r\nLocation: /a\r\nContent-Length: "
         "0\r\n\r\n",
         Progress::Done, "", true},
        {"no body for 204", "HTTP/1.1 204 No Content\r\nContent-Length: 7\r\n\r\n", Progress::Done,
         "", true},
        {"bad status line", "HTP/1.1 200 OK\r\n\r\n", Progress::Bad, "", true},
        {"bad length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", Progress::Bad, "", true},
        {"bad chunk size", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n",
         Progress::Bad, "", true},
        {"header without a colon", "HTTP/1.1 200 OK\r\nbroken\r\n\r\n", Progress::Bad, "", true},
    };
    for (const auto& c : cases) {
        // Single bytes split each line end between its two characters, and sevens put the cuts in
        // other places, so the outcome must not depend on how the bytes arrive.
        for (const qsizetype piece : {c.answer.size(), qsizetype(1), qsizetype(7)}) {
            SCOPED_TRACE(testing::Message() << c.name << ", in pieces of " << piece);
            // A parser carries its state from one take() to the next, so each run needs a new one.
            HttpAnswerParser parser;
            const Read read = readAnswer(c.answer, parser, piece);
            EXPECT_EQ(read.progress, c.progress);
            // After a refusal the body and the connection have no agreed value, so those columns
            // are not compared in Bad rows.
            if (c.progress == Progress::Bad)
                continue;
            EXPECT_EQ(read.body, c.body);
            EXPECT_EQ(parser.keepsConnection(), c.keepsConnection);
        }
    }
}

TEST(HttpAnswerParser, ReadsTheHeadOfTheFinalAnswer)
{
    HttpAnswerParser parser;
    QByteArray body;
    // The interim 100 must leave nothing behind: status and headers come from the 500 after it.
    // Three of the ten announced bytes have arrived, hence Body and not Done.
    EXPECT_EQ(parser.take("HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 500 Internal Server Error\r\n"
                          "content-type: text/html\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n"
                          "Content-Length: 10\r\n\r\nabc",
                          body),
              Progress::Body);
    EXPECT_TRUE(parser.headRead());
    EXPECT_EQ(parser.status(), 500);
    // Sent as "content-type" and asked for as "Content-Type": the lookup ignores case.
    EXPECT_EQ(parser.header("Content-Type"), "text/html");
    EXPECT_EQ(parser.announcedLength(), 10);
    // Repeated headers stay separate entries; joining them or keeping just the first would lose
    // this pair.
    EXPECT_EQ(parser.headers().count({"Set-Cookie", "b=2"}), 1);
    EXPECT_FALSE(parser.endsWithClose());
    EXPECT_EQ(body, "abc");
}

TEST(HttpAnswerParser, AHeadWithoutEndIsRefusedPastItsLimit)
{
    HttpAnswerParser parser;
    QByteArray body;
    // The head is 20 bytes followed by 71,680 without a line end. The parser must refuse it within
    // this one call instead of waiting for more, which bounds what an endless head can make it
    // store.
    EXPECT_EQ(parser.take("HTTP/1.1 200 OK\r\nX: " + QByteArray(70 * 1024, 'x'), body),
              Progress::Bad);
}
