// Placeholder of the management-information root; the management-information work replaces it.
#pragma once

#include <string>

class CRtrVmg {
public:
    virtual ~CRtrVmg() = default;
    virtual void Initialize() {}
};
