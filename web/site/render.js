// SPDX-License-Identifier: ISC
// Sound in and out of the effect: decoding a file, the offline render
// through the worklet, and live playback (a file, the demo, the microphone).
import { readWavHeader } from './wav.js';

export const kMaxSeconds = 3600;      // longer files are refused
const kMaxFileBytes = 2 ** 31;        // larger files are refused before reading
const kDefaultRate = 48000;           // for compressed files, whose rate the page cannot read

// A message for the musician, shown on the page.
export class SoundError extends Error {}

// A file as an AudioBuffer at its own sample rate where the page can read it
// (WAV), so that the effect gets its samples unchanged; other formats at
// 48 kHz, resampled by the browser's decoder. Returns {buffer, notes,
// warnings}: notes about the sound, warnings about a damaged file.
export async function decodeFile(file) {
  if (file.size === 0) throw new SoundError(`"${file.name}" is empty (0 bytes).`);
  if (file.size > kMaxFileBytes) throw new SoundError(`"${file.name}" is too large (over 2 GB).`);
  const bytes = await file.arrayBuffer();
  const header = readWavHeader(bytes);
  const notes = [];
  const warnings = [];
  if (header) {
    if (header.frames === 0) throw new SoundError(`"${file.name}" contains no audio (its data is empty).`);
    if (header.frames / header.rate > kMaxSeconds) throw tooLong(file.name, header.frames / header.rate);
    if (header.truncated) warnings.push(`"${file.name}" ends before its header says it does (cut short?): only the sound that is there is used.`);
  }
  const rate = header && header.rate >= 8000 && header.rate <= 384000 ? header.rate : kDefaultRate;
  if (header && rate !== header.rate) notes.push(`resampled from ${header.rate} Hz to ${rate} Hz`);
  let buffer;
  try {
    buffer = await new OfflineAudioContext(1, 1, rate).decodeAudioData(bytes);
  } catch {
    const damage = header && header.truncated ? ' It ends before its header says it does (cut short?).' : '';
    throw new SoundError(`"${file.name}" could not be read as audio: the browser cannot decode it, ` +
                         `or it is damaged.${damage} Try a WAV, FLAC, MP3 or Ogg file.`);
  }
  if (buffer.length === 0) throw new SoundError(`"${file.name}" contains no audio.`);
  if (buffer.duration > kMaxSeconds) throw tooLong(file.name, buffer.duration);
  if (buffer.numberOfChannels === 1) notes.push('mono: the same sound goes into both walls\' inputs');
  if (buffer.numberOfChannels > 2) notes.push(`${buffer.numberOfChannels} channels, mixed down to stereo`);
  return { buffer, notes, warnings };
}

function tooLong(name, seconds) {
  const minutes = Math.round(seconds / 60);
  return new SoundError(`"${name}" is ${minutes} minutes long: the page takes files of up to an hour. ` +
                        'Cut a shorter piece, or render long files with the kelvorn command.');
}

// The built-in demo signal from the effect's module.
export function demoBuffer(kelvornModule) {
  const samples = kelvornModule.demoSamples();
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
