// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QByteArray>
#include <QString>

namespace ombra {

// Replaces a file atomically: the bytes go to "<file>.writing-<pid>" beside it, reach the disk
// and are then renamed over it, so a crash leaves the old file or the new one, never a cut one.
// A symbolic link is followed and stays a link. False when the file or its folder cannot be
// written; the file then stays as it was.
bool replaceFile(const QString& path, const QByteArray& bytes);

// Removes what a write of the file killed mid-way left behind: the ".writing-<pid>" files whose
// writer no longer runs. The one that another running copy is writing at this moment stays.
void removeLeftoverWrites(const QString& path);

} // namespace ombra
