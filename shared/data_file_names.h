#pragma once

namespace shared {

// The data files, opened from the current directory: "QOLM", the byte FFh,
// "!" and a three-digit extension.
inline constexpr char RevealTopFileName[] = "QOLM\xFF!.001";
inline constexpr char RevealBottomFileName[] = "QOLM\xFF!.002";
inline constexpr char ModuleFileName[] = "QOLM\xFF!.003";
inline constexpr char TitleFontFileName[] = "QOLM\xFF!.004";
inline constexpr char LeafletBackgroundFileName[] = "QOLM\xFF!.005";

} // namespace shared
