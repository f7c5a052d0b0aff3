// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "broker/page_text.h"

#include "broker/page_text_tree.h"

// The page readers match literal markup, so the body must come out exactly as the old embedded
// engine wrote Document.body.innerHTML. This is a one-pass normalizer: an HTML tokenizer
// (page_text_tokenizer) feeding a small tree builder (page_text_tree) that keeps only the stack
// of open elements and has a writer (page_text_writer) write the markup as it goes.
//
// Serialization:
// - tag names in capitals, an end tag for every element that is not void, none for BR, HR, IMG,
//   INPUT, META, LINK, AREA, BASE, COL, PARAM, EMBED, WBR (and the other void elements), never
//   "/>"; comments kept;
// - attribute names in lower case, in source order, except the engine's own spellings (noWrap,
//   colSpan, rowSpan, vAlign, bgColor, maxLength, readOnly, tabIndex, cellSpacing, cellPadding,
//   accessKey, useMap, isMap, noShade); boolean attributes bare; "#RRGGBB" colours in lower case;
// - values unquoted, except an empty value (=""), a value holding white space, a quote, "<",
//   ">", "=" or "`", and the href of A, which go in double quotes with '"' as "&quot;"; every
//   "&" in a value as "&amp;";
// - text with "&amp;", "&lt;", "&gt;" and "&nbsp;" for U+00A0; outside PRE, LISTING, TEXTAREA and
//   raw text (SCRIPT, STYLE, ...), text made only of white space is dropped and every run of white
//   space in other text becomes one space (U+00A0 is not white space), so re-indenting a page
//   moves no cell.
//
// Examples:
//   <td align="right">1,000\n  </td>             ->  <TD align=right>1,000 </TD>
//   <td nowrap="nowrap">1,234&nbsp;円</td>        ->  <TD noWrap>1,234&nbsp;円</TD>
//   <table>\n <tr><td>a<td>b\n</table>            ->  <TABLE><TBODY><TR><TD>a</TD><TD>b
//   </TD></TR>... <select name="market"><option value="TKY"
//   selected>東証*</select>&nbsp;&nbsp;\n<b>x</b>
//       ->  <SELECT name=market><OPTION value=TKY selected>東証*</OPTION></SELECT>&nbsp;&nbsp;
//       <B>x</B>
//   <a href='/q.do?a=1&amp;b=2'>x</a>             ->  <A href="/q.do?a=1&amp;b=2">x</A>
//   <input type="text" value="" title="a b">      ->  <INPUT type=text value="" title="a b">

namespace ombra {

QString bodyMarkup(QStringView html)
{
    return page_text::TreeBuilder(html).run();
}

} // namespace ombra
