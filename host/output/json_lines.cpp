/*
 * Makes the JSON values that need care in the spelling: quoted, escaped strings, and times in
 * seconds worked out in integers alone.
 */
#include "host/output/json_lines.h"

#include <cstdio>

namespace host {

std::string JsonString(std::string_view text)
{
	std::string out;
	out.reserve(text.size() + 2);
	out += '"';
	for (const char c : text) {
		const auto byte = static_cast<unsigned char>(c);
		switch (c) {
		case '"':
			out += "\\\"";
			break;
		case '\\':
			out += "\\\\";
			break;
		case '\n':
			out += "\\n";
			break;
		case '\r':
			out += "\\r";
			break;
		case '\t':
			out += "\\t";
			break;
		case '\b':
			out += "\\b";
			break;
		case '\f':
			out += "\\f";
			break;
		default:
			// `byte` is unsigned, so UTF-8 bytes from 0x80 up do not look like control characters
			// and pass unchanged.
			if (byte < 0x20 || byte == 0x7F) {
				char escape[8];
				std::snprintf(escape, sizeof escape, "\\u%04x", byte);
				out += escape;
			} else {
				out += c;
			}
		}
	}
	out += '"';
	return out;
}

std::string FormatSeconds(platform::EmuTime t)
{
	const bool negative = t < 0;
	const auto magnitude = static_cast<unsigned long long>(negative ? -t : t);
	// Digits below a nanosecond are cut off, not rounded: 1999 picoseconds print as 0.000000001.
	const unsigned long long nanos = magnitude / 1000;
	char text[40];
	std::snprintf(text, sizeof text, "%s%llu.%09llu", negative ? "-" : "", nanos / 1'000'000'000ull,
	              nanos % 1'000'000'000ull);
	return text;
}

} // namespace host
