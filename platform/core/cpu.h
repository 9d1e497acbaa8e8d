#pragma once

namespace platform {

// Whether the host processor runs AVX2 code: the loops that have a form of
// their own for it take that form only where it does.
inline bool HasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
	static const bool has = __builtin_cpu_supports("avx2");
	return has;
#else
	return false;
#endif
}

} // namespace platform
