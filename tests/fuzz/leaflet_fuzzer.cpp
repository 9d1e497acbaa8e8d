// libFuzzer entry for the leaflet's two inputs (LEAFLET_INPUT): the
// background, any file as .005 read under a short text of two pages, or
// the text, any bytes under the show's own background. The reader writes
// the first page and turns it at a key pressed early: the background is read
// at the start and again at the turn, 0.16 s in; the text's run stops after
// 1.5 s, some 100 characters typed (each a frame), time for short pages.
#include "driver/data_files.h"
#include "leaflet/reader.h"
#include "leaflet/text_format.h"
#include "platform/services/keyboard_bios.h"
#include "shared/data_file_names.h"
#include "tests/fuzz/scene_rig.h"

#include <algorithm>
#include <span>
#include <string_view>
#include <vector>

namespace {

constexpr bool FuzzText = std::string_view(LEAFLET_INPUT) == "text";

// Two pages of two lines each, and the end.
std::vector<std::uint8_t> TwoPages()
{
	constexpr std::string_view Lines[] = {"THE FIRST PAGE", "ITS SECOND LINE", "THE SECOND PAGE", "ITS LAST LINE"};
	std::vector<std::uint8_t> text;
	for (std::size_t i = 0; i < std::size(Lines); ++i) {
		text.insert(text.end(), Lines[i].begin(), Lines[i].end());
		text.resize(text.size() + 40 - Lines[i].size(), leaflet::Space);
		text.push_back(i % 2 == 0 ? leaflet::LineEnd : leaflet::PageMark);
	}
	text.push_back(leaflet::TextEnd);
	return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	static const std::vector<std::uint8_t> two_pages = TwoPages();
	const std::vector<std::uint8_t>& own_background = fuzz::OwnDataFile(5);
	fuzz::SceneRig rig(5, FuzzText ? own_background.data() : data, FuzzText ? own_background.size() : size);
	shared::SharedData& shared = rig.shared;
	const std::span<const std::uint8_t> text = FuzzText ? std::span(data, size) : std::span(two_pages);
	leaflet::Reader reader(rig.pc, rig.display, shared, text);
	// The state the scenes before leave: unchained 320x200, the reader's
	// background on the hidden page.
	rig.pc.BiosSetMode(0x13);
	rig.display.SetUnchained200();
	shared.HiddenPage = 0;
	rig.pc.keyboard().ScheduleKey(platform::FromSeconds(0.01), platform::FromSeconds(0.05),
	                              *platform::KeyStrokeForCharacter(' '));
	rig.Run(platform::FromSeconds(FuzzText ? 1.5 : 0.5), [&] {
		driver::LoadDataFile(rig.pc, shared::LeafletBackgroundFileName, shared.LeafletBackground.data(),
		                     shared::RawImageBytes);
		reader.RunReader();
	});
	return 0;
}
