// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

namespace e2e {

// The demo broker as its own process on a free loopback port, writing its request log.
class BrokerProcess final {
public:
    explicit BrokerProcess(const QStringList& options = {});
    ~BrokerProcess();
    BrokerProcess(const BrokerProcess&) = delete;
    BrokerProcess& operator=(const BrokerProcess&) = delete;

    bool isListening() const { return !m_address.isEmpty(); }
    // "127.0.0.1:PORT", the program's BrokerHost.
    const QString& address() const { return m_address; }
    // The request log so far, one line per request.
    QStringList requests() const;
    // Steers the running broker through its control path, e.g. "fault?path=/x&action=hang".
    bool control(const QString& pathAndQuery) const;
    void stop();

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
};

} // namespace e2e
