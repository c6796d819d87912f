#include "platform/win32/RegAccess.h"

CRegAccess::CRegAccess(HKEY root, const wchar_t* subKey, REGSAM access)
{
    HKEY key = nullptr;
    if (::RegCreateKeyExW(root, subKey, 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr) ==
        ERROR_SUCCESS)
        m_hKey = key;
}

CRegAccess::~CRegAccess()
{
    if (m_hKey)
        ::RegCloseKey(m_hKey);
}

std::wstring CRegAccess::QueryString(const wchar_t* name, const std::wstring& fallback) const
{
    if (!m_hKey)
        return fallback;
    wchar_t text[MAX_PATH] = {};
    DWORD type = 0;
    DWORD size = sizeof text - sizeof(wchar_t);  // room for a terminating zero the value may lack
    if (::RegQueryValueExW(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return fallback;
    std::wstring value(text, size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value;
}
