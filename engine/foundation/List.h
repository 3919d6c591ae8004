// SPDX-License-Identifier: Zlib
/// \file
/// An owning, doubly linked chain of nodes closed by a sentinel whose next link
/// is itself. A List is a node, so lists can hold lists.
#pragma once
#include <cstdint>
#include "../QelExport.h"
#include "Node.h"

/// An owning, doubly linked list of nodes closed by a sentinel; deleting the list deletes its nodes.
class QEL_API List : public node {
public:
    List();
    /// A list holding a Clone() of every node of the other, in order.
    List(const List& other);
    ~List() override;
    /// Empties this list and adds a Clone() of every node of the other, in order.
    List& operator=(const List& other);

    node* Clone() const override;
    /// Loads onto the existing nodes, keeping the saved order.
    void Load(File& file) override;
    /// The same for a list whose users take every element as a T: an element
    /// of any other class puts the file in error and is not added.
    template <class T>
    void LoadOnly(File& file) {
        Load(file, [](const node* n) { return dynamic_cast<const T*>(n) != nullptr; });
    }
    /// A uint32 count, then each node as an object reference, last to first.
    void Save(File& file) override;

    /// Puts n at the front.
    void add(node* n);
    /// Puts n immediately in front of before.
    void add(node* n, node* before);
    /// Unlinks n (a member of this list) and deletes it.
    void del(node* n);
    /// Unlinks n without deleting it; the caller owns it again.
    void remove(node* n);
    /// Deletes every node.
    void del();

    /// Number of nodes.
    int Count() const { return count; }
    /// The first node, or the sentinel when the list is empty.
    node* Head() const { return head; }
    /// Counts every node added, removed or moved, wrapping: whoever numbered
    /// the nodes can tell whether the chain still stands as numbered.
    std::uint32_t Changes() const { return changes; }
    /// The sentinel that ends the list (EOList() is true of it).
    node* Sentinel() const { return sentinel; }

private:
    void unlink(node* n);
    void Load(File& file, bool (*accepts)(const node*));

    node* head;
    node* sentinel;
    std::int32_t count;
    std::uint32_t changes = 0;
};
