// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombra developers
#include "fault_table.h"

namespace ombra::sim {

std::optional<Fault> Fault::parse(QStringView action)
{
    const qsizetype colon = action.indexOf(u':');
    const QStringView word = colon < 0 ? action : action.first(colon);
    const QStringView argument = colon < 0 ? QStringView() : action.sliced(colon + 1);
    bool numeric = false;
    Fault fault;
    if (word == u"delay" && colon >= 0) {
        fault.kind = Kind::Delay;
        fault.delayMs = argument.toInt(&numeric);
        return numeric && fault.delayMs >= 0 ? std::optional(fault) : std::nullopt;
    }
    if (word == u"huge") {
        fault.kind = Kind::Huge;
        if (colon < 0)
            return fault;
        fault.hugeBytes = argument.toLongLong(&numeric);
        return numeric && fault.hugeBytes > 0 ? std::optional(fault) : std::nullopt;
    }
    if (word == u"cells") {
        fault.kind = Kind::Cells;
        if (colon < 0)
            return fault;
        fault.cells = argument.toInt(&numeric);
        return numeric && fault.cells > 0 && fault.cells <= MaxCells ? std::optional(fault)
                                                                     : std::nullopt;
    }
    if (colon >= 0)
        return std::nullopt;
    if (word == u"none")
        return fault;
    if (word == u"hang")
        fault.kind = Kind::Hang;
    else if (word == u"reset")
        fault.kind = Kind::Reset;
    else if (word == u"cut")
        fault.kind = Kind::Cut;
    else if (word == u"500")
        fault.kind = Kind::ServerError;
    else if (word == u"badsjis")
        fault.kind = Kind::BadShiftJis;
    else
        return std::nullopt;
    return fault;
}

QString Fault::describe() const
{
    switch (kind) {
    case Kind::None:
        return QStringLiteral("none");
    case Kind::Delay:
        return QStringLiteral("delay:%1").arg(delayMs);
    case Kind::Hang:
        return QStringLiteral("hang");
    case Kind::Reset:
        return QStringLiteral("reset");
    case Kind::Cut:
        return QStringLiteral("cut");
    case Kind::ServerError:
        return QStringLiteral("500");
    case Kind::Huge:
        return QStringLiteral("huge:%1").arg(hugeBytes);
    case Kind::Cells:
        return QStringLiteral("cells:%1").arg(cells);
    case Kind::BadShiftJis:
        return QStringLiteral("badsjis");
    }
    return {};
}

void FaultTable::set(const QString& path, const Fault& fault)
{
    if (fault.kind == Fault::Kind::None)
        m_faults.remove(path);
    else
        m_faults.insert(path, fault);
}

bool FaultTable::setFromAssignment(QStringView assignment)
{
    const qsizetype equals = assignment.lastIndexOf(u'=');
    if (equals <= 0 || !assignment.startsWith(u'/'))
        return false;
    const auto fault = Fault::parse(assignment.sliced(equals + 1));
    if (!fault)
        return false;
    set(assignment.first(equals).toString(), *fault);
    return true;
}

Fault FaultTable::forPath(const QString& path) const
{
    return m_faults.value(path);
}

} // namespace ombra::sim
