#pragma once

namespace driver {

// DOS texts, ended by "$". The question ends with a centred dot (FAh) and an
// arrow, and no line break, so the answer's messages follow on its line.
inline constexpr char SoundQuestion[] = "Do you have a Gravis Ultrasound attached? (Y/N)\xFA-=>$";
inline constexpr char OpenFailMessage[] = "    The program has been tampered with, get a new copy!$";
inline constexpr char MemoryMessage[] = "    Not enough memory!$";

} // namespace driver
