// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_text.h"

#include "broker/page_text_reference.h"
#include "fixtures/page_template.h"

#include <QDir>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

namespace {

struct Case {
    QString html;
    QString body;
};

void expectBodies(const std::vector<Case>& cases)
{
    for (const Case& c : cases) {
        const QString body = bodyMarkup(c.html);
        EXPECT_EQ(body.toStdString(), c.body.toStdString()) << "page: " << c.html.toStdString();
        QString problem;
        EXPECT_TRUE(page_text_check::isWellFormedMarkup(body, &problem))
            << problem.toStdString() << "\npage: " << c.html.toStdString();
    }
}

QStringList fixturePageNames()
{
    return QDir(QStringLiteral(OMBRA_FIXTURES_DIR)).entryList({u"*.html"_s}, QDir::Files);
}

QString fixturePage(const QString& name)
{
    return fixtures::loadPage(QStringLiteral(OMBRA_FIXTURES_DIR) + u'/' + name);
}

// The page readers' cells: every ">[^<>]+<" match.
QStringList cells(const QString& body)
{
    static const QRegularExpression cell(u">[^<>]+<"_s);
    QStringList found;
    for (auto it = cell.globalMatch(body); it.hasNext();)
        found += it.next().captured();
    return found;
}

} // namespace

TEST(PageText, WritesTagsAsTheEngineDid)
{
    expectBodies({
        {u"<p>a</p>"_s, u"<P>a</P>"_s},
        {u"<br/><hr><img src=a.gif><input type=text><wbr>"_s,
         u"<BR><HR><IMG src=a.gif><INPUT type=text><WBR>"_s},
        {u"<div/>x"_s, u"<DIV>x</DIV>"_s}, // "/>" does not close an element that is not void
        {u"<FooBar>x</foobar>"_s, u"<FOOBAR>x</FOOBAR>"_s},
        // A block ends the paragraph; an unknown element named all but alike does not.
        {u"<p>a<blockquote>b</blockquote><p>c<blockquota>d"_s,
         u"<P>a</P><BLOCKQUOTE>b</BLOCKQUOTE><P>c<BLOCKQUOTA>d</BLOCKQUOTA></P>"_s},
        {u"<image src=a>"_s, u"<IMG src=a>"_s},
        {u"a<!-- note -- here -->b<!---->"_s, u"a<!-- note -- here -->b<!---->"_s},
        {u"a<?xml version=1?><!x>"_s, u"a<!--?xml version=1?--><!--x-->"_s},
        {u"<svg><path/></svg>"_s, u"<SVG><PATH></PATH></SVG>"_s}, // unknown to the engine
    });
}

TEST(PageText, ClosesWhatTheMarkupLeavesOpen)
{
    expectBodies({
        {u"<p>a<p>b"_s, u"<P>a</P><P>b</P>"_s},
        {u"<p>a<div>b</div>"_s, u"<P>a</P><DIV>b</DIV>"_s},
        {u"<ul><li>a<li>b</ul>"_s, u"<UL><LI>a</LI><LI>b</LI></UL>"_s},
        {u"<dl><dt>a<dd>b<dt>c</dl>"_s, u"<DL><DT>a</DT><DD>b</DD><DT>c</DT></DL>"_s},
        {u"<select name=m><option value=1>a<option value=2>b</select>"_s,
         u"<SELECT name=m><OPTION value=1>a</OPTION><OPTION value=2>b</OPTION></SELECT>"_s},
        {u"<table><tr><td>a<td>b<tr><td>c</table>"_s,
         u"<TABLE><TBODY><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD></TR></TBODY></TABLE>"_s},
        {u"<table><td>a</table>"_s, u"<TABLE><TBODY><TR><TD>a</TD></TR></TBODY></TABLE>"_s},
        {u"<table><thead><tr><th>h<tbody><tr><td>d</table>"_s,
         u"<TABLE><THEAD><TR><TH>h</TH></TR></THEAD><TBODY><TR><TD>d</TD></TR></TBODY></TABLE>"_s},
        {u"<table><col width=1><tr><td>x</table>"_s,
         u"<TABLE><COLGROUP><COL width=1></COLGROUP><TBODY><TR><TD>x</TD></TR></TBODY></TABLE>"_s},
        {u"<table><tr><td><table><tr><td>in</table>out</table>"_s,
         u"<TABLE><TBODY><TR><TD><TABLE><TBODY><TR><TD>in</TD></TR></TBODY></TABLE>out</TD></TR>"
         u"</TBODY></TABLE>"_s},
        {u"<table><tr><td><font>a<td>b</table>"_s,
         u"<TABLE><TBODY><TR><TD><FONT>a</FONT></TD><TD>b</TD></TR></TBODY></TABLE>"_s},
        {u"<table><form action=/f><tr><td><input name=a></td></tr></form></table>"_s,
         u"<TABLE><FORM action=/f></FORM><TBODY><TR><TD><INPUT name=a></TD></TR></TBODY></TABLE>"_s},
        {u"<a href=/1>a<a href=/2>b"_s, u"<A href=\"/1\">a</A><A href=\"/2\">b</A>"_s},
        {u"<h1>a<h2>b</h1>c"_s, u"<H1>a</H1><H2>b</H2>c"_s},
        {u"<select><option>a<b>bold</b></select>"_s, u"<SELECT><OPTION>abold</OPTION></SELECT>"_s},
        {u"<table><tr><td><select><option>a</td><td>b</table>"_s,
         u"<TABLE><TBODY><TR><TD><SELECT><OPTION>a</OPTION></SELECT></TD><TD>b</TD></TR></TBODY>"
         u"</TABLE>"_s},
        {u"<div><b>open"_s, u"<DIV><B>open</B></DIV>"_s},
        {u"<td>a</td><tr>b"_s, u"ab"_s}, // table parts outside a table are dropped
    });
}

TEST(PageText, IgnoresStrayEndTags)
{
    expectBodies({
        {u"a</span>b"_s, u"ab"_s},
        {u"<div>a</b>b</div>"_s, u"<DIV>ab</DIV>"_s},
        {u"<b><div>x</b>y</div>"_s, u"<B><DIV>xy</DIV></B>"_s}, // it would have to reach past DIV
        {u"<table><tr><td><span>a</table></span>b"_s,
         u"<TABLE><TBODY><TR><TD><SPAN>a</SPAN></TD></TR></TBODY></TABLE>b"_s},
        {u"<div></td></table></form>a</div>"_s, u"<DIV>a</DIV>"_s},
        {u"a</br>b"_s, u"a<BR>b"_s}, // as the engine read them
        {u"a</p>b"_s, u"a<P></P>b"_s},
    });
}

TEST(PageText, KeepsOnlyTheBody)
{
    expectBodies({
        {u"<html><head><title>t</title><meta charset=x><script>var a = '<b>';</script>"
         u"<style>b{}</style></head><body bgcolor=#fff>x</body></html>"_s,
         u"x"_s},
        {u"<!-- before -->\n<title>t</title>\ntext"_s, u"text"_s}, // the body is implied
        {u"<head><noscript><link rel=x></noscript></head><p>a"_s, u"<P>a</P>"_s},
        {u"<body><div>x</div></body>\n<!-- after -->\n</html>\n"_s, u"<DIV>x</DIV>"_s},
        {u"<body><div>x</div></body><p>late"_s, u"<DIV>x</DIV><P>late</P>"_s},
        {u"<body><noscript>n</noscript><title>t</title>"_s,
         u"<NOSCRIPT>n</NOSCRIPT><TITLE>t</TITLE>"_s},
        {u"<frameset><frame src=a></frameset>"_s, u""_s},
        {u""_s, u""_s},
    });
}

TEST(PageText, LetsATableStandInAParagraphOnlyInQuirksMode)
{
    const QString content = u"<p>a<table><tr><td>b</table>"_s;
    const QString nested = u"<P>a<TABLE><TBODY><TR><TD>b</TD></TR></TBODY></TABLE></P>"_s;
    const QString apart = u"<P>a</P><TABLE><TBODY><TR><TD>b</TD></TR></TBODY></TABLE>"_s;
    expectBodies({
        {content, nested},
        {u"<!DOCTYPE html>"_s + content, apart},
        {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">"_s + content, nested},
        {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\" "
         u"\"http://www.w3.org/TR/html4/loose.dtd\">"_s +
             content,
         apart},
        {u"<!DOCTYPE html PUBLIC \"-//WAPFORUM//DTD XHTML Mobile 1.0//EN\" "
         u"\"http://www.wapforum.org/DTD/xhtml-mobile10.dtd\">"_s +
             content,
         apart},
        {u"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 3.2 Final//EN\">"_s + content, nested},
        {u"<p>x</p><!DOCTYPE html>"_s + content, u"<P>x</P>"_s + nested}, // too late to count
    });
}

TEST(PageText, WritesAttributesAsTheEngineDid)
{
    expectBodies({
        {u"<INPUT TYPE=\"hidden\" VALUE=\"TKY\" NAME='market'>"_s,
         u"<INPUT type=hidden value=TKY name=market>"_s},
        {u"<select><option value=\"TKY\" selected=\"selected\">東証*</select>"_s,
         u"<SELECT><OPTION value=TKY selected>東証*</OPTION></SELECT>"_s},
        {u"<table cellspacing=\"0\" cellpadding=\"1\" bgcolor=\"#FFFFFF\"><tr>"
         u"<td nowrap colspan=\"2\" rowspan=3 valign=top>x</td></tr></table>"_s,
         u"<TABLE cellSpacing=0 cellPadding=1 bgColor=#ffffff><TBODY><TR>"
         u"<TD noWrap colSpan=2 rowSpan=3 vAlign=top>x</TD></TR></TBODY></TABLE>"_s},
        {u"<input maxlength=4 readonly tabindex=1 accesskey=5 disabled checked=\"no\">"_s,
         u"<INPUT maxLength=4 readOnly tabIndex=1 accessKey=5 disabled checked>"_s},
        {u"<img usemap=\"#m\" ismap><hr noshade>"_s, u"<IMG useMap=#m isMap><HR noShade>"_s},
        // Long names of one length that begin alike are told apart by the whole name.
        {u"<table bordercolor=#AAAAAA bordercolordark=#BBBBBB bordercolorlight=#CCCCCC "
         u"bordercolorwarm=#DDDDDD bordercolo=#EEEEEE></table>"_s,
         u"<TABLE bordercolor=#aaaaaa bordercolordark=#bbbbbb bordercolorlight=#cccccc "
         u"bordercolorwarm=#DDDDDD bordercolo=#EEEEEE></TABLE>"_s},
        {u"<font color=\"#0000FF\">1</font><font color=\"Red\" size=-1>2</font>"_s,
         u"<FONT color=#0000ff>1</FONT><FONT color=Red size=-1>2</FONT>"_s},
        {u"<input value=\"\" title=\"a b\" alt='say \"hi\"' lang=a=b onclick=\"f(`1`)\">"_s,
         u"<INPUT value=\"\" title=\"a b\" alt=\"say &quot;hi&quot;\" lang=\"a=b\" "
         u"onclick=\"f(`1`)\">"_s},
        {u"<a href=\"/bsite/price/stockQuote.do?ipm_product_code=7203&amp;market=TKY\">x</a>"_s,
         u"<A href=\"/bsite/price/stockQuote.do?ipm_product_code=7203&amp;market=TKY\">x</A>"_s},
        {u"<a href=/x name=top>x</a><link href=/y>"_s,
         u"<A href=\"/x\" name=top>x</A><LINK href=/y>"_s},
        {u"<form action=\"/a.do?x=1&y=2\"></form><form action=/a.do>"_s,
         u"<FORM action=\"/a.do?x=1&amp;y=2\"></FORM><FORM action=/a.do></FORM>"_s},
        {u"<div id=a ID=b class=c foo>x</div>"_s, u"<DIV id=a class=c foo=\"\">x</DIV>"_s},
        {u"<div title=\"a\r\nb\">x</div>"_s, u"<DIV title=\"a\nb\">x</DIV>"_s},
        {u"<table><tr><td>a</td><TD Align=left align=right NOWRAP>b</td></tr></table>"_s,
         u"<TABLE><TBODY><TR><TD>a</TD><TD align=left noWrap>b</TD></TR></TBODY></TABLE>"_s},
        // Controls other than white space need no quotes; a NUL is replaced, a reference decoded.
        {u"<input type=\"h\u001Cidden\" value=\"a\u0000b\" alt=\"x&amp;y\" title=\"tab\there\">"_s,
         u"<INPUT type=h\u001Cidden value=a\uFFFDb alt=x&amp;y title=\"tab\there\">"_s},
    });
}

TEST(PageText, WritesTextAsTheEngineDid)
{
    expectBodies({
        {u"a &amp; b &lt;c&gt; &quot;d&quot; e > f"_s, u"a &amp; b &lt;c&gt; \"d\" e &gt; f"_s},
        {u"1,234&nbsp;円 &#160;&#xA0;\u00A0"_s, u"1,234&nbsp;円 &nbsp;&nbsp;&nbsp;"_s},
        // White space between elements goes; inside text a run is one space, never none.
        {u"<div>\n  <b>x</b>\n  <b>y</b>\n</div>"_s, u"<DIV><B>x</B><B>y</B></DIV>"_s},
        {u"<div>  a \t\n b  </div>"_s, u"<DIV> a b </DIV>"_s},
        {u"<table>\n <tr>\n  <td align=\"right\">1,000\n  </td>\n </tr>\n</table>"_s,
         u"<TABLE><TBODY><TR><TD align=right>1,000 </TD></TR></TBODY></TABLE>"_s},
        {u"<div>市場<select name=market><option>東証*</select>&nbsp;&nbsp;\n  <input></div>"_s,
         u"<DIV>市場<SELECT name=market><OPTION>東証*</OPTION></SELECT>&nbsp;&nbsp; <INPUT></DIV>"_s},
        {u"<div>&nbsp;</div><div>\u3000</div><div> </div>"_s,
         u"<DIV>&nbsp;</DIV><DIV>\u3000</DIV><DIV></DIV>"_s},
        {u"a <!-- c -->  <!-- d --> b"_s, u"a <!-- c --><!-- d --> b"_s},
        {u"a</span>  \n  b"_s, u"a b"_s}, // a dropped tag does not split the text
        {u"a\r\nb"_s, u"a b"_s},
        // Text is read eight units at a time: a run longer than that, a unit to escape or
        // collapse past the first eight, and text that ends the page.
        {u"<div><b>x</b>\n 決算短信・業績予想の修正に関するお知らせ</div>"_s,
         u"<DIV><B>x</B> 決算短信・業績予想の修正に関するお知らせ</DIV>"_s},
        {u"<div>0123456789\n  abcdefgh>ijklmnopq\u00A0rs</div>"_s,
         u"<DIV>0123456789 abcdefgh&gt;ijklmnopq&nbsp;rs</DIV>"_s},
        {u"<div>abcdefghijkl"_s, u"<DIV>abcdefghijkl</DIV>"_s},
        {u"<div>abcdefgh  i"_s, u"<DIV>abcdefgh i</DIV>"_s},
        // Preformatted text and raw text keep their white space.
        {u"<pre>\n  a\n\n b <b> x  y </b></pre>"_s, u"<PRE>  a\n\n b <B> x  y </B></PRE>"_s},
        {u"<pre>a\r\nb\rc</pre>"_s, u"<PRE>a\nb\nc</PRE>"_s},
        {u"<pre> </pre>"_s, u"<PRE> </PRE>"_s},
        {u"<textarea name=t>\n a  <b>&lt;\n</textarea>"_s,
         u"<TEXTAREA name=t> a  &lt;b&gt;&lt;\n</TEXTAREA>"_s},
        {u"<b>x</b><script>if (a < b && c) x();\n</script><style>p > a { }</style>"_s,
         u"<B>x</B><SCRIPT>if (a < b && c) x();\n</SCRIPT><STYLE>p > a { }</STYLE>"_s},
        {u"<xmp><b>&amp;</xmp><script>a</scriptx>b</SCRIPT >"_s,
         u"<XMP><b>&amp;</XMP><SCRIPT>a</scriptx>b</SCRIPT>"_s},
        {u"<plaintext><b></plaintext>"_s, u"<PLAINTEXT><b></plaintext></PLAINTEXT>"_s},
    });
}

TEST(PageText, DecodesHtml4CharacterReferences)
{
    expectBodies({
        {u"&copy; &eacute; &hellip; &euro; &thetasym; &Dagger;"_s, u"© é … € ϑ ‡"_s},
        {u"&#65;&#x42;&#X43;&#x1F600;&#150;"_s, u"ABC😀–"_s},
        {u"&#0;&#xD800;&#1114112;&#99999999999999;"_s, u"\uFFFD\uFFFD\uFFFD\uFFFD"_s},
        // Not in HTML 4's set: written as they stand.
        {u"&apos; &AMP; &bogus; &#; &#x; & x"_s,
         u"&amp;apos; &amp;AMP; &amp;bogus; &amp;#; &amp;#x; &amp; x"_s},
        // Latin-1 names need no semicolon, the others do.
        {u"&copy2024 &notit; &amp &hellip x"_s, u"©2024 ¬it; &amp; &amp;hellip x"_s},
        {u"<div title=\"&copy=1 &copy;2 &lang=3 &lang;4 &#65;= &ampx\">x</div>"_s,
         u"<DIV title=\"&amp;copy=1 ©2 &amp;lang=3 \u23294 A= &amp;ampx\">x</DIV>"_s},
    });
}

TEST(PageText, SurvivesBrokenMarkup)
{
    expectBodies({
        {u"a<div title=\"never closed"_s, u"a"_s},
        {u"a<div title=never"_s, u"a"_s},
        {u"a<b"_s, u"a"_s},
        {u"a<"_s, u"a&lt;"_s},
        {u"a</"_s, u"a&lt;/"_s},
        {u"a</>b< c"_s, u"ab&lt; c"_s},
        {u"a<!-- never closed--"_s, u"a<!-- never closed-->"_s},
        {u"a<!DOCTYPE"_s, u"a"_s},
        {u"<body><script>unterminated</script"_s, u"<SCRIPT>unterminated</script</SCRIPT>"_s},
        {u"<body><script>unterminated</script "_s, u"<SCRIPT>unterminated</SCRIPT>"_s},
        {u"<textarea>a<b>c"_s, u"<TEXTAREA>a&lt;b&gt;c</TEXTAREA>"_s},
        {u"<table><tr><td>a"_s, u"<TABLE><TBODY><TR><TD>a</TD></TR></TBODY></TABLE>"_s},
        {u"<table><tr><td>a</td><td align=\"right"_s,
         u"<TABLE><TBODY><TR><TD>a</TD></TR></TBODY></TABLE>"_s},
        {u"a\0b<d\0v x\0=\"\0\">"_s, u"ab<D\uFFFDV x\uFFFD=\uFFFD></D\uFFFDV>"_s},
        {u"x\xD800y\xDC00"_s, u"x\xD800y\xDC00"_s}, // lone surrogates pass through
    });
}

TEST(PageText, CopesWithHugeAndDeepPages)
{
    QString cellsPage = u"<table>"_s;
    for (int i = 0; i < 100000; ++i)
        cellsPage += u"<tr><td>"_s + QString::number(i) + u"\n"_s;
    const QString cellsBody = bodyMarkup(cellsPage);
    EXPECT_EQ(cellsBody.count(u"<TD>"_s), 100000);
    EXPECT_EQ(cellsBody.count(u"</TD></TR>"_s), 100000);
    EXPECT_TRUE(cellsBody.endsWith(u"<TR><TD>99999 </TD></TR></TBODY></TABLE>"_s));

    const QString deepBody = bodyMarkup(u"<div>"_s.repeated(100000) + u"x"_s);
    EXPECT_EQ(deepBody.count(u"<DIV>"_s), 256); // deeper nesting is flattened
    EXPECT_TRUE(deepBody.contains(u"<DIV>x</DIV>"_s));
    QString problem;
    EXPECT_TRUE(page_text_check::isWellFormedMarkup(deepBody, &problem)) << problem.toStdString();

    const QString manyAttributes = bodyMarkup(u"<div"_s + u" a"_s.repeated(100000) + u">x"_s);
    EXPECT_EQ(manyAttributes, u"<DIV a=\"\">x</DIV>"_s);

    // Ten megabytes of a real page's body, cut anywhere: every whole copy reads as the page does.
    const QString page = fixturePage(u"registered_list.html"_s);
    const qsizetype bodyStart = page.indexOf(u'>', page.indexOf(u"<body"_s)) + 1;
    const QString content = page.sliced(bodyStart, page.indexOf(u"</body>"_s) - bodyStart);
    ASSERT_FALSE(content.isEmpty());
    const qsizetype copies = 10'000'000 / content.size();
    const QString big = bodyMarkup(content.repeated(copies + 1).left(10'000'000));
    EXPECT_TRUE(big.startsWith(bodyMarkup(content).repeated(copies)));
}

TEST(PageText, GivesTheBrokerPagesInTheFormThePageReadersMatch)
{
    const QString quote = bodyMarkup(fixturePage(u"stock_quote.html"_s));
    for (const QString& literal : {
             u"<SELECT name=market><OPTION value=TKY selected>東証*</OPTION><OPTION value=OSK>大証"
             u"</OPTION></SELECT>&nbsp;&nbsp; "_s,
             u"<INPUT type=hidden value=20240715150212 name=atime>"
             u"<INPUT type=hidden value=7203 name=ipm_product_code>"_s,
             u"<TD noWrap>2,500 &nbsp;(07/15 15:00)</TD>"_s,
             u"<A href=\"/bsite/price/stockQuote.do?ipm_product_code=7203&amp;market=TKY&amp;"
             u"cayen.isStopOrder=false\">"_s,
         })
        EXPECT_TRUE(quote.contains(literal)) << literal.toStdString();

    // The board reader reads its cells with the colour tags deleted.
    QString board = bodyMarkup(fixturePage(u"board.html"_s));
    for (const QString& colourTag :
         {u"<FONT color=#0000ff>"_s, u"<FONT color=#ff0000>"_s, u"</FONT>"_s})
        board.remove(colourTag);
    for (const QString& literal :
         {u"<TD align=right>3,600 </TD>"_s, u"<TD align=right>2,525 </TD>"_s})
        EXPECT_TRUE(board.contains(literal)) << literal.toStdString();

    EXPECT_TRUE(bodyMarkup(fixturePage(u"list_catalogue.html"_s))
                    .contains(u"<OPTION value=1 selected>メイン</OPTION>"_s));
}

TEST(PageText, MovesNoCellWhenThePageIsReindented)
{
    static const QRegularExpression gapBetweenTags(u">[ \t\r\n]+<"_s);
    const QStringList names = fixturePageNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        const QString page = fixturePage(name);
        const QString body = bodyMarkup(page);
        EXPECT_GT(cells(body).size(), 5) << name.toStdString();
        for (const QString& gap : {u""_s, u"\r\n\t\t    "_s}) {
            const QString reindented = QString(page).replace(gapBetweenTags, u'>' + gap + u'<');
            EXPECT_EQ(bodyMarkup(reindented), body) << name.toStdString();
        }
    }
}
