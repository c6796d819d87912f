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
    // 259 characters and the terminating zero; one more unit for a value stored without it.
    wchar_t text[MAX_PATH + 1] = {};
    DWORD type = 0;
    DWORD size = MAX_PATH * sizeof(wchar_t);
    if (::RegQueryValueExW(m_hKey, name, nullptr, &type, reinterpret_cast<BYTE*>(text), &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return fallback;
    std::wstring value(text, size / sizeof(wchar_t));
    while (!value.empty() && value.back() == L'\0')
        value.pop_back();
    return value.size() < MAX_PATH ? value : fallback;
}
