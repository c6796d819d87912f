// The set of live handles. A pointer that is not in it is never dereferenced, so a destroyed or
// foreign handle is refused with 6 instead of crashing.
#pragma once

class CBrisol;

namespace HandleRegistry {
void Add(CBrisol* brisol);
void Remove(CBrisol* brisol);
bool Contains(const void* pointer);
}  // namespace HandleRegistry
