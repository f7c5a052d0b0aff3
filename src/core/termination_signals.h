// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QObject>

class QSocketNotifier;

namespace ombra {

// Turns the system's requests to end the program (a logout, kill, Ctrl+C in a terminal) into an
// orderly close on the event loop, so the settings are saved as on any other exit.
class TerminationSignals final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TerminationSignals)

public:
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

signals:
    void terminationRequested();

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace ombra
