// SPDX-License-Identifier: MIT
// A shared library opened when first needed rather than linked: a library linked in is loaded and
// relocated at every start of every process, whether the process uses it or not.
#pragma once

#include <dlfcn.h>
#include <string>

namespace lexivo {

/// Opens the library (a path, or a name the dynamic loader looks up) for the rest of the process:
/// it is never closed. Not open when it cannot be loaded.
class SharedLibrary
{
public:
    explicit SharedLibrary(const std::string &path) : Handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {}
    explicit operator bool() const { return Handle != nullptr; }

    /// Sets function to the library's symbol of that name; false when it has none.
    template <typename Function> bool Bind(Function &function, const char *name) const
    {
        function = Handle != nullptr ? reinterpret_cast<Function>(::dlsym(Handle, name)) : nullptr;
        return function != nullptr;
    }

private:
    void *Handle;
};

} // namespace lexivo
