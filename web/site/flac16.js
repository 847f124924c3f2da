// SPDX-License-Identifier: ISC
// 16-bit FLAC as the command reads it. Chromium's decoder divides positive
// 16-bit samples by 32767 and negative ones by 32768; libsndfile divides both
// by 32768. Where every positive sample the page looks at is a whole number
// of 32767ths (and not of 32768ths), they are turned back into the integers
// they were and divided by 32768; a decoder that already divides by 32768 is
// left alone.

const kLooked = 1 << 16;         // positive samples looked at to decide
const kSamplesPerTurn = 1 << 20;  // changed between two looks at the event loop

const whole = (x) => Math.abs(x - Math.round(x)) < 1e-3;

function dividedBy32767(channels) {
  let looked = 0;
  let only32768 = true;
  for (const data of channels) {
    for (let i = 0; i < data.length && looked < kLooked; ++i) {
      const x = data[i];
      if (x <= 0) continue;
      ++looked;
      if (!whole(x * 32767)) return false;
      if (!whole(x * 32768)) only32768 = false;
    }
  }
  return looked > 0 && !only32768;
}

// Resolves to true when the samples were changed.
export async function asTheCommandReadsIt(buffer) {
  const channels = [];
  for (let c = 0; c < buffer.numberOfChannels; ++c) channels.push(buffer.getChannelData(c));
  if (!dividedBy32767(channels)) return false;
  let since = 0;
  for (const data of channels) {
    for (let i = 0; i < data.length; ++i) {
      if (data[i] > 0) data[i] = Math.round(data[i] * 32767) / 32768;
      if (++since === kSamplesPerTurn) {
        since = 0;
        await new Promise((resolve) => setTimeout(resolve, 0));
      }
    }
  }
  return true;
}
