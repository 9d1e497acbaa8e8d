// The page's side of host/web/page_bridge.h: each call goes to the page script's
// `qolmPage` object (page/page.js).
mergeInto(LibraryManager.library, {
  qolm_draw_frame: function (rgba, width, height, firstRow, lastRow) {
    qolmPage.drawFrame(HEAPU8.subarray(rgba, rgba + width * height * 4), width, height, firstRow, lastRow);
  },
  qolm_play_audio: function (stereo, frames, rate) {
    qolmPage.playAudio(HEAP16.subarray(stereo >> 1, (stereo >> 1) + frames * 2), rate);
  },
  qolm_host_seconds: function () {
    return qolmPage.hostSeconds();
  },
  qolm_clock_epoch: function () {
    return qolmPage.clockEpoch();
  },
  qolm_show_time: function (seconds) {
    qolmPage.setShowSeconds(seconds);
  },
  qolm_sound_plays: function () {
    return qolmPage.soundPlays() ? 1 : 0;
  },
  qolm_wait: function (ms) {
    return Asyncify.handleSleep((wakeUp) => qolmPage.wait(ms, wakeUp));
  },
  qolm_page_hidden: function () {
    return document.hidden ? 1 : 0;
  },
  qolm_next_key: function (code, size) {
    const key = qolmPage.nextKey();
    if (!key) {
      return 0;
    }
    stringToUTF8(key.code, code, size);
    return key.down ? 1 : 2;
  },
  qolm_show_ended: function () {
    qolmPage.showEnded();
  },
  qolm_record_done: function (frameLog, exitCode) {
    qolmPage.recordDone(UTF8ToString(frameLog), exitCode);
  },
});
