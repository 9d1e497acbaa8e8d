#include "host/output/event_log.h"

#include "host/output/json_lines.h"

namespace platform {

void EventLog::Write(EmuTime t, const char* event, const std::string& fields)
{
	out_ << "{\"t\":" << FormatSeconds(t) << ",\"event\":\"" << event << "\"," << fields << "}\n";
}

void EventLog::OnModeSet(EmuTime t, std::uint8_t mode)
{
	Write(t, "mode", "\"mode\":" + std::to_string(mode));
}

void EventLog::OnPrint(EmuTime t, std::string_view text)
{
	Write(t, "print", "\"text\":" + JsonString(text));
}

void EventLog::OnOpen(EmuTime t, std::string_view dos_name, bool opened)
{
	Write(t, "open", "\"name\":" + JsonString(dos_name) + ",\"opened\":" + (opened ? "true" : "false"));
}

void EventLog::OnKeyRead(EmuTime t, std::uint8_t scan_code, std::uint8_t character)
{
	Write(t, "key", "\"scan\":" + std::to_string(scan_code) + ",\"char\":" + std::to_string(character));
}

void EventLog::OnTimerDivisor(EmuTime t, std::uint32_t divisor)
{
	Write(t, "timer", "\"divisor\":" + std::to_string(divisor));
}

void EventLog::OnVectorChange(EmuTime t, std::uint8_t vector)
{
	Write(t, "vector", "\"number\":" + std::to_string(vector));
}

void EventLog::OnExit(EmuTime t, int code)
{
	Write(t, "exit", "\"code\":" + std::to_string(code));
	out_.flush();
}

} // namespace platform
