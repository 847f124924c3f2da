// SPDX-License-Identifier: ISC
// Sound in and out of the effect: decoding a file, the offline render
// through the worklet, and live playback (a file, the demo, the microphone).
import { readCompressedHeader } from './compressed.js';
import { asTheCommandReadsIt } from './flac16.js';
import { readWavHeader, readWavSamples } from './wav.js';

export const kMaxSeconds = 3600;      // longer files are refused
const kMaxFileBytes = 2 ** 31;        // larger compressed files are refused before reading
const kDefaultRate = 48000;           // for files whose rate the page cannot read
const kMinRate = 8000;                // the rates every browser renders at
const kMaxRate = 384000;

// A message for the musician, shown on the page.
export class SoundError extends Error {}

const inRange = (rate) => rate >= kMinRate && rate <= kMaxRate;

// A file as an AudioBuffer at its own sample rate. WAV files are read by the
// page itself, converted to float exactly as the kelvorn command converts
// them; other formats are decoded by the browser at the rate their header
// gives (48 kHz, with a note, where the page cannot tell). Lengths known
// from a header are checked before the file is read. Returns {buffer,
// notes, warnings}: notes about the sound, warnings about a damaged file.
export async function decodeFile(file) {
  if (file.size === 0) throw new SoundError(`"${file.name}" is empty (0 bytes).`);
  const wav = await readWavHeader(file);
  if (wav) return decodeWav(file, wav);
  return decodeCompressed(file, await readCompressedHeader(file));
}

async function decodeWav(file, header) {
  const warnings = [];
  if (header.truncated) {
    warnings.push(`"${file.name}" ends before its header says it does (cut short?): ` +
                  `only the ${seconds(header.frames, header.rate)} that are there are used.`);
  }
  if (header.frames === 0) throw new SoundError(`"${file.name}" contains no audio (its data is empty).`);
  if (header.frames / header.rate > kMaxSeconds) throw tooLong(file.name, header.frames / header.rate);
  if (!header.kind || !inRange(header.rate) || header.channels === 0) {
    const what = !header.kind ? `its encoding (WAV format ${header.code}, ${header.bits} bits)` : `its rate (${header.rate} Hz)`;
    const decoded = await decodeCompressed(file, { ...header, format: 'WAV' },
                                           `decoded by the browser: the page does not read ${what} itself`);
    decoded.warnings.unshift(...warnings);
    return decoded;
  }
  const buffer = new AudioBuffer({ numberOfChannels: header.channels, length: header.frames, sampleRate: header.rate });
  const channels = [];
  for (let c = 0; c < header.channels; ++c) channels.push(buffer.getChannelData(c));
  await readWavSamples(file, header, channels);
  return { buffer, notes: channelNotes(buffer), warnings };
}

// The browser's decoder, at the header's rate where there is one. `why`
// says why a WAV file was not read by the page itself.
async function decodeCompressed(file, header, why = null) {
  if (header && header.frames && header.frames / header.rate > kMaxSeconds)
    throw tooLong(file.name, header.frames / header.rate);
  if (file.size > kMaxFileBytes) throw new SoundError(`"${file.name}" is too large (over 2 GB).`);
  const notes = [];
  const own = header && inRange(header.rate);
  const rate = own ? header.rate : kDefaultRate;
  if (header && !own) notes.push(`resampled from ${header.rate} Hz to ${rate} Hz, a rate browsers render at`);
  else if (!header) notes.push(`decoded at ${rate} Hz by the browser, which resamples a file of another rate: the page cannot read this file's rate`);
  if (why) notes.push(why);
  let buffer;
  try {
    buffer = await new OfflineAudioContext(1, 1, rate).decodeAudioData(await file.arrayBuffer());
  } catch {
    if (header && header.format === 'WAV') {
      throw new SoundError(`"${file.name}" could not be read as audio: neither the page nor this browser reads ` +
                           `its encoding (WAV format ${header.code}, ${header.bits} bits), or it is damaged. ` +
                           'The kelvorn command may read it; or convert it to 16- or 24-bit PCM.');
    }
    throw new SoundError(`"${file.name}" could not be read as audio: the browser cannot decode it, ` +
                         'or it is damaged. Try a WAV, FLAC, MP3 or Ogg file.');
  }
  if (buffer.length === 0) throw new SoundError(`"${file.name}" contains no audio.`);
  if (buffer.duration > kMaxSeconds) throw tooLong(file.name, buffer.duration);
  if (header && header.format === 'FLAC' && header.bits === 16) await asTheCommandReadsIt(buffer);
  else if (header && header.format !== 'FLAC' && header.format !== 'WAV') notes.push('decoded by the browser, close to what the command reads but not sample for sample');
  return { buffer, notes: [...notes, ...channelNotes(buffer)], warnings: [] };
}

function channelNotes(buffer) {
  if (buffer.numberOfChannels === 1) return ['mono: the same sound goes into both walls\' inputs'];
  if (buffer.numberOfChannels > 2) return [`${buffer.numberOfChannels} channels, mixed down to stereo`];
  return [];
}

function seconds(frames, rate) {
  return `${(frames / rate).toFixed(2)} s`;
}

function tooLong(name, length) {
  const total = Math.round(length);
  const minutes = Math.floor(total / 60);
  const rest = total % 60;
  return new SoundError(`"${name}" is ${minutes} min ${rest} s long: the page takes files of up to an hour. ` +
                        'Cut a shorter piece, or render long files with the kelvorn command.');
}

// The built-in demo signal from the effect's module (computed through
// `effect`, a few milliseconds at a time).
export async function demoBuffer(kelvornModule, effect) {
  const samples = await kelvornModule.demoSamples(effect);
  const buffer = new AudioBuffer({ numberOfChannels: 2, length: samples.length, sampleRate: kelvornModule.demoRate });
  buffer.copyToChannel(samples, 0);
  buffer.copyToChannel(samples, 1);
  return buffer;
}

// The effect as a node of `context`, with the page's program and values.
export async function effectNode(context, wasmModule, program, values) {
  await context.audioWorklet.addModule(new URL('worklet.js', import.meta.url));
  return new AudioWorkletNode(context, 'kelvorn', {
    numberOfInputs: 1,
    numberOfOutputs: 1,
    outputChannelCount: [2],
    // a mono input goes to both channels unchanged; more channels are mixed down
    channelCount: 2,
    channelCountMode: 'explicit',
    channelInterpretation: 'speakers',
    processorOptions: { module: wasmModule, program, values },
  });
}

// The whole buffer and `tailSeconds` after it through the effect, off the
// main thread (an OfflineAudioContext through the same worklet). onProgress
// gets the share done, about a hundred times. Resolves to the rendered
// AudioBuffer (stereo, the input's rate).
export async function renderOffline(buffer, wasmModule, program, values, tailSeconds, onProgress) {
  const rate = buffer.sampleRate;
  const length = buffer.length + Math.round(tailSeconds * rate);
  const context = new OfflineAudioContext({ numberOfChannels: 2, length, sampleRate: rate });
  const node = await effectNode(context, wasmModule, program, values);
  const source = new AudioBufferSourceNode(context, { buffer });
  source.connect(node).connect(context.destination);
  source.start(0);
  // The context stops at each of these render quanta, reports, and goes on.
  const quantum = 128;
  const stops = new Set();
  for (let k = 1; k < 100; ++k) {
    const frame = Math.floor((length * k) / 100 / quantum) * quantum;
    if (frame > 0 && frame < length) stops.add(frame);
  }
  for (const frame of stops) {
    context.suspend(frame / rate).then(() => {
      onProgress(frame / length);
      context.resume();
    });
  }
  const rendered = await context.startRendering();
  onProgress(1);
  return rendered;
}

// Live playback of a buffer (looped) or the microphone through the effect.
export class LivePlayer {
  constructor(wasmModule) {
    this.wasmModule = wasmModule;
    this.context = null;
    this.node = null;
    this.source = null;
    this.stream = null;
  }

  get playing() { return this.context !== null; }

  async playBuffer(buffer, program, values, dry) {
    await this.stop();
    this.context = new AudioContext({ sampleRate: buffer.sampleRate });
    this.node = await effectNode(this.context, this.wasmModule, program, values);
    this.node.port.postMessage({ type: 'dry', on: dry });
    this.source = new AudioBufferSourceNode(this.context, { buffer, loop: true });
    this.source.connect(this.node).connect(this.context.destination);
    this.source.start();
  }

  async playMicrophone(program, values, dry) {
    await this.stop();
    // (may throw: the browser or the musician may refuse)
    this.stream = await navigator.mediaDevices.getUserMedia({
      audio: { echoCancellation: false, noiseSuppression: false, autoGainControl: false } });
    this.context = new AudioContext();
    this.node = await effectNode(this.context, this.wasmModule, program, values);
    this.node.port.postMessage({ type: 'dry', on: dry });
    this.source = this.context.createMediaStreamSource(this.stream);
    this.source.connect(this.node).connect(this.context.destination);
  }

  send(message) {
    if (this.node) this.node.port.postMessage(message);
  }

  async stop() {
    if (this.stream) this.stream.getTracks().forEach((track) => track.stop());
    if (this.context) await this.context.close();
    this.context = this.node = this.source = this.stream = null;
  }
}
