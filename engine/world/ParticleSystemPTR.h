// SPDX-License-Identifier: Zlib
/// \file
/// A particle system of the current level reached by name; the placeholder
/// system when missing.
#pragma once
#include "../QelExport.h"
#include "NamedHandle.h"

class ParticleSystem;

/// A handle to a particle system of the current level, found by name or pointer; never null: the placeholder system
/// stands in for a missing one.
class QEL_API ParticleSystemPTR : public NamedHandle<ParticleSystem, ParticleSystemPTR> {
public:
    /// From nothing, a pointer or a name: the placeholder when null or not found (ParticleSystem::Search reports the
    /// name).
    ///@{
    using NamedHandle::NamedHandle;
    ///@}
    /// Holds the system; null leaves the handle as it is.
    ParticleSystemPTR& operator=(ParticleSystem* p) {
        NamedHandle::operator=(p);
        return *this;
    }

    /// A ParticleSystem(0, -1, -1): no particles, no functions; calls through it are harmless.
    static ParticleSystem* dummyParticleSystemPTR;
    /// The placeholder system.
    static ParticleSystem* Placeholder() { return dummyParticleSystemPTR; }
};
