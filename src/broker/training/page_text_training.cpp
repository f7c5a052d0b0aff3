// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
// Serializes the broker's pages given on the command line, many times each, in a build of the
// page text made to record where its branches go. The Release build lays out the page text's
// code from that record.
#include "../../../tests/fixtures/page_template.h"
#include "broker/page_text.h"

#include <cstdio>

int main(int argc, char** argv)
{
    constexpr int Rounds = 200;
    qsizetype written = 0;
    for (int arg = 1; arg < argc; ++arg) {
        const QString page = ombra::fixtures::loadPage(QString::fromLocal8Bit(argv[arg]));
        if (page.isEmpty()) {
            std::fprintf(stderr, "page_text_training: cannot read %s\n", argv[arg]);
            return 1;
        }
        for (int round = 0; round < Rounds; ++round)
            written += ombra::bodyMarkup(page).size();
    }
    std::printf("page_text_training: %d pages, %lld units written\n", argc - 1,
                static_cast<long long>(written));
    return 0;
}
