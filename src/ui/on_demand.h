// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace ombra {

// A window that is made the first time something needs it, so that the program starts, and
// monitors, without the windows a session never opens. What only changes a window that exists
// (hiding it, or a value that every opening sets afresh) asks made() and leaves a window that
// has not been made alone; what shows it or reads it asks get().
template <typename Window> class OnDemand final {
    Q_DISABLE_COPY_MOVE(OnDemand)

public:
    using Maker = std::function<std::unique_ptr<Window>()>;

    OnDemand() = default;

    void setMaker(Maker make) { m_make = std::move(make); }

    // The window, made now if it has not been yet; empty once it has been unloaded.
    Window* get()
    {
        if (!m_window && m_make)
            m_window = m_make();
        return m_window.get();
    }
    // The window if it has been made.
    Window* made() const { return m_window.get(); }
    // Hands the window over to be unloaded; none is made any more.
    std::unique_ptr<Window> unload()
    {
        m_make = nullptr;
        return std::move(m_window);
    }

private:
    Maker m_make;
    std::unique_ptr<Window> m_window;
};

} // namespace ombra
