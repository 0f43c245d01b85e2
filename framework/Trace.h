// The trace hook: the programs pass short progress texts here at fixed
// points. It writes nothing; a debugging build may point it elsewhere.
#pragma once

namespace vexa {

inline void Trace(const char*) noexcept {}
inline void Trace(const wchar_t*) noexcept {}

}  // namespace vexa
