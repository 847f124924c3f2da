// SPDX-License-Identifier: ISC
// A control's value in the words and units the LV2 plug-in shows it in:
// "-6.0 dB", "750 ms", "1.40x", "30 deg left". The numbers come from the
// effect (the value as it uses it); only the wording is made here.

// The kinds of display, as the effect's parameter table numbers them.
export const Display = { DryLevel: 0, Angle: 1, Delay: 2, WallGain: 3, Pitch: 4, Switch: 5 };

function decibels(factor) {
  if (!(factor > 0)) return 'silent';
  const db = 20 * Math.log10(factor);
  const text = Math.abs(db) < 0.05 ? '0.0' : db.toFixed(1);
  return `${db >= 0.05 ? '+' : ''}${text} dB`;
}

function milliseconds(ms) {
  return ms < 10 ? `${ms.toFixed(1)} ms` : `${Math.round(ms)} ms`;
}

function degrees(angle) {
  const whole = Math.round(Math.abs(angle));
  if (whole === 0) return 'centre';
  return `${whole} deg ${angle < 0 ? 'left' : 'right'}`;
}

export function readableValue(display, value) {
  switch (display) {
    case Display.DryLevel:
    case Display.WallGain: return decibels(value);
    case Display.Angle: return degrees(value);
    case Display.Delay: return milliseconds(value);
    case Display.Pitch: return `${value.toFixed(2)}x`;
    case Display.Switch: return value >= 0.5 ? 'on' : 'off';
    default: return String(value);
  }
}
