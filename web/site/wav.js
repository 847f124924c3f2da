// SPDX-License-Identifier: ISC
// WAV files: what a file's header says (before the browser decodes it), and
// the rendered result written as 32-bit float WAV, every sample's bits kept.

// The header of a RIFF WAVE file: {rate, channels, frames, truncated}, or
// null when the bytes are not one (the browser's decoder then decides).
// frames comes from the data chunk's declared size; truncated is true when
// the file ends before that.
export function readWavHeader(bytes) {
  const view = new DataView(bytes);
  const tag = (at) => String.fromCharCode(...new Uint8Array(bytes, at, 4));
  if (bytes.byteLength < 12 || tag(0) !== 'RIFF' || tag(8) !== 'WAVE') return null;
  let rate = 0;
  let channels = 0;
  let frameBytes = 0;
  for (let at = 12; at + 8 <= bytes.byteLength;) {
    const id = tag(at);
    const size = view.getUint32(at + 4, true);
    if (id === 'fmt ' && at + 24 <= bytes.byteLength) {
      channels = view.getUint16(at + 10, true);
      rate = view.getUint32(at + 12, true);
      frameBytes = view.getUint16(at + 20, true);
    } else if (id === 'data') {
      if (rate === 0 || frameBytes === 0) return null;
      const available = bytes.byteLength - (at + 8);
      return {
        rate, channels,
        frames: Math.floor(size / frameBytes),
        truncated: size > available,
      };
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

// Interleaved float32 samples as a WAV file (format 3, IEEE float).
export function encodeWavFloat(channelData, sampleRate) {
  const channels = channelData.length;
  const frames = channelData[0].length;
  const dataBytes = frames * channels * 4;
  const header = 12 + (8 + 16) + (8 + 4) + 8;  // 56: the samples start 4-aligned
  const bytes = new ArrayBuffer(header + dataBytes);
  const view = new DataView(bytes);
  let at = 0;
  const tag = (s) => { for (const c of s) view.setUint8(at++, c.charCodeAt(0)); };
  const u32 = (v) => { view.setUint32(at, v, true); at += 4; };
  const u16 = (v) => { view.setUint16(at, v, true); at += 2; };
  tag('RIFF'); u32(bytes.byteLength - 8); tag('WAVE');
  tag('fmt '); u32(16);
  u16(3); u16(channels); u32(sampleRate); u32(sampleRate * channels * 4); u16(channels * 4); u16(32);
  tag('fact'); u32(4); u32(frames);
  tag('data'); u32(dataBytes);
  const samples = new Float32Array(bytes, at, frames * channels);
  for (let c = 0; c < channels; ++c) {
    const data = channelData[c];
    for (let i = 0; i < frames; ++i) samples[i * channels + c] = data[i];
  }
  return bytes;
}
