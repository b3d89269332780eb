// Building the model's variable names from their parts into one reused buffer.
#pragma once

#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

namespace kx::solvernames {

inline void Part(std::string& s, std::string_view v) { s.append(v); }
inline void Part(std::string& s, int32_t v)
{
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    s.append(buf, r.ptr);
}

// s = the parts one after another (texts and whole numbers).
template <class... A>
void Make(std::string& s, const A&... a)
{
    s.clear();
    (Part(s, a), ...);
}

}  // namespace kx::solvernames
