/*
 * Runs the show from the sound question to DOS terminate. Run calls the scenes one after another;
 * they share one SharedData block and one Display, and the sound choice made at the start decides
 * whether the player is set up and later stopped. Both title passes need the same order: map the
 * text, set the mode, build the grey table, run, fade.
 */
#include "driver/show.h"

#include "driver/data_files.h"
#include "driver/goodbye_message.h"
#include "driver/messages.h"
#include "shared/data_file_names.h"
#include "titles/title_texts.h"

namespace driver {
namespace {

// The program's block shrinks to its code and the leaflet glyph image, so
// that the module's memory comes from the area behind (18,112 bytes).
constexpr std::uint16_t ResizedProgramParagraphs = 0x46C;

} // namespace

// Members are built in the order the class declares them, so shared_ and display_ exist before the
// scenes are handed them.
Show::Show(platform::Machine& pc)
    : pc_(pc), shared_(std::make_unique<shared::SharedData>()), display_(pc), player_(pc),
      titles_(pc, display_, *shared_), reveal_(pc, display_, *shared_), object_(pc, display_),
      reader_(pc, display_, *shared_), opening_text_(titles::OpeningText), closing_text_(titles::ClosingText)
{
}

void Show::AskSoundQuestion()
{
	pc_.BiosSetMode(platform::TextMode03h);
	pc_.DosPrint(SoundQuestion);
	// The BIOS returns the scan code in the high byte and the character in the low one; the cast
	// keeps the character. Keys other than N and n leave the sound on.
	const auto character = static_cast<std::uint8_t>(pc_.BiosReadKey());
	if (character == 'N' || character == 'n') {
		shared_->NoSoundFlag = 1;
	}
}

void Show::LoadImages()
{
	LoadDataFile(pc_, shared::RevealTopFileName, shared_->RevealTop.data(), shared::RawImageBytes);
	LoadDataFile(pc_, shared::LeafletBackgroundFileName, shared_->LeafletBackground.data(), shared::RawImageBytes);
	LoadDataFile(pc_, shared::RevealBottomFileName, shared_->RevealBottom.data(), shared::RawImageBytes);
}

void Show::SetUpSound()
{
	pc_.DosResize(pc_.ProgramSegment(), ResizedProgramParagraphs);
	player_.PlayerInit();
	player_.PlayerDefaults();
	const std::uint8_t error = player_.LoadModule(shared::ModuleFileName);
	// A failed load only prints its message; the show goes on.
	if (error == music::LoadOpenFailed) {
		pc_.DosPrint(OpenFailMessage);
	} else if (error == music::LoadNoMemory) {
		pc_.DosPrint(MemoryMessage);
	}
	player_.PlayerStart();
}

void Show::Run()
{
	AskSoundQuestion();
	LoadImages();
	if (!shared_->NoSoundFlag) {
		SetUpSound();
	}
	// Interrupts stay off through all the scenes and come back on just before the program ends.
	pc_.DisableInterrupts();

	titles_.MapTitleText(opening_text_.data());
	titles_.LoadTitleFont();
	display_.SetMode360x480();
	titles_.BuildGreyTable();
	titles_.RunTitleScreens(opening_text_.data());
	titles_.FadeOut();

	reveal_.RunPictureReveal();
	object_.RunObjectScene();
	reader_.RunReader();
	reader_.CurtainClose();

	titles_.MapTitleText(closing_text_.data());
	display_.SetMode360x480();
	titles_.BuildGreyTable();
	titles_.RunTitleScreens(closing_text_.data());
	titles_.FadeOut();

	if (!shared_->NoSoundFlag) {
		// The player stops before its module's memory is given back.
		player_.PlayerStop();
		player_.FreeModule();
	}
	pc_.BiosSetMode(platform::TextMode03h);
	pc_.DosPrint(GoodbyeMessage.data());
	pc_.EnableInterrupts();
	pc_.DosTerminate(0);
}

} // namespace driver
