// SPDX-License-Identifier: Zlib
/// \file
/// An alarm reached by pointer or by name; the placeholder alarm when missing.
#pragma once
#include "../QelExport.h"
#include "../world/NamedHandle.h"

class Alarm;

/// A handle to an alarm, by pointer or name; never null: the placeholder alarm stands in for a missing one.
class QEL_API AlarmPTR : public NamedHandle<Alarm, AlarmPTR> {
public:
    /// From nothing, a pointer or a name: the placeholder when null or not found (Alarm::Search reports the name).
    ///@{
    using NamedHandle::NamedHandle;
    ///@}
    /// Holds the alarm; null leaves the handle as it is.
    AlarmPTR& operator=(Alarm* p) {
        NamedHandle::operator=(p);
        return *this;
    }

    /// A default alarm: no shapes, so it never fires; calls through it are harmless.
    static Alarm* dummyAlarmPtr;
    /// The placeholder alarm.
    static Alarm* Placeholder() { return dummyAlarmPtr; }
};
