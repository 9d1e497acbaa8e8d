// libFuzzer entry for one half of the reveal's picture (REVEAL_FILE: 1 the
// top, 2 the bottom): any file in its place, the other half the show's own,
// is loaded and copied to the hidden page, and the reveal runs on for its
// first frames (the rest moves only the DAC and the display start).
#include "driver/data_files.h"
#include "reveal/picture_reveal.h"
#include "shared/data_file_names.h"
#include "tests/fuzz/scene_rig.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
	fuzz::SceneRig rig(REVEAL_FILE, data, size);
	reveal::PictureReveal reveal(rig.pc, rig.display, rig.shared);
	shared::SharedData& shared = rig.shared;
	const bool top = REVEAL_FILE == 1;
	const std::vector<std::uint8_t>& other = fuzz::OwnDataFile(top ? 2 : 1);
	std::copy_n(other.begin(), std::min(other.size(), shared::RawImageBytes),
	            (top ? shared.RevealBottom : shared.RevealTop).begin());
	rig.Run(platform::FromSeconds(0.2), [&] {
		driver::LoadDataFile(rig.pc, top ? shared::RevealTopFileName : shared::RevealBottomFileName,
		                     (top ? shared.RevealTop : shared.RevealBottom).data(), shared::RawImageBytes);
		reveal.RunPictureReveal();
	});
	return 0;
}
