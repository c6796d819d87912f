// Small helpers of the management-information tests: a fresh tree and the bytes of one node.
#pragma once

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ifo/DamagedData.h"
#include "ifo/RtrVmg.h"

using Bytes = std::vector<uint8_t>;

inline Bytes B(std::initializer_list<int> values)
{
    Bytes out;
    for (int v : values)
        out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline Bytes Concat(std::initializer_list<Bytes> parts)
{
    Bytes out;
    for (const Bytes& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

inline Bytes Repeat(uint8_t value, size_t n) { return Bytes(n, value); }

template <class Node>
Bytes BytesOf(const Node& node)
{
    ByteWriter w;
    node.Write(w);
    return w.take();
}

// A tree as a new recording starts.
struct FreshTree {
    FreshTree() { vmg.Initialize(); }
    CRtrVmg vmg;
};

// The code of the CWin32Exception that `f` raises, 0 when it raises none.
inline uint32_t ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const CWin32Exception& e) {
        return e.m_dwError;
    }
    return 0;
}

// What the CDamagedData that reading `bytes` into a fresh tree raises says; "" when it raises none.
inline std::string RefusalOf(const Bytes& bytes)
{
    CRtrVmg vmg;
    vmg.Initialize();
    try {
        ByteReader r(bytes);
        vmg.Read(r);
    } catch (const CDamagedData& e) {
        return e.Reason();
    }
    return "";
}

// Reads `bytes` into a fresh tree.
inline uint32_t ReadError(const Bytes& bytes)
{
    CRtrVmg vmg;
    vmg.Initialize();
    return ErrorOf([&] {
        ByteReader r(bytes);
        vmg.Read(r);
    });
}
