// SPDX-License-Identifier: Zlib
/// \file
/// Class registration: every saveable class has a static CREATE that adds its
/// name and factory to the registry, so a File can re-create it by name.
#pragma once
#include "../QelExport.h"
#include "String.h"

class node;

/// A class's registration: its name and the factory that makes an empty object of it.
struct QEL_API CREATE {
    /// Registers the class: File re-creates objects saved under this name with create.
    CREATE(const char* name, node* (*create)());

    /// The name the class saves its objects under.
    String name;
    /// Makes a new, empty object of the class; the caller owns it.
    node* (*create)();
};
