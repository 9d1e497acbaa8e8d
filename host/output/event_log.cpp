/*
 * Each callback turns its arguments into the JSON members that belong to its event and passes them
 * to Write, which puts the time and the event name in front and sends one line to the stream.
 */
#include "host/output/event_log.h"

#include "host/output/json_lines.h"

namespace host {

// `fields` follows a comma and goes in as it is, so it must be valid JSON members and not empty.
void EventLog::Write(platform::EmuTime t, const char* event, const std::string& fields)
{
	out_ << "{\"t\":" << FormatSeconds(t) << ",\"event\":\"" << event << "\"," << fields << "}\n";
}

void EventLog::OnModeSet(platform::EmuTime t, std::uint8_t mode)
{
	Write(t, "mode", "\"mode\":" + std::to_string(mode));
}

void EventLog::OnPrint(platform::EmuTime t, std::string_view text)
{
	Write(t, "print", "\"text\":" + JsonString(text));
}

void EventLog::OnOpen(platform::EmuTime t, std::string_view dos_name, bool opened)
{
	Write(t, "open", "\"name\":" + JsonString(dos_name) + ",\"opened\":" + (opened ? "true" : "false"));
}

void EventLog::OnKeyRead(platform::EmuTime t, std::uint8_t scan_code, std::uint8_t character)
{
	Write(t, "key", "\"scan\":" + std::to_string(scan_code) + ",\"char\":" + std::to_string(character));
}

void EventLog::OnTimerDivisor(platform::EmuTime t, std::uint32_t divisor)
{
	Write(t, "timer", "\"divisor\":" + std::to_string(divisor));
}

void EventLog::OnVectorChange(platform::EmuTime t, std::uint8_t vector)
{
	Write(t, "vector", "\"number\":" + std::to_string(vector));
}

void EventLog::OnExit(platform::EmuTime t, int code)
{
	Write(t, "exit", "\"code\":" + std::to_string(code));
	// Earlier lines may still sit in the stream's buffer; the exit event pushes them out.
	out_.flush();
}

} // namespace host
