// SPDX-License-Identifier: ISC
// What the headers of compressed files say before the browser decodes them:
// the sample rate (so the file is decoded at its own rate) and, where the
// header or the last page tells, the length (so a file over an hour is
// refused without decoding it). {format, rate, frames, bits} with frames
// null when unknown (bits only for FLAC), or null for a file the page does
// not recognise.

const kHeadBytes = 1 << 16;

async function bytes(file, at, length) {
  return new Uint8Array(await file.slice(at, at + length).arrayBuffer());
}

function text(b, at, length) {
  return String.fromCharCode(...b.subarray(at, at + length));
}

// FLAC: the STREAMINFO block, always first, holds the rate and the length.
function flacInfo(b) {
  if (b.length < 26 || text(b, 0, 4) !== 'fLaC') return null;
  const rate = (b[18] << 12) | (b[19] << 4) | (b[20] >> 4);
  const bits = (((b[20] & 1) << 4) | (b[21] >> 4)) + 1;
  const frames = (b[21] & 0x0F) * 2 ** 32 + ((b[22] << 24) >>> 0) + (b[23] << 16) + (b[24] << 8) + b[25];
  return { format: 'FLAC', rate, bits, frames: frames > 0 ? frames : null };
}

// Ogg: the first packet names the codec (Vorbis keeps the rate in it; Opus
// always decodes at 48 kHz); the last page's granule position is the length.
function oggInfo(b) {
  if (b.length < 28 || text(b, 0, 4) !== 'OggS') return null;
  const packet = 27 + b[26];
  if (text(b, packet, 7) === '\x01vorbis') {
    const rate = new DataView(b.buffer, b.byteOffset).getUint32(packet + 12, true);
    return { format: 'Ogg Vorbis', rate, frames: null, granules: true };
  }
  if (text(b, packet, 8) === 'OpusHead') return { format: 'Ogg Opus', rate: 48000, frames: null, granules: true };
  return null;
}

async function lastGranule(file) {
  const at = Math.max(0, file.size - kHeadBytes);
  const b = await bytes(file, at, kHeadBytes);
  for (let i = b.length - 14; i >= 0; --i) {
    if (b[i] === 0x4F && text(b, i, 4) === 'OggS') {
      const view = new DataView(b.buffer, b.byteOffset + i + 6, 8);
      return view.getUint32(0, true) + view.getUint32(4, true) * 2 ** 32;
    }
  }
  return null;
}

// MP3: the first frame header after any ID3v2 tag.
const kMpegRates = { 3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000] };

function mp3Info(b) {
  let at = 0;
  if (text(b, 0, 3) === 'ID3' && b.length >= 10)
    at = 10 + ((b[6] & 0x7F) << 21 | (b[7] & 0x7F) << 14 | (b[8] & 0x7F) << 7 | (b[9] & 0x7F));
  for (; at + 4 <= b.length; ++at) {
    if (b[at] !== 0xFF || (b[at + 1] & 0xE0) !== 0xE0) continue;
    const version = (b[at + 1] >> 3) & 3;
    const layer = (b[at + 1] >> 1) & 3;
    const rateIndex = (b[at + 2] >> 2) & 3;
    if (version === 1 || layer === 0 || rateIndex === 3) continue;
    return { format: 'MP3', rate: kMpegRates[version][rateIndex], frames: null };
  }
  return null;
}

export async function readCompressedHeader(file) {
  const b = await bytes(file, 0, kHeadBytes);
  const info = flacInfo(b) || oggInfo(b) || (/\.mp[23]$/i.test(file.name) || text(b, 0, 3) === 'ID3' ? mp3Info(b) : null);
  if (!info || !(info.rate > 0)) return null;
  if (info.granules) {
    const granule = await lastGranule(file);
    info.frames = granule > 0 ? granule : null;
    delete info.granules;
  }
  return info;
}
