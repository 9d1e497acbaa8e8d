// qolm-record --video as a user runs it, the file read back with Debian's
// ffprobe and ffmpeg.

#include "host/output/video_writer.h"
#include "tests/support/temp_path.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const std::string Record = std::string(QOLM_BIN_DIR) + "/qolm-record --data " + QOLM_DATA_DIR;

// Standard output of a shell command; the test fails when it does.
std::string Capture(const std::string& command)
{
	std::string out;
	FILE* pipe = popen(command.c_str(), "r");
	if (!pipe) {
		ADD_FAILURE() << "cannot run " << command;
		return out;
	}
	char buffer[65536];
	for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
		out.append(buffer, n);
	}
	const int status = pclose(pipe);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << command;
	return out;
}

std::vector<std::string> Lines(const std::string& text)
{
	std::vector<std::string> lines;
	std::istringstream in(text);
	for (std::string line; std::getline(in, line);) {
		if (!line.empty()) {
			lines.push_back(line);
		}
	}
	return lines;
}

struct LoggedFrame {
	double t = 0;
	int width = 0;
	int height = 0;
	std::string hash;
};

// The frame log's lines, read by their fixed layout.
std::vector<LoggedFrame> ReadFrameLog(const fs::path& path)
{
	std::vector<LoggedFrame> frames;
	std::ifstream in(path);
	for (std::string line; std::getline(in, line);) {
		LoggedFrame frame;
		unsigned long long number = 0;
		int start = 0;
		char hash[17] = {};
		EXPECT_EQ(
		    std::sscanf(
		        line.c_str(),
		        "{\"frame\": %llu, \"t\": %lf, \"width\": %d, \"height\": %d, \"start\": %d, \"hash\": \"%16[0-9a-f]",
		        &number, &frame.t, &frame.width, &frame.height, &start, hash),
		    6)
		    << line;
		frame.hash = hash;
		frames.push_back(frame);
	}
	return frames;
}

// "key=value" lines of one ffprobe section.
std::map<std::string, std::string> StreamFields(const fs::path& video, const char* stream)
{
	std::map<std::string, std::string> fields;
	for (const std::string& line :
	     Lines(Capture(std::string("ffprobe -v error -select_streams ") + stream +
	                   " -show_entries stream=codec_name,start_time,duration -of default=noprint_wrappers=1 " +
	                   video.string()))) {
		const std::size_t eq = line.find('=');
		fields[line.substr(0, eq)] = line.substr(eq + 1);
	}
	return fields;
}

struct Picture {
	int width = 0;
	int height = 0;
	std::string rgb;
	int At(int x, int y, int c) const
	{
		return static_cast<unsigned char>(rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c]);
	}
};

// Decoded picture number `n` of the video, RGB24.
Picture VideoPicture(const fs::path& video, std::size_t n)
{
	Picture picture{1440, 1080, {}};
	picture.rgb = Capture("ffmpeg -v error -i " + video.string() + " -vf 'select=eq(n\\," + std::to_string(n) +
	                      ")' -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
	EXPECT_EQ(picture.rgb.size(), 1440u * 1080u * 3u);
	return picture;
}

Picture PngPicture(const fs::path& png, int width, int height)
{
	Picture picture{width, height, {}};
	picture.rgb = Capture("ffmpeg -v error -i " + png.string() + " -f rawvideo -pix_fmt rgb24 -");
	EXPECT_EQ(picture.rgb.size(), static_cast<std::size_t>(width) * height * 3);
	return picture;
}

// From the question's text screen through the opening title screens into the
// picture reveal: 720x400 text at 70 Hz, 360x480 titles at 60 Hz, then a
// 320x200 frame and the 320x400 reveal at 70 Hz.
TEST(VideoRecordingTest, AStretchAcrossModeChangesShowsEachFrameAtItsInstantWithItsSound)
{
	const fs::path dir = test_support::TempPath("video");
	fs::remove_all(dir);
	fs::create_directories(dir);
	const fs::path video = dir / "show.mp4";
	constexpr double Until = 14;
	const std::string command = Record + " --keys y@0.5 --until 14 --frame-log " + (dir / "frames").string() +
	                            " --png " + (dir / "png").string() + " --png-at 0.25,3,13.9 --video " + video.string();
	ASSERT_EQ(std::system(command.c_str()), 0) << command;
	EXPECT_FALSE(fs::exists(video.string() + ".part"));

	const std::vector<LoggedFrame> log = ReadFrameLog(dir / "frames");
	ASSERT_GT(log.size(), 800u);
	EXPECT_EQ(log.front().height, 400);
	EXPECT_EQ(log[log.size() / 2].height, 480);
	EXPECT_EQ(log.back().height, 400);

	const auto pictures = StreamFields(video, "v");
	const auto sound = StreamFields(video, "a");
	EXPECT_EQ(pictures.at("codec_name"), "h264");
	EXPECT_EQ(sound.at("codec_name"), "aac");
	// Both streams end at the stretch's end: pictures from the first frame,
	// sound from the start.
	EXPECT_NEAR(std::stod(pictures.at("start_time")), log[0].t, 1.0 / 90000);
	EXPECT_NEAR(std::stod(pictures.at("start_time")) + std::stod(pictures.at("duration")), Until, 1.0 / 90000);
	EXPECT_NEAR(std::stod(sound.at("start_time")), 0.0, 1.0 / 48000);
	EXPECT_NEAR(std::stod(sound.at("duration")), Until, 1.0 / 48000);

	// A picture for every change, at the frame's own instant; a frame that
	// shows the picture before it extends that picture, for at most a second.
	std::vector<double> pts;
	for (const std::string& line : Lines(Capture(
	         "ffprobe -v error -select_streams v -show_entries packet=pts_time -of csv=p=0 " + video.string()))) {
		pts.push_back(std::stod(line));
	}
	std::sort(pts.begin(), pts.end());
	ASSERT_FALSE(pts.empty());
	std::size_t shown = 0; // pictures that started at or before the frame
	for (std::size_t i = 0; i < log.size(); ++i) {
		SCOPED_TRACE("frame " + std::to_string(i));
		if (shown < pts.size() && std::abs(pts[shown] - log[i].t) < 0.6 / 90000) {
			++shown;
			continue;
		}
		ASSERT_GT(shown, 0u);
		EXPECT_TRUE(i > 0 && log[i].hash == log[i - 1].hash) << "a new picture without its own";
		EXPECT_LT(log[i].t - pts[shown - 1], 1.0);
	}
	EXPECT_EQ(shown, pts.size()) << "a picture at no frame's instant";
	EXPECT_LT(pts.size(), log.size() * 3 / 4) << "the still frames encoded one by one";
	// The decoded picture that shows frame n.
	const auto picture_at = [&](std::size_t n) {
		return static_cast<std::size_t>(std::upper_bound(pts.begin(), pts.end(), log[n].t + 0.6 / 90000) -
		                                pts.begin()) -
		       1;
	};

	// A frame of each mode looks like its PNG, each native pixel a block of
	// the 1440x1080 picture.
	for (const double at : {0.25, 3.0, 13.9}) {
		SCOPED_TRACE("picture at " + std::to_string(at) + " s");
		std::size_t n = 0;
		while (n + 1 < log.size() && log[n + 1].t <= at) {
			++n;
		}
		std::ostringstream name;
		name << "frame-" << at << ".png";
		const Picture png = PngPicture(dir / "png" / name.str(), log[n].width, log[n].height);
		const Picture decoded = VideoPicture(video, picture_at(n));
		if (png.rgb.empty() || decoded.rgb.size() != 1440u * 1080u * 3u) {
			continue;
		}
		// 4:2:0 colour and the encoder's loss blur the reveal's dithered
		// detail a little; a shift, a wrong colour matrix or range would not
		// stay within this.
		double total = 0;
		double bias[3] = {};
		int far_off = 0;
		for (int y = 0; y < png.height; ++y) {
			for (int x = 0; x < png.width; ++x) {
				const int vx = (2 * x + 1) * decoded.width / (2 * png.width);
				const int vy = (2 * y + 1) * decoded.height / (2 * png.height);
				for (int c = 0; c < 3; ++c) {
					const int difference = decoded.At(vx, vy, c) - png.At(x, y, c);
					total += std::abs(difference);
					bias[c] += difference;
					far_off += std::abs(difference) > 48 ? 1 : 0;
				}
			}
		}
		const double pixels = static_cast<double>(png.width) * png.height;
		EXPECT_LT(total / (3 * pixels), 4.5);
		EXPECT_LT(far_off / (3 * pixels), 0.01);
		for (const double sum : bias) {
			EXPECT_LT(std::abs(sum / pixels), 2.5);
		}
	}
}

TEST(VideoRecordingTest, TheSameStretchGivesTheSameBytes)
{
	const fs::path first = test_support::TempPath("first.mp4");
	const fs::path second = test_support::TempPath("second.mp4");
	for (const fs::path& video : {first, second}) {
		const std::string command = Record + " --keys y@0.3 --until 0.6 --video " + video.string();
		ASSERT_EQ(std::system(command.c_str()), 0) << command;
	}
	std::ifstream a(first, std::ios::binary);
	std::ifstream b(second, std::ios::binary);
	const std::string bytes_a{std::istreambuf_iterator<char>(a), std::istreambuf_iterator<char>()};
	const std::string bytes_b{std::istreambuf_iterator<char>(b), std::istreambuf_iterator<char>()};
	EXPECT_GT(bytes_a.size(), 1000u);
	EXPECT_TRUE(bytes_a == bytes_b);
}

// Moving pictures, which the encoder reorders, then a still of several
// seconds, which is sent again each second: the picture track still ends
// where the recording does, with the sound.
TEST(VideoRecordingTest, ATrackEndingOnALongStillEndsWithTheSound)
{
	const fs::path video = test_support::TempPath("still-end.mp4");
	constexpr platform::EmuTime FramePeriod = platform::PicosPerSecond / 70;
	constexpr int Moving = 40;
	constexpr platform::EmuTime End = Moving * FramePeriod + 3 * platform::PicosPerSecond + FramePeriod / 3;
	{
		host::VideoWriter writer(video, host::VideoSettings{320, 240, 30});
		platform::Frame frame;
		frame.width = 32;
		frame.height = 20;
		frame.rgb.assign(32 * 20 * 3, 0);
		const std::vector<std::int16_t> silence(2 * 480, 0);
		for (platform::EmuTime t = 0; t < End; t += FramePeriod, ++frame.number) {
			if (frame.number < Moving) {
				frame.rgb[frame.number * 3] = 255; // a dot moving along the top row
				++frame.picture;
			}
			frame.time = t;
			writer.OnFrame(frame);
			writer.OnAudio(silence.data(), 480, 48000.0 * 70 / 100);
		}
		writer.Finish(End);
	}
	const auto pictures = StreamFields(video, "v");
	const auto sound = StreamFields(video, "a");
	const double end = static_cast<double>(End) / platform::PicosPerSecond;
	EXPECT_NEAR(std::stod(pictures.at("start_time")) + std::stod(pictures.at("duration")), end, 1.0 / 90000);
	EXPECT_NEAR(std::stod(sound.at("duration")), end, 1.0 / 48000);
}

TEST(VideoRecordingTest, AnUnwritableOutputSaysSoInOneLineAndLeavesNoFile)
{
	const fs::path not_a_folder = test_support::TempPath("plain-file");
	std::ofstream(not_a_folder) << "x";
	const fs::path video = not_a_folder / "show.mp4";
	const fs::path err = test_support::TempPath("stderr.txt");
	const std::string command = Record + " --until 0.2 --video " + video.string() + " 2>" + err.string();
	const int status = std::system(command.c_str());
	ASSERT_TRUE(WIFEXITED(status));
	EXPECT_EQ(WEXITSTATUS(status), 1);
	std::ifstream in(err);
	const std::string message{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
	EXPECT_EQ(Lines(message).size(), 1u) << message;
	EXPECT_EQ(message.rfind("qolm-record: cannot write " + video.string() + ": ", 0), 0u) << message;
	EXPECT_FALSE(fs::exists(video));
	EXPECT_FALSE(fs::exists(video.string() + ".part"));
}

} // namespace
