// What every node of the management-information tree has in common, and the list walks that
// every table shares.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "format/ByteReader.h"
#include "format/ByteWriter.h"

class CRtrVmg;

// Text field: a primary and a secondary text of 64 bytes each. Readers of the format show the
// secondary one as the name, in the file's set; the primary one is a label, ASCII in others' files.
constexpr size_t kTextHalfSize = 64;
constexpr size_t kTextFieldSize = 2 * kTextHalfSize;

// Base of every node. Read walks a reader positioned at the node's first byte and leaves it just
// behind the node; Write appends exactly the node's size. A read that meets bad data raises 13
// and leaves the node to be dropped whole with the tree it belongs to.
class CRtrVmgInformation {
public:
    CRtrVmgInformation() = default;
    virtual ~CRtrVmgInformation() = default;
    // Nodes are linked to each other by plain pointers, so they never move or copy.
    CRtrVmgInformation(const CRtrVmgInformation&) = delete;
    CRtrVmgInformation& operator=(const CRtrVmgInformation&) = delete;

    // Creates the children a new, empty node must have.
    virtual void Initialize() {}
    virtual void Read(ByteReader& r) = 0;
    virtual void Write(ByteWriter& w) const = 0;
};

// Owned children of one kind, in file order; a child's number is its 1-based position.
template <class T>
using NodeList = std::vector<std::unique_ptr<T>>;

// The 1-based position of `node` in `list`, 0 when it is not there.
template <class T, class U>
unsigned NumberOf(const NodeList<T>& list, const U* node)
{
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].get() == node)
            return static_cast<unsigned>(i + 1);
    return 0;
}

// The node numbered `number` (1-based), null for 0 or a number past the end.
template <class T>
T* NodeAt(const NodeList<T>& list, size_t number)
{
    return number >= 1 && number <= list.size() ? list[number - 1].get() : nullptr;
}

// Removes and deletes `node`; false when it is not in the list.
template <class T, class U>
bool EraseNode(NodeList<T>& list, const U* node)
{
    const unsigned number = NumberOf(list, node);
    if (number == 0)
        return false;
    list.erase(list.begin() + (number - 1));
    return true;
}

// Reads `count` records of at least `minSize` bytes each, made by `make`, into `list`. The bytes
// are checked to be there before anything is allocated, so a count read from the file is never
// trusted.
template <class T, class Make>
void ReadNodes(ByteReader& r, size_t count, size_t minSize, NodeList<T>& list, Make make)
{
    r.Need(count * minSize);
    list.reserve(list.size() + count);
    for (size_t i = 0; i < count; ++i) {
        std::unique_ptr<T> node = make();
        node->Initialize();
        node->Read(r);
        list.push_back(std::move(node));
    }
}

template <class T>
void WriteNodes(ByteWriter& w, const NodeList<T>& list)
{
    for (const auto& node : list)
        node->Write(w);
}
