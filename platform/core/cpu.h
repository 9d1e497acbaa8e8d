#pragma once

namespace platform {

// Whether the host processor runs AVX2 code, and AVX-512 code with its
// byte and word instructions: the loops that have a form of their own for
// these take it only where it runs.
inline bool HasAvx2()
{
#if defined(__x86_64__) && defined(__GNUC__)
	static const bool has = __builtin_cpu_supports("avx2");
	return has;
#else
	return false;
#endif
}

inline bool HasAvx512()
{
#if defined(__x86_64__) && defined(__GNUC__)
	static const bool has = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw");
	return has;
#else
	return false;
#endif
}

} // namespace platform
