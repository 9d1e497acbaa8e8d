#pragma once

// A module rendered by our player on the emulated card and by openmpt123,
// each as a mono signal with the times of its ticks.

#include "tests/gf1/gf1_card.h"
#include "tests/music/player_rig.h"
#include "tests/support/note_onsets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace music_test {

// openmpt123 plays a period p at 3546895 / p bytes a second (the PAL Amiga's
// clock); our frequency table is built on 3579364 / p.
inline constexpr double TheirClock = 3546895;
inline constexpr double InterruptSeconds = 1193.0 / 1193182.0;

inline bool OpenmptInstalled()
{
	return std::system("command -v openmpt123 >/dev/null 2>&1") == 0;
}

inline double Cents(double a, double b)
{
	return 1200 * std::log2(a / b);
}

// A mono signal, when its first tick sounds and how long a tick lasts at
// the start-up tempo.
struct Render {
	double rate = 0;
	std::vector<int> mono;
	double first_tick_s = 0;
	double tick_s = 0;

	std::vector<int> Between(double from_s, double to_s) const
	{
		const auto a = static_cast<std::size_t>(std::max(0.0, from_s) * rate);
		const auto b = std::min(mono.size(), static_cast<std::size_t>(std::max(0.0, to_s) * rate));
		return a < b ? std::vector<int>(mono.begin() + static_cast<std::ptrdiff_t>(a),
		                                mono.begin() + static_cast<std::ptrdiff_t>(b))
		             : std::vector<int>{};
	}
	// The signal of tick k, a few milliseconds in from each end so that the
	// change at the tick's start has settled.
	std::vector<int> Tick(int k) const
	{
		return Between(first_tick_s + k * tick_s + 0.003, first_tick_s + (k + 1) * tick_s - 0.003);
	}
	double PitchHz(int k) const { return test_support::ZeroCrossingFrequency(Tick(k), rate); }
};

// A row our player read: when its tick came (seconds after PlayerStart) and
// where in the song it lies.
struct RowRead {
	double at_s;
	music::Player::SongPosition position;
};

// Ours: the player's first tick comes at interrupt 21 and the card hears it
// at the voice update 5 interrupts later; ticks are 20 interrupts apart.
inline Render RenderOurs(PlayerRig& rig, double seconds, std::vector<RowRead>* rows = nullptr)
{
	gf1_test::Capture capture;
	rig.Load();
	rig.pc().gf1().SetAudioSink(&capture);
	rig.pc().gf1().FlushAudio();
	capture.Clear();
	rig.player.PlayerStart();
	const platform::EmuTime start = rig.pc().Now();
	if (rows == nullptr) {
		rig.pc().AdvanceBy(platform::FromSeconds(seconds));
	} else {
		const platform::EmuTime end = start + platform::FromSeconds(seconds);
		std::uint64_t read = 0;
		while (rig.pc().Now() < end) {
			rig.RunInterrupt();
			if (rig.player.position().rowsPlayed != read) {
				read = rig.player.position().rowsPlayed;
				rows->push_back({platform::ToSeconds(rig.pc().Now() - start), rig.player.position()});
			}
		}
	}
	rig.pc().gf1().FlushAudio();
	Render r;
	r.rate = rig.pc().gf1().OutputRateHz();
	const std::vector<int> left = capture.Left();
	const std::vector<int> right = capture.Right();
	r.mono.reserve(left.size());
	for (std::size_t i = 0; i < left.size(); ++i) {
		r.mono.push_back(left[i] + right[i]);
	}
	r.first_tick_s = 26 * InterruptSeconds;
	r.tick_s = 20 * InterruptSeconds;
	return r;
}

// Theirs: 48000 Hz mono, the first tick at 0, 125 BPM ticks of 20 ms; to
// the song's end when `seconds` is 0.
inline Render RenderTheirs(const std::filesystem::path& module, double seconds)
{
	std::string command = "openmpt123 --batch --stdout --channels 1 --no-float --samplerate 48000 --dither 0 -q ";
	if (seconds > 0) {
		command += "--end-time ";
		command += std::to_string(seconds);
		command += ' ';
	}
	command += '\'';
	command += module.string();
	command += "' 2>/dev/null";
	Render r;
	r.rate = 48000;
	r.tick_s = 0.02;
	FILE* pipe = ::popen(command.c_str(), "r");
	if (pipe == nullptr) {
		ADD_FAILURE() << "cannot run openmpt123";
		return r;
	}
	std::int16_t block[4096];
	std::size_t got;
	while ((got = std::fread(block, sizeof block[0], std::size(block), pipe)) > 0) {
		r.mono.insert(r.mono.end(), block, block + got);
	}
	EXPECT_EQ(::pclose(pipe), 0) << command;
	return r;
}

// The song's length as openmpt123 reports it ("Duration...: mm:ss.mmm"), or
// a negative value.
inline double TheirSongSeconds(const std::filesystem::path& module)
{
	const std::string command = "openmpt123 --info '" + module.string() + "' 2>&1";
	FILE* pipe = ::popen(command.c_str(), "r");
	if (pipe == nullptr) {
		return -1;
	}
	char line[512];
	double seconds = -1;
	while (std::fgets(line, sizeof line, pipe) != nullptr) {
		int minutes = 0;
		double rest = 0;
		if (std::sscanf(line, "Duration...: %d:%lf", &minutes, &rest) == 2) {
			seconds = minutes * 60 + rest;
		}
	}
	::pclose(pipe);
	return seconds;
}

} // namespace music_test
