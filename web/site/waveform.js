// SPDX-License-Identifier: ISC
// A waveform's picture in columns: each column's lowest and highest sample,
// found a few million samples at a time with a look at the event loop
// between them, so that an hour of sound never holds the page up.

const kSamplesPerTurn = 1 << 21;

const nextTurn = () => new Promise((resolve) => setTimeout(resolve, 0));

// {lows, highs} (Float32Arrays of `columns`) for each channel, and the peak
// (the largest magnitude) over all of them.
export async function waveformColumns(channels, columns) {
  const frames = channels[0].length;
  const result = { channels: [], peak: 0 };
  let since = 0;
  for (const data of channels) {
    const lows = new Float32Array(columns);
    const highs = new Float32Array(columns);
    for (let x = 0; x < columns; ++x) {
      const from = Math.floor((x * frames) / columns);
      const to = Math.min(frames, Math.max(from + 1, Math.floor(((x + 1) * frames) / columns)));
      let low = 0;
      let high = 0;
      for (let i = from; i < to; ++i) {
        const s = data[i];
        if (s < low) low = s;
        if (s > high) high = s;
      }
      lows[x] = low;
      highs[x] = high;
      result.peak = Math.max(result.peak, -low, high);
      since += to - from;
      if (since >= kSamplesPerTurn) {
        since = 0;
        await nextTurn();
      }
    }
    result.channels.push({ lows, highs });
  }
  return result;
}
