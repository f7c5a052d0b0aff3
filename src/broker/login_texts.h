// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QString>

// What the login and the page check share: the texts that mark the broker's pages, and the
// status lines Text1 shows for them.
namespace ombra::login {

// The login form's label, a menu entry of the page a logged-in user lands on, the maintenance
// page, an empty search and an ended session.
inline const QString LoginFormMarker = QStringLiteral("ユーザネーム");
inline const QString LandingMarker = QStringLiteral("取引/株価照会");
inline const QString MaintenanceMarker = QStringLiteral("Service exception");
inline const QString NoDataMarker = QStringLiteral("該当データなし");
inline const QString SessionTimeoutMarker = QStringLiteral("セッションタイムアウト");

inline const QString LoggingIn = QStringLiteral("ログイン中");
inline const QString SendingLogin = QStringLiteral("ログイン中・・・");
inline const QString LoginComplete = QStringLiteral("ログイン完了");
inline const QString LoginFailed = QStringLiteral("ログイン失敗");
inline const QString NotLoggedIn = QStringLiteral("ログインされていません。");
inline const QString Maintenance = QStringLiteral("メンテナンス中の為、表示できません。");
inline const QString NoData = QStringLiteral("該当データなし");
inline const QString AuthenticationFailed = QStringLiteral("認証失敗");

} // namespace ombra::login
