#pragma once

// What the page's script (page/library.js) offers the program.

#include <cstdint>

extern "C" {
// Shows a picture of RGBA pixels, rows top to bottom, on the page's canvas;
// only rows [first_row, last_row) differ from the picture shown before.
void qolm_draw_frame(const std::uint8_t* rgba, int width, int height, int first_row, int last_row);
// Queues interleaved stereo 16-bit sound at the card's rate for playing;
// dropped while no sound plays.
void qolm_play_audio(const std::int16_t* stereo, int frames, double rate);
// The pacing clock in seconds: the audio clock while sound plays, else the
// page's monotonic clock.
double qolm_host_seconds();
// A number that changes whenever the pacing clock changes or stood still
// (the page was hidden): the pace starts again from the instant it is read.
int qolm_clock_epoch();
// The show's emulated time, in seconds, at each pacing step: the page shows
// the latest picture now.
void qolm_show_time(double seconds);
// Whether the page plays sound (its audio context runs).
int qolm_sound_plays();
// Sleeps (the browser runs meanwhile) for `ms` milliseconds, or less long
// when a key comes or the page changes (hidden or shown, sound started or
// stopped): 1 when woken so, 0 when the time passed.
int qolm_wait(int ms);
// Whether the page is hidden: the show then waits.
int qolm_page_hidden();
// The next key event the page took, as its KeyboardEvent.code written into
// `code` (at most `size` bytes with the terminating zero): 1 for a press,
// 2 for a release, 0 when none waits.
int qolm_next_key(char* code, int size);
// The show has ended and its machine stopped.
void qolm_show_ended();
// Record mode: the frame log and the exit code, written into the page.
void qolm_record_done(const char* frame_log, int exit_code);
}
