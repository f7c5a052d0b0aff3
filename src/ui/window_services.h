// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QtGlobal>

class QLabel;
class QWidget;

namespace ombra {

class Settings;
struct AppState;

// Has the X11 window system take each paint over the connection, not as a shared-memory image:
// a paint over an area last sent that way first waits for the server to have read it, a round
// trip that wakes Qt's event reader once a refresh, to send the few lines a refresh draws. Called
// before the application object is made; a value set for it in the environment stands.
void paintWithoutSharedImages();

// Applies General/Transparency as the window's opacity. A return to 255 is applied once; every
// lower value on every call. AppliedOpacity remembers what was applied last.
void Set_不透明度(QWidget& window, const Settings& settings, AppState& state);

// Keeps the window above the others only for the flag 1 (a check-box value); any other value,
// a Boolean true (-1) among them, takes it out of the topmost band.
void Set_手前表示(QWidget& window, qint16 flag);

// Asks the window manager for the frame the dialog's flags describe, a close box only, also of
// one that draws the minimise and maximise buttons on every dialog whatever its flags (openbox
// leaves them out of torn-off toolbars only). Called when the dialog's window exists but is not
// yet mapped: from its show event.
void Set_閉じるボタンのみ(QWidget& dialog);

// Acknowledges a click on a label: a single border and four quick grey/white blinks, about
// 160 ms in all without processing events, then the label's own look again.
void Flash_Control(QLabel& label);

} // namespace ombra
