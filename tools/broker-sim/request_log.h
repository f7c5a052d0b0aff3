// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include "http_message.h"

#include <QFile>
#include <QStringList>

#include <memory>

namespace ombra::sim {

// One line per request, for tests to read: what was asked and how, never what was sent in it.
//   POST https /bsite/visitor/loginUserCheck.do query= form=username,password cookie=no status=200
// Field names are percent-encoded (an empty name stays empty); status is the HTTP status, or
// "hang" or "reset" for a request that got no answer.
class RequestLog final {
public:
    bool writeTo(const QString& path, QString* error);
    void record(const HttpRequest& request, const QString& status);
    const QStringList& lines() const { return m_lines; }

private:
    QStringList m_lines;
    std::unique_ptr<QFile> m_file;
};

} // namespace ombra::sim
