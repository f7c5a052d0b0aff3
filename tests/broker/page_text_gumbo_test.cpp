// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/html_entities.h"
#include "broker/page_text.h"

#include "broker/page_text_reference.h"
#include "fixtures/page_template.h"

#include <QDir>

#include <gtest/gtest.h>

using namespace ombra;
using namespace Qt::Literals::StringLiterals;

// gumbo's tree, written by the same rules, is the reference for the normalizer's parsing.

namespace {

void expectSameAsGumbo(const QString& html)
{
    const page_text_check::GumboBody reference = page_text_check::gumboBodyMarkup(html.toUtf8());
    EXPECT_EQ(bodyMarkup(html).toStdString(), reference.markup.toStdString())
        << "page: " << html.toStdString();
}

} // namespace

TEST(PageTextGumbo, ReadsWellFormedPagesAsGumboDoes)
{
    const QString pages[] = {
        u"<!DOCTYPE html><html><head><title>t</title><meta charset=utf-8>"
        u"<script>var a = '</b>';</script></head><body><p>a<p>b<div>c</div></body></html>"_s,
        u"<!DOCTYPE html><ul><li>a<li>b<ol><li>c</ol></ul><dl><dt>t<dd>d</dl>"_s,
        u"<!DOCTYPE html><table border=0 cellpadding=1>\n <tr><td nowrap>a<td align=right>1,000\n"
        u" <tr><th>h</th></tr></table>"_s,
        u"<!DOCTYPE html><table><caption>c</caption><colgroup><col span=2></colgroup>"
        u"<thead><tr><th>h<tbody><tr><td>x<tfoot><tr><td>f</table>"_s,
        u"<!DOCTYPE html><table><tr><td><table><tr><td>in</td></tr></table>out</td></tr></table>"_s,
        u"<!DOCTYPE html><form action=\"/bsite/price/searchStock.do\" method=post>"
        u"<input type=hidden value=\"20240715\" name=atime><select name=market>"
        u"<option value=TKY selected>東証*<option value=OSK>大証</select>&nbsp;&nbsp;\n"
        u"<input type=submit name=id value=\"検索\"><textarea>\n a  b</textarea></form>"_s,
        u"<!DOCTYPE html><div>  a <b> b </b>  <i>c</i>\n</div><pre>\n x\n  y</pre>"
        u"<listing>\n\nz</listing>"_s,
        u"<!DOCTYPE html><a href=\"/q.do?a=1&amp;b=2\" name=x>l</a>&copy; &lt;&gt; &#x41;"
        u"<font color=#FF0000 size=-1>r</font><img src=a.gif alt=\"\"><br><hr noshade>"_s,
        u"<!DOCTYPE html><p>a<!-- c -->b</p><!-- d --><h1>x</h1><h2>y</h2><address>z</address>"_s,
        u"<!DOCTYPE html><select><optgroup label=g><option>a<option>b<optgroup><option>c"
        u"</select><button>b</button><span><em>e</em></span>"_s,
        u"<!DOCTYPE html><body>x</body>\n<!-- after -->\n"_s,
        u"<!DOCTYPE html><body><noscript><p>n</p></noscript><object><param name=a></object>"_s,
    };
    for (const QString& page : pages) {
        const page_text_check::GumboBody parsed = page_text_check::gumboBodyMarkup(page.toUtf8());
        ASSERT_EQ(parsed.errors, 0u) << page.toStdString();
        ASSERT_TRUE(page_text_check::gumboIsReference(page.toUtf8(), parsed)) << page.toStdString();
        expectSameAsGumbo(page);
    }
}

TEST(PageTextGumbo, ReadsTheBrokerPagesAsGumboDoes)
{
    const QStringList names = QDir(QStringLiteral(OMBRA_FIXTURES_DIR)).entryList({u"*.html"_s});
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        expectSameAsGumbo(fixtures::loadPage(QStringLiteral(OMBRA_FIXTURES_DIR) + u'/' + name));
    }
}

TEST(PageTextGumbo, DecodesEveryHtml4NamedReferenceAsGumboDoes)
{
    for (const html::NamedCharacter& entry : html::html4NamedCharacters()) {
        const QString name = QString::fromLatin1(entry.name);
        if (name == u"lang"_s || name == u"rang"_s)
            continue; // HTML 5 moved these two to U+27E8 and U+27E9
        expectSameAsGumbo(u"<!DOCTYPE html>&"_s + name + u";<b title=\"&"_s + name + u";\">"_s);
    }
}
