// One opened registry key, closed with the object.
#pragma once

#include <string>

#include "platform/win32/Windows.h"

class CRegAccess {
public:
    // Opens (or creates) `subKey` under `root` with `access`; a key that does not open leaves
    // the object without a key, and every query gives its default.
    CRegAccess(HKEY root, const wchar_t* subKey, REGSAM access);
    ~CRegAccess();
    CRegAccess(const CRegAccess&) = delete;
    CRegAccess& operator=(const CRegAccess&) = delete;

    // The text of a REG_SZ value of at most 259 characters; `fallback` otherwise.
    std::wstring QueryString(const wchar_t* name, const std::wstring& fallback) const;

private:
    HKEY m_hKey = nullptr;
};
