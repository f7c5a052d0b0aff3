// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

namespace ombra {

// Keeps the program's memory, which holds the decrypted password, out of core dumps: no core
// file is written when it crashes, and on Linux other processes of the same user cannot read
// its memory either. Called first thing at start-up.
void keepMemoryOutOfCoreDumps();

} // namespace ombra
