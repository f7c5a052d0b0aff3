#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
# SPDX-FileCopyrightText: Ombra developers
"""Writes the fuzzers' seed corpus, fuzz/corpus/<fuzzer>/, from the test pages and a few settings
files. Run it again when the test pages change."""
import re
import shutil
from pathlib import Path

here = Path(__file__).resolve().parent
fixtures = here.parent / "tests" / "fixtures"
corpus = here / "corpus"
placeholder = re.compile(r"\{\{([A-Za-z0-9_.]+):([^}]*)\}\}")

# fuzz_quote_text's first byte: the view (0 stock, 1 board, 2 list) and, in bit 3, the dump file.
VIEWS = {"board": 1, "board_market_orders": 1, "registered_list": 2,
         "registered_list_short": 2, "registered_list_empty": 2, "list_catalogue": 2}

SETTINGS = {
    "general": b"[General]\r\nDebug=0\r\nPosition=120 240 6000 4000\r\nTransparency=200\r\n"
               b"Stock=7203 6758 9984\r\nRefTime=10000\r\nTitle=\x96\xb3\x91\xe8\r\n"
               b"ListList=000001\x83\x81\x83C\x83\x93\r\nBrokerHost=127.0.0.1:8443\r\n",
    "sections": b"; comment\r\n[General]\r\nAutoRef=1\r\n[User]\r\nID_1=abc\r\nPassSave=1\r\n"
                b"[Alerm]\r\n7203=1 1 0 1 0 1 99999999 \x83g\x83\x88\x83^\r\n",
    "line_ends": b"[General]\rTitle=cr\rStock=1\n[general]\nWinPos=1\r\nLast=no break",
    "odd": b"  [ General ]whoops] ;x\r\n\x0bTF1_Font\x0b=\x0b\"  quoted \"\r\n=\r\n[\r\nk=v\x00w\r\n",
}


def page(name):
    text = (fixtures / f"{name}.html").read_bytes().decode("cp932")
    return placeholder.sub(lambda m: m.group(2), text)


def write(fuzzer, name, data):
    folder = corpus / fuzzer
    folder.mkdir(parents=True, exist_ok=True)
    (folder / name).write_bytes(data)


def main():
    shutil.rmtree(corpus, ignore_errors=True)
    for path in sorted(fixtures.glob("*.html")):
        text = page(path.stem)
        for fuzzer in ("fuzz_page_text", "fuzz_page_text_gumbo"):
            write(fuzzer, path.stem, text.encode("utf-8"))
        view = VIEWS.get(path.stem, 0)
        write("fuzz_quote_text", path.stem, bytes([view]) + text.encode("cp932"))
    write("fuzz_quote_text", "stock_quote_dump",
          bytes([0x08]) + page("stock_quote").encode("cp932"))
    for name, data in SETTINGS.items():
        write("fuzz_settings_file", name, data)


if __name__ == "__main__":
    main()
