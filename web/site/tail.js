// SPDX-License-Identifier: ISC
// The end of a render as the kelvorn command makes it: a tail of a fixed
// length is cut wherever the reflections are, so its last 10 ms fade out
// (a straight line to 0 on the last frame) instead of stopping with a click.

const kFadeSeconds = 0.010;

// The fade over the last frames of `tailFrames` at the end of `channels`
// (Float32Arrays), in place, with the command's float arithmetic: the gain
// (frames left - 1) / fade rounded to float, each sample times it rounded to
// float (a Float32Array stores the product's rounding; both products and
// quotients of floats are exact in double before it).
export function fadeOutTail(channels, tailFrames, rate) {
  const fade = Math.min(Math.max(1, Math.round(kFadeSeconds * rate)), tailFrames);
  if (fade <= 0) return;
  const length = channels[0].length;
  const fadeFrom = length - fade;
  for (let i = fadeFrom; i < length; ++i) {
    const gain = Math.fround((length - 1 - i) / fade);
    for (const data of channels) data[i] *= gain;
  }
}
