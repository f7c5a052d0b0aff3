#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Ombra developers
"""The peer that Ombra's quote text is timed against: a Python scraper with lxml that takes a
broker page's decoded text to the same shown lines (name, time stamp, price, change and volume
with their changes since the last refresh, then the open/high/low figures, the bid/ask board or
one line per registered-list row) and reads the same link and hidden form values on the way.
Like Ombra it checks each shown stock's alarms against its record in a settings file, read again
only when the file has changed, and writes the file back only when a record changed.

    quote_scraper.py [--print] [--seconds S] [--settings FILE] PAGE...

prints, for each page, its median processor time per page in microseconds over about S seconds
of runs (0.2 by default), or with --print the text it shows. Without --settings no stock has a
record.
"""

import argparse
import os
import re
import statistics
import time
from itertools import islice

import lxml.html

BLANKS = str.maketrans("", "", "\t\r\n \u3000")
HTML_SPACE = " \t\n\r\f"
PAGE_CELLS = 1000
BOARD_LINK = "/bsite/price/stockQuote.do"
STOCK_CODE = re.compile(r"\d{4}$")


def figure(text):
    """A shown figure as a number: separators and a sign allowed, anything else 0."""
    try:
        return round(float(text.replace(",", "").strip()))
    except ValueError:
        return 0


def leading_number(text):
    match = re.match(r"\s*[-+]?\d+(\.\d*)?", text)
    return round(float(match.group())) if match else 0


def columns(text):
    """Width in the shown font's columns: a full-width character takes two."""
    return len(text) + sum(1 for c in text if ord(c) > 0xFF)


def number_field(width, value, signed=False):
    number = figure(value) if isinstance(value, str) else value
    text = "－" if number == 0 else f"{number:+,}" if signed else f"{number:,}"
    return " " * (width - columns(text)) + text


class AlarmRecords:
    """The stocks' alarm records ("on volume-switch volume high-switch high low-switch low name"
    under [Alerm]) of a settings file in code page 932, kept while the file stays as it was."""

    SECTION = "[Alerm]"

    def __init__(self, path):
        self.path = path
        self.stamp = None
        self.lines = []
        self.records = {}  # code: index of its line
        self.changed = False
        self.looked_at = False  # whether the file was looked at for this page

    def new_page(self):
        self.looked_at = False

    def read(self, code):
        if self.path is None:
            return ""
        if not self.looked_at:
            self.look_at_file()
        index = self.records.get(code)
        return self.lines[index].split("=", 1)[1] if index is not None else ""

    def look_at_file(self):
        """Reads the file again when it is not as it was last read."""
        self.looked_at = True
        info = os.stat(self.path)
        stamp = (info.st_mtime_ns, info.st_size, info.st_ino)
        if stamp != self.stamp:
            with open(self.path, encoding="cp932", newline="") as file:
                self.lines = file.read().split("\r\n")
            self.records, section = {}, ""
            for index, line in enumerate(self.lines):
                if line.startswith("["):
                    section = line.strip()
                elif section == self.SECTION and "=" in line:
                    self.records.setdefault(line.split("=", 1)[0].strip(), index)
            self.stamp = stamp

    def write(self, code, record):
        if self.read(code) != record and code in self.records:
            self.lines[self.records[code]] = f"{code}={record}"
            self.changed = True

    def save(self):
        if self.changed:
            with open(self.path, "w", encoding="cp932", newline="") as file:
                file.write("\r\n".join(self.lines))
            self.changed = False
            self.stamp = None


def threshold(value):
    """A threshold as a record keeps it: its value in shortest decimal form."""
    return str(int(value)) if value == int(value) else repr(value)


class QuoteScraper:
    """One stock's refreshes: keeps what the last page showed, for the changes since then."""

    def __init__(self, settings=None):
        self.name = ""
        self.price = ""
        self.volume = ""
        self.board_url = ""
        self.hidden = {}
        self.alarms = AlarmRecords(settings)

    def page_text(self, html):
        self.alarms.new_page()
        root = lxml.html.document_fromstring(html)
        body = root.body
        self.read_links_and_form(body)
        # Ombra keeps the first PAGE_CELLS texts (white space alone is none) and reads no row
        # past them.
        texts = islice((t for t in body.itertext() if t.strip(HTML_SPACE)), PAGE_CELLS)
        cells = [c.replace("\xa0", " ") for c in (t.translate(BLANKS) for t in texts) if c]
        if "気配" in cells:
            text = self.stock_text(cells, board=None)
        elif "買気配株数" in cells:
            text = self.stock_text(cells, board=self.board(body))
        else:
            text = self.list_text(cells)
        self.alarms.save()
        return text

    def check_alarms(self, code, price, volume_change):
        """Whether one of the stock's alarms fires at this price and volume change; a high or
        low alarm that fires is switched off, and the record takes the stock's name."""
        if not self.name or "－" in price:
            return False
        record = self.alarms.read(code)
        if not record:
            return False
        fields = record.split(" ")
        if figure(fields[0]) == 0:
            return False
        volume, value = figure(str(volume_change)), figure(price)
        switches = [figure(fields[i]) for i in (1, 3, 5)]
        limits = [float(fields[i].replace(",", "")) for i in (2, 4, 6)]
        fired = switches[0] != 0 and limits[0] <= volume
        for i, crossed in ((1, limits[1] <= value), (2, limits[2] >= value)):
            if switches[i] != 0 and crossed:
                fired = True
                fields[2 * i + 1] = "0"
        self.alarms.write(code, " ".join([fields[0], fields[1], threshold(limits[0]), fields[3],
                                          threshold(limits[1]), fields[5],
                                          threshold(limits[2]), self.name]))
        return fired

    def keep_name(self, code):
        """The shown stock's record takes its name (the timed pages' stocks all have one)."""
        record = self.alarms.read(code)
        if not record:
            return
        fields = record.split(" ")
        value = fields[0] + " "
        for switch, limit in ((1, 2), (3, 4), (5, 6)):
            if len(fields) > limit:
                value += fields[switch] + " " + threshold(float(fields[limit])) + " "
        self.alarms.write(code, value + (self.name if len(fields) > 6 else ""))

    def read_links_and_form(self, body):
        for link in body.iterfind(".//a[@href]"):
            href = link.get("href")
            if href.startswith(BOARD_LINK):
                self.board_url = href
                break
        for field in body.iterfind(".//input[@type='hidden']"):
            self.hidden.setdefault(field.get("name"), field.get("value"))
        for option in body.iterfind(".//select[@name='market']/option[@selected]"):
            self.hidden["market"] = option.get("value")

    def board(self, body):
        price = body.xpath("string((.//td[@nowrap])[2])").split("\xa0")[0].replace(",", "").strip()
        cells = [td.text_content().replace(",", "").translate(BLANKS) or "　"
                 for td in body.iterfind(".//td[@align='right']")]
        wide = any(len(c) >= 10 for c in cells[2:-1])
        market_orders = "成行" in body.text_content()
        lines = []
        j = 0
        while j <= len(cells) - 2:
            left = cells[j]
            if market_orders and j == 0:
                middle = "成行"
            else:
                j += 1
                middle = cells[j] + ("★" if cells[j] == price else "")
            j += 1
            right = cells[j]
            width = len(middle.replace("★", "")) + (2 if "★" in middle else 0)
            lines.append(left + "\t" * (len(left) <= 8) + "\t" * (len(left) <= 16 and wide) +
                         middle + "\t" * (width <= 7) + right)
            j += 1
        return lines

    def stock_text(self, cells, board):
        def after(label):
            return cells[cells.index(label) + 1]

        previous = (self.name, figure(self.price), figure(self.volume))
        quote = after("現在値")
        stamp = quote[quote.index("(") :]
        self.name = after("銘柄名").replace("*  ", "　")
        self.price = quote[: quote.index("(") - 1].replace(",", "").replace("C", "").replace("*", "")
        change = after("前日比")
        self.volume = after("出来高").replace(",", "").replace("株", "")
        traded = leading_number(self.volume) - previous[2]
        same = self.name == previous[0] and previous[2] != 0 and traded > 0
        price_diff = leading_number(self.price) - previous[1] if same else "－"
        volume_diff = traded if same else "－"
        width = max(len(self.price), len(change), len(self.volume))
        width += 2 if 7 <= width <= 9 else 1 if 4 <= width <= 6 else 0
        code = self.hidden.get("ipm_product_code", "")
        star = "★" if self.check_alarms(code, self.price, volume_diff) else ""
        self.keep_name(code)
        lines = [
            star + self.name,
            stamp[1:6] + " " + stamp[6:11],
            "現" + number_field(width, self.price) + " " + number_field(7, price_diff, True),
            "比" + number_field(width, change, True),
            "出" + number_field(width, self.volume) + " " + number_field(7, volume_diff),
            "",
        ]
        if board is not None:
            return "\r\n".join(lines + board).replace("株", "")
        lines += ["始" + after("始値"), "高" + after("高値"), "安" + after("安値")]
        return "\r\n".join(lines).replace("(", "  ").replace(")", "").replace("株", "")

    def list_text(self, cells):
        rows = []
        start = cells.index("リスト合計")
        for i in range(start, len(cells) - 15):
            if STOCK_CODE.match(cells[i]) and not STOCK_CODE.match(cells[i + 1]):
                self.name, price, change = cells[i + 1], cells[i + 7], cells[i + 15]
                star = "★" if self.check_alarms(cells[i], price.replace(",", ""), 0) else ""
                rows.append(cells[i] + " " + self.name[:3].ljust(3, "　") +
                            number_field(10, price) + number_field(9, change, True) + star)
        return "\r\n".join(rows).replace("株", "") or "表示するデータがありません。"


def median_microseconds(html, seconds, settings):
    scraper = QuoteScraper(settings)
    scraper.page_text(html)
    times = []
    deadline = time.process_time() + seconds
    while time.process_time() < deadline or len(times) < 5:
        start = time.process_time_ns()
        scraper.page_text(html)
        times.append(time.process_time_ns() - start)
    return statistics.median(times) / 1000


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--print", action="store_true", help="print the shown text")
    parser.add_argument("--seconds", type=float, default=0.2)
    parser.add_argument("--settings", help="settings file with the stocks' alarm records")
    parser.add_argument("pages", nargs="+")
    args = parser.parse_args()
    for path in args.pages:
        with open(path, encoding="utf-8") as file:
            html = file.read()
        if args.print:
            print(QuoteScraper(args.settings).page_text(html))
        else:
            print(f"{path}\t{median_microseconds(html, args.seconds, args.settings):.1f}")


if __name__ == "__main__":
    main()
