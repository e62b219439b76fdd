// SPDX-License-Identifier: MIT
// A flag that is set for the life of a scope, however the scope is left (a search running).
#pragma once

namespace lexivo {

class FlagScope
{
public:
    explicit FlagScope(bool &flag) : m_flag(flag) { m_flag = true; }
    ~FlagScope() { m_flag = false; }
    FlagScope(const FlagScope &) = delete;
    FlagScope &operator=(const FlagScope &) = delete;

private:
    bool &m_flag;
};

} // namespace lexivo
