// Plays the show's sound: stereo pieces posted by the page at the context's
// rate go into a queue that the audio thread drains. It starts (and after
// running dry starts again) only once a lead of sound is queued, so the
// page's uneven pace does not reach the speakers; a queue grown past its
// bound loses its oldest sound, so the delay stays short. Twice a second it
// tells the page how many seconds of sound it played, the loudest sample so
// far, and how often the queue ran dry.
class QolmSound extends AudioWorkletProcessor {
  constructor(options) {
    super();
    const rate = sampleRate;
    this.lead = Math.round(rate * options.processorOptions.leadSeconds);
    this.limit = Math.round(rate * options.processorOptions.limitSeconds);
    this.pieces = [];
    this.offset = 0; // frames of pieces[0] already played
    this.queued = 0;
    this.playing = false;
    this.report = { every: Math.round(rate / 2), frames: 0, played: 0, peak: 0, dry: 0 };
    this.port.onmessage = (event) => {
      const piece = event.data; // { left: Float32Array, right: Float32Array }
      this.pieces.push(piece);
      this.queued += piece.left.length;
      while (this.queued - this.offset > this.limit && this.pieces.length > 1) {
        this.queued -= this.pieces.shift().left.length;
        this.offset = 0;
      }
    };
  }

  process(inputs, outputs) {
    const [left, right] = outputs[0];
    if (!this.playing && this.queued - this.offset >= this.lead) {
      this.playing = true;
    }
    let written = 0;
    while (this.playing && written < left.length && this.pieces.length > 0) {
      const piece = this.pieces[0];
      const count = Math.min(left.length - written, piece.left.length - this.offset);
      left.set(piece.left.subarray(this.offset, this.offset + count), written);
      right.set(piece.right.subarray(this.offset, this.offset + count), written);
      written += count;
      this.offset += count;
      if (this.offset === piece.left.length) {
        this.pieces.shift();
        this.queued -= piece.left.length;
        this.offset = 0;
      }
    }
    if (written < left.length) {
      left.fill(0, written);
      right.fill(0, written);
      if (this.playing) {
        this.report.dry++;
      }
      this.playing = false;
    }
    this.tell(left, right, written);
    return true;
  }

  tell(left, right, written) {
    const report = this.report;
    for (let i = 0; i < written; i++) {
      report.peak = Math.max(report.peak, Math.abs(left[i]), Math.abs(right[i]));
    }
    report.played += written;
    report.frames += left.length;
    if (report.frames >= report.every) {
      this.port.postMessage({ played: report.played / sampleRate, peak: report.peak, dry: report.dry });
      report.frames = 0;
    }
  }
}

registerProcessor('qolm-sound', QolmSound);
