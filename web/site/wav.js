// SPDX-License-Identifier: ISC
// WAV files: the header read first (a few small reads, whatever the file's
// size), the samples converted as the kelvorn command converts them, and the
// rendered result written as 32-bit float WAV, every sample's bits kept.

// Data sizes written before the length was known: 0, 0xFFFFFFFF, and the
// near-2 GB that sox writes into a pipe (0x7FFFF000), as the command takes them.
const isStreamedSize = (size) => size === 0 || size >= 0x7FFF0000;
const kFormatPcm = 1;
const kFormatFloat = 3;
const kFormatExtensible = 0xFFFE;

// The bytes [at, at + length) of a File or Blob.
async function bytesAt(file, at, length) {
  return new DataView(await file.slice(at, at + length).arrayBuffer());
}

function tagAt(view, at) {
  return String.fromCharCode(view.getUint8(at), view.getUint8(at + 1), view.getUint8(at + 2), view.getUint8(at + 3));
}

// The sample encoding of a 'fmt ' chunk: {code, channels, rate, bits}, the
// code of an extensible file taken from its sub-format.
function readFormat(view) {
  let code = view.getUint16(0, true);
  if (code === kFormatExtensible && view.byteLength >= 26) code = view.getUint16(24, true);
  return { code, channels: view.getUint16(2, true), rate: view.getUint32(4, true), bits: view.getUint16(14, true) };
}

// How the page reads this encoding, or null where it leaves it to the browser.
function sampleKind({ code, bits }) {
  if (code === kFormatPcm && [8, 16, 24, 32].includes(bits)) return `int${bits}`;
  if (code === kFormatFloat && (bits === 32 || bits === 64)) return `float${bits}`;
  return null;
}

// What a RIFF WAVE file's header says, or null when the file is not one:
// {rate, channels, bits, kind, frameBytes, dataAt, frames, declaredFrames,
// truncated, streamed}. kind is null for encodings the page does not read
// itself (the browser decodes those). frames is what the file holds: the
// declared size where the file has it all, else what is there; a streamed
// size means "up to the end of the file".
export async function readWavHeader(file) {
  if (file.size < 12) return null;
  const head = await bytesAt(file, 0, 12);
  if (tagAt(head, 0) !== 'RIFF' || tagAt(head, 8) !== 'WAVE') return null;
  let format = null;
  for (let at = 12; at + 8 <= file.size;) {
    const chunk = await bytesAt(file, at, 8);
    const id = tagAt(chunk, 0);
    const size = chunk.getUint32(4, true);
    if (id === 'fmt ') {
      if (size < 16 || at + 8 + 16 > file.size) return null;
      format = readFormat(await bytesAt(file, at + 8, Math.min(size, 40)));
    } else if (id === 'data') {
      return format ? describeData(format, at + 8, size, file.size) : null;
    }
    at += 8 + size + (size & 1);
  }
  return null;
}

function describeData(format, dataAt, size, fileSize) {
  const kind = sampleKind(format);
  const frameBytes = Math.max(1, format.channels * Math.ceil(format.bits / 8));
  const streamed = isStreamedSize(size);
  const available = Math.max(0, fileSize - dataAt);
  const declaredFrames = streamed ? null : Math.floor(size / frameBytes);
  const truncated = !streamed && size > available;
  const bytes = streamed || truncated ? available : size;
  return { ...format, kind, frameBytes, dataAt, frames: Math.floor(bytes / frameBytes), declaredFrames, truncated, streamed };
}

// One sample of each kind as the command reads it (libsndfile's
// conversion to float): integers divided by 2^(bits-1) for both signs,
// 8-bit samples unsigned around 128, 32-bit integers rounded to float first.
const kReaders = {
  int8: (view, at) => (view.getUint8(at) - 128) / 128,
  int16: (view, at) => view.getInt16(at, true) / 32768,
  int24: (view, at) => ((view.getUint8(at + 2) << 24 >> 8) | (view.getUint8(at + 1) << 8) | view.getUint8(at)) / 8388608,
  int32: (view, at) => Math.fround(view.getInt32(at, true)) / 2147483648,
  float32: (view, at) => view.getFloat32(at, true),
  float64: (view, at) => view.getFloat64(at, true),
};

const kFramesPerSlice = 1 << 18;  // converted between two looks at the event loop (a few ms)

// The samples of a WAV file whose header is `header` (its kind not null)
// into `channels` (Float32Arrays of header.frames). Reads the data in
// slices and yields between them, so that the page stays responsive.
export async function readWavSamples(file, header, channels) {
  const read = kReaders[header.kind];
  const width = header.frameBytes / header.channels;
  for (let first = 0; first < header.frames; first += kFramesPerSlice) {
    const count = Math.min(kFramesPerSlice, header.frames - first);
    const view = await bytesAt(file, header.dataAt + first * header.frameBytes, count * header.frameBytes);
    for (let c = 0; c < header.channels; ++c) {
      const out = channels[c];
      for (let i = 0, at = c * width; i < count; ++i, at += header.frameBytes) out[first + i] = read(view, at);
    }
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
}

const kFramesPerPart = 1 << 17;  // a part of the written file (1 MB in stereo)

// Interleaved float32 samples as a WAV file (format 3, IEEE float), a Blob
// made of parts of about a megabyte with a look at the event loop between
// them: a Blob copies its bytes when made, and 40 MB at once held the page
// for half a second.
export async function encodeWavFloat(channelData, sampleRate) {
  const channels = channelData.length;
  const frames = channelData[0].length;
  const dataBytes = frames * channels * 4;
  const header = new ArrayBuffer(12 + (8 + 16) + (8 + 4) + 8);  // 56: the samples start 4-aligned
  const view = new DataView(header);
  let at = 0;
  const tag = (s) => { for (const c of s) view.setUint8(at++, c.charCodeAt(0)); };
  const u32 = (v) => { view.setUint32(at, v, true); at += 4; };
  const u16 = (v) => { view.setUint16(at, v, true); at += 2; };
  tag('RIFF'); u32(header.byteLength + dataBytes - 8); tag('WAVE');
  tag('fmt '); u32(16);
  u16(3); u16(channels); u32(sampleRate); u32(sampleRate * channels * 4); u16(channels * 4); u16(32);
  tag('fact'); u32(4); u32(frames);
  tag('data'); u32(dataBytes);
  const parts = [new Blob([header])];
  for (let first = 0; first < frames; first += kFramesPerPart) {
    const count = Math.min(kFramesPerPart, frames - first);
    const samples = new Float32Array(count * channels);
    for (let c = 0; c < channels; ++c) {
      const data = channelData[c];
      for (let i = 0; i < count; ++i) samples[i * channels + c] = data[first + i];
    }
    parts.push(new Blob([samples]));
    await new Promise((resolve) => setTimeout(resolve, 0));
  }
  return new Blob(parts, { type: 'audio/wav' });
}
