#pragma once

namespace frontends {

// Exit code of a program ended by Ctrl+C or SIGTERM.
constexpr int ExitInterrupted = 130;

// From now on SIGINT and SIGTERM only raise a flag, which the program reads
// where it is paced or loops, and ends there.
void CatchInterrupts();

bool Interrupted();

} // namespace frontends
