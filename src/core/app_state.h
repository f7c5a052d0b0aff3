// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>
#include <QtGlobal>

namespace ombra {

// What the main window shows or is loading.
enum DisplayModeValue : qint16 {
    StockView = 0,
    BoardView = 1,
    LoginRun = 2,
    ListView1 = 6,
    ListView2 = 7,
    ListView3 = 8,
    EditorView = 9,
};

// The program-wide state the windows and procedures share, owned by the application object
// and handed by reference to the code that needs it.
struct AppState final {
    qint16 DisplayMode = StockView;
    bool LoginState = false;
    bool BusyFlag = false;
    bool ListFetchFlag = false;
    bool AlarmFlag = false;
    qint32 AppliedOpacity = 0;
    QString ComputerName;
    qint32 CurrentCode = 0;
    QString RequestURL;
    QString LastPageHtml;
    QString QuoteText;
};

} // namespace ombra
