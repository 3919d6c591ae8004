// SPDX-License-Identifier: Zlib
/// \file
/// Base of every engine object that can sit in a List, be cloned, and be written
/// to or read from a File as part of an object graph.
#pragma once
#include "../QelExport.h"

class File;
class List;

/// Base of every object that can sit in a List, be cloned, and be saved to or loaded from a File.
class QEL_API node {
public:
    /// A node in no list.
    node();
    /// A copy belongs to no list and owns no local variable yet; assigning
    /// leaves the target's links and local variable as they are.
    node(const node&);
    /// Assigning keeps the target's links and local variable.
    node& operator=(const node&) { return *this; }
    /// Clears the links only: it neither unlinks the node from its list nor
    /// deletes the local variable, which each owning class deletes itself.
    virtual ~node();
    /// A NEW plain node, not a copy: subclasses that can be copied override it.
    virtual node* Clone() const;
    /// Reads the object's record from the file; a bad record marks the file in error (File::SetError) and never
    /// crashes.
    virtual void Load(File& file);
    /// Writes the object's record to the file.
    virtual void Save(File& file);
    /// The name the class registered under; the object-graph encoding writes it.
    virtual const char* ClassName() const;

    /// The next node of its list (the sentinel after the last).
    node* Next() const { return next; }
    /// The previous node of its list.
    node* Previous() const { return previous; }
    /// True only of a list's sentinel, whose next link is itself.
    bool EOList() const { return next == this; }

protected:
    /// The next node of the list, or the node itself for a sentinel.
    node* next;
    /// The previous node of the list.
    node* previous;
    /// The object's local-data object (a clone of a prototype), owned by the
    /// subclass that stored it.
    node* localVariable;

    friend class List;
};
