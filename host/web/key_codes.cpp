/*
 * Translates the browser's names for physical keys into set-1 keyboard codes by searching a
 * constant table. PagePacer::TakeKeys passes in each name it gets from the page and sends the
 * resulting code to the emulated keyboard; a name without an entry gives no code, and the key is
 * dropped there. Nothing here keeps state, so presses and releases of a key look up the same code.
 */
#include "host/web/key_codes.h"

#include <array>
#include <cstdint>

namespace web {
namespace {

// `name` views a string literal, so it stays valid for the whole run.
struct NamedKey {
	std::string_view name;
	frontends::Set1Code code;
};

// Entries marked true are the keys that set 1 tells apart by an E0 prefix. The mark matters
// because the number alone is shared: Enter and NumpadEnter are both 1C, Numpad8 and ArrowUp both
// 48. The array's size is deduced from its entries, so a key is added by adding a line.
constexpr std::array Keys = {
    NamedKey{"Escape", {0x01}},
    NamedKey{"Digit1", {0x02}},
    NamedKey{"Digit2", {0x03}},
    NamedKey{"Digit3", {0x04}},
    NamedKey{"Digit4", {0x05}},
    NamedKey{"Digit5", {0x06}},
    NamedKey{"Digit6", {0x07}},
    NamedKey{"Digit7", {0x08}},
    NamedKey{"Digit8", {0x09}},
    NamedKey{"Digit9", {0x0A}},
    NamedKey{"Digit0", {0x0B}},
    NamedKey{"Minus", {0x0C}},
    NamedKey{"Equal", {0x0D}},
    NamedKey{"Backspace", {0x0E}},
    NamedKey{"Tab", {0x0F}},
    NamedKey{"KeyQ", {0x10}},
    NamedKey{"KeyW", {0x11}},
    NamedKey{"KeyE", {0x12}},
    NamedKey{"KeyR", {0x13}},
    NamedKey{"KeyT", {0x14}},
    NamedKey{"KeyY", {0x15}},
    NamedKey{"KeyU", {0x16}},
    NamedKey{"KeyI", {0x17}},
    NamedKey{"KeyO", {0x18}},
    NamedKey{"KeyP", {0x19}},
    NamedKey{"BracketLeft", {0x1A}},
    NamedKey{"BracketRight", {0x1B}},
    NamedKey{"Enter", {0x1C}},
    NamedKey{"ControlLeft", {0x1D}},
    NamedKey{"KeyA", {0x1E}},
    NamedKey{"KeyS", {0x1F}},
    NamedKey{"KeyD", {0x20}},
    NamedKey{"KeyF", {0x21}},
    NamedKey{"KeyG", {0x22}},
    NamedKey{"KeyH", {0x23}},
    NamedKey{"KeyJ", {0x24}},
    NamedKey{"KeyK", {0x25}},
    NamedKey{"KeyL", {0x26}},
    NamedKey{"Semicolon", {0x27}},
    NamedKey{"Quote", {0x28}},
    NamedKey{"Backquote", {0x29}},
    NamedKey{"ShiftLeft", {0x2A}},
    NamedKey{"Backslash", {0x2B}},
    NamedKey{"KeyZ", {0x2C}},
    NamedKey{"KeyX", {0x2D}},
    NamedKey{"KeyC", {0x2E}},
    NamedKey{"KeyV", {0x2F}},
    NamedKey{"KeyB", {0x30}},
    NamedKey{"KeyN", {0x31}},
    NamedKey{"KeyM", {0x32}},
    NamedKey{"Comma", {0x33}},
    NamedKey{"Period", {0x34}},
    NamedKey{"Slash", {0x35}},
    NamedKey{"ShiftRight", {0x36}},
    NamedKey{"NumpadMultiply", {0x37}},
    NamedKey{"AltLeft", {0x38}},
    NamedKey{"Space", {0x39}},
    NamedKey{"CapsLock", {0x3A}},
    NamedKey{"F1", {0x3B}},
    NamedKey{"F2", {0x3C}},
    NamedKey{"F3", {0x3D}},
    NamedKey{"F4", {0x3E}},
    NamedKey{"F5", {0x3F}},
    NamedKey{"F6", {0x40}},
    NamedKey{"F7", {0x41}},
    NamedKey{"F8", {0x42}},
    NamedKey{"F9", {0x43}},
    NamedKey{"F10", {0x44}},
    NamedKey{"NumLock", {0x45}},
    NamedKey{"ScrollLock", {0x46}},
    NamedKey{"Numpad7", {0x47}},
    NamedKey{"Numpad8", {0x48}},
    NamedKey{"Numpad9", {0x49}},
    NamedKey{"NumpadSubtract", {0x4A}},
    NamedKey{"Numpad4", {0x4B}},
    NamedKey{"Numpad5", {0x4C}},
    NamedKey{"Numpad6", {0x4D}},
    NamedKey{"NumpadAdd", {0x4E}},
    NamedKey{"Numpad1", {0x4F}},
    NamedKey{"Numpad2", {0x50}},
    NamedKey{"Numpad3", {0x51}},
    NamedKey{"Numpad0", {0x52}},
    NamedKey{"NumpadDecimal", {0x53}},
    NamedKey{"IntlBackslash", {0x56}},
    NamedKey{"F11", {0x57}},
    NamedKey{"F12", {0x58}},
    NamedKey{"NumpadEnter", {0x1C, true}},
    NamedKey{"ControlRight", {0x1D, true}},
    NamedKey{"NumpadDivide", {0x35, true}},
    NamedKey{"AltRight", {0x38, true}},
    NamedKey{"Home", {0x47, true}},
    NamedKey{"ArrowUp", {0x48, true}},
    NamedKey{"PageUp", {0x49, true}},
    NamedKey{"ArrowLeft", {0x4B, true}},
    NamedKey{"ArrowRight", {0x4D, true}},
    NamedKey{"End", {0x4F, true}},
    NamedKey{"ArrowDown", {0x50, true}},
    NamedKey{"PageDown", {0x51, true}},
    NamedKey{"Insert", {0x52, true}},
    NamedKey{"Delete", {0x53, true}},
};

} // namespace

// The comparison is exact and case-sensitive: "KeyQ" gives 10, while "keyq" or "q" gives nothing.
std::optional<frontends::Set1Code> Set1CodeForDomCode(std::string_view code)
{
	// The first match wins, so a second entry with the same name would never be reached.
	for (const NamedKey& key : Keys) {
		if (key.name == code) {
			return key.code;
		}
	}
	// Keys with no entry, such as "MetaLeft" or "Pause", end here, as does an empty name.
	return std::nullopt;
}

} // namespace web
